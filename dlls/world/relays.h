// Point entities that route events without a volume: the automatic trigger,
// the relay and the multi manager. Their shared code is relays.cpp; what the
// derived framework adds (masters, more use types, debug lines, the manager's
// modes, loops and named copies) is its own relays.cpp.
#pragma once

#include "cbase.h"

enum { SF_AUTO_FIREONCE = 1, SF_RELAY_FIREONCE = 1 };
enum { SF_MULTIMAN_THREAD = 1, SF_MULTIMAN_CLONE = static_cast<int>(0x80000000) };

// The use type of a relay's "triggerstate" `state` beyond off (0) and toggle
// (2), where the line knows more (the framework: kill, same and value);
// false where it does not, and the relay switches on.
bool FurtherTriggerState(int state, USE_TYPE *type);

// Fires once when the level has started, and again after every restore.
class CAutoTrigger : public CBaseDelay {
 public:
  string_t m_globalstate;
  int triggerType;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }

#ifdef VT_FRAMEWORK
  // In the first desired pass after activation, with the player as activator
  // when asked.
  void DesiredAction() override { Fire(); }
  void Activate() override;

 private:
  CBaseEntity *FiringActivator();
#else
  // Shortly after the map starts or the save is restored.
  void Spawn() override { Precache(); }
  void Precache() override { SetNextThink(0.1f); }
  void Think() override { Fire(); }

 private:
  CBaseEntity *FiringActivator() { return this; }
#endif

  void Fire();
};

// Passes any use on with its own use type.
class CTriggerRelay : public CBaseDelay {
 public:
  int triggerType;
  // Set while the relay's own firing runs: a chain of targets that leads
  // back here would otherwise fire it again without end.
  int m_fFiring;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

#ifdef VT_FRAMEWORK
  string_t m_sMaster;
  string_t m_iszAltTarget;  // not saved, as the record has always been

 private:
  bool KeyValueOfFramework(KeyValueData *kvd);
  bool Debugging() const;
  bool FireAlternate(CBaseEntity *activator, USE_TYPE type);
  void Send(CBaseEntity *activator, USE_TYPE type, float value);
#else

 private:
  bool KeyValueOfFramework(KeyValueData *) { return false; }
#endif

 private:
  // Fires what the use calls for; false when nothing was fired, so a relay
  // that fires once stays.
  bool Relay(CBaseEntity *activator, USE_TYPE type, float value);
};

// Fires a list of targets, each after its own delay from the use.
#ifdef VT_FRAMEWORK
using CMultiManagerBase = CBaseEntity;
#else
using CMultiManagerBase = CBaseToggle;
#endif

class CMultiManager : public CMultiManagerBase {
 public:
  enum { MAX_MULTI_TARGETS = 16 };

  int m_cTargets;
  int m_index;
  float m_startTime;
  string_t m_iTargetName[MAX_MULTI_TARGETS];
  float m_flTargetDelay[MAX_MULTI_TARGETS];

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  int HasTarget(string_t name) override;

  VT_EXPORT void ManagerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ManagerThink();

#ifdef VT_FRAMEWORK
  STATE m_iState;
  float m_flWait;
  float m_flMaxWait;
  string_t m_sMaster;
  int m_iMode;
  string_t m_iszThreadName;
  string_t m_iszLocusThread;
  EHANDLE m_hActivator;
  USE_TYPE m_triggerType;
  // Not saved: set while the manager's own use or firing runs. A use that
  // comes back to it then starts its run in the next frame, as a run always
  // did, so chains that lead back here are not followed without end.
  int m_fInUse;

  STATE GetState() override { return m_iState; }
  VT_EXPORT void UseThink();

 private:
  bool Debugging() const;
  void Debug(const char *format, ...) __attribute__((format(printf, 2, 3)));
  float StartDelay();
  bool KeyValueOfFramework(KeyValueData *kvd);
  void SpawnOfFramework();
  bool ControlLoop(USE_TYPE type);
  void MakeCopy(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value, bool nested);
  void StartRun(CBaseEntity *activator, USE_TYPE type, bool nested);
  void EndRun(bool restartLoop);
  void FireTarget(int index, const char *how);
  void TimeThink();
  void BurstThink();
#else

 private:
  bool KeyValueOfFramework(KeyValueData *) { return false; }
  void SpawnOfFramework() {}
#endif

 private:
  int TargetCount() const { return m_cTargets < MAX_MULTI_TARGETS ? m_cTargets : MAX_MULTI_TARGETS; }
  bool IsClone() const { return (pev->spawnflags & SF_MULTIMAN_CLONE) != 0; }
  bool ShouldClone() const { return (pev->spawnflags & SF_MULTIMAN_THREAD) && !IsClone(); }
  void SortTargetsByDelay();
  // A copy that runs this use in the manager's place; null without a free
  // entity.
  CMultiManager *Clone();
};
