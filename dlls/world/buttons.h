#pragma once
// The momentary rotating button and the spark, declared here because a
// library or the framework gives some of their functions versions of their own.
#include "cbase.h"
#include "movers.h"

// A wheel or lever that turns while a player holds the use key on it; its
// position from 0 (start) to 1 (end) drives its targets.
class CMomentaryRotButton : public CBaseToggle {
 public:
  int m_lastUsed;
  int m_direction;
  float m_returnSpeed;
  Vector m_start;
  Vector m_end;
  int m_sounds;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void Off();
  VT_EXPORT void Return();

  void UpdateAllButtons(float value, int start);
  void UpdateSelf(float value);
  void UpdateSelfReturn(float value);
  void UpdateTarget(float value);
  void PlaySound();
  // The return speed that the key "returnspeed" gives.
  float ReturnSpeedFromKey(float given);

 private:
  // Where `angles` lie between the start (0) and the end (1).
  float Position(const Vector &angles) const;
};

// A spark at its place: at random pauses, toggled by uses, or (on the
// framework) one per use.
class CEnvSpark : public CBaseEntity {
 public:
  enum { SF_SPARK_CYCLIC = 0x10, SF_SPARK_TOGGLE = 0x20, SF_SPARK_START_ON = 0x40 };

  float m_flDelay;
#ifdef VT_FRAMEWORK
  STATE m_iState;  // on while a toggled spark runs

  STATE GetState() override { return m_iState; }
  VT_EXPORT void SparkCyclic(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void SparkWait();
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override { PrecacheSparkSounds(); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  VT_EXPORT void SparkThink();
  VT_EXPORT void SparkStart(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void SparkStop(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

 private:
  void NextSpark();
  void SparkToggled(bool on);
  // Its think and use by its flags; none for a spark that only waits.
  void ChooseHandlers();
  // What each line's spark does of its own: whether it makes one spark per
  // use (it takes that use handler), and its first think and default pause.
  bool UsedCyclically();
  void StartSparking();
};
