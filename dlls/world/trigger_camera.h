#pragma once
// The camera that takes over a player's view for a while, flying along path
// corners and turning to its target.
#include "cbase.h"

class CTriggerCamera : public CBaseDelay {
 public:
  EHANDLE m_hPlayer;
  EHANDLE m_hTarget;
  // The corner it flies to: a handle, so a corner removed meanwhile ends the
  // flight instead of leaving a stale pointer.
  EHANDLE m_pentPath;
  string_t m_sPath;
  float m_flWait;
  float m_flReturnTime;
  float m_flStopTime;
  float m_moveDistance;
  float m_targetSpeed;
  float m_initialSpeed;
  float m_acceleration;
  float m_deceleration;
  int m_state;
#ifdef VT_FRAMEWORK
  string_t m_iszViewEntity;  // the entity the player looks through; none = the camera
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void FollowTarget();
  void Move();

 private:
  void TakeView(CBaseEntity *player);
  // The entity the player looks through while the camera runs; null leaves
  // the player's view as it is.
  CBaseEntity *ViewEntity();
  void HandBack(CBaseEntity *player);
  void HeadFor(CBaseEntity *corner);
};
