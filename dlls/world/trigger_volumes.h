#pragma once
// The push volume, whose push the framework reads for each toucher.
#include "triggers.h"

// Pushes what stands in it along its direction at its speed (100 when none
// is given), once or for as long as it stands there.
class CTriggerPush : public CBaseTrigger {
 public:
  static constexpr float kDefaultSpeed = 100;

  void Spawn() override;
#ifdef VT_FRAMEWORK
  // The push's direction as a locus velocity, and a locus ratio it is scaled by.
  string_t m_iszPushVel;
  string_t m_iszPushSpeed;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
#endif
  void Touch(CBaseEntity *other) override;

 private:
  // The velocity the volume gives `toucher`.
  Vector PushFor(CBaseEntity *toucher);
};
