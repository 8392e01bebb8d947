#pragma once
// The blind tentacle in its pit, which rises toward what it hears and strikes
// at it, and the maw at the bottom of the pit.
#include "basemonster.h"

class CTentacle : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void SetObjectCollisionBox() override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
#ifdef VT_FRAMEWORK
  // Any script may take it, whatever it is doing.
  int CanPlaySequence(int) override { return 1; }
#endif
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override { m_iGoalAnim = kPitIdle; }
  void HandleAnimEvent(MonsterEvent_t *event) override;
  MONSTERSTATE GetIdealState() override { return MS_IDLE; }
  float HearingSensitivity() override { return 2.0f; }

  VT_EXPORT void Start();
  VT_EXPORT void Cycle();
  VT_EXPORT void DieThink();
  VT_EXPORT void HitTouch(CBaseEntity *other);
  VT_EXPORT void CommandUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
#ifdef VT_FRAMEWORK
  // Nothing here installs it; a saved game of the framework's may name it.
  VT_EXPORT void Test();
#endif

  // The height level (0 to 3) of the current sequence, -1 for none; the
  // height of a level; the level a height difference reaches.
  int MyLevel() const;
  static float MyHeight(int level);
  static int Level(float dz);

  enum { kPitIdle = 0, kSwayFirst = 44, kDeathFirst = 48 };

  float m_flInitialYaw;
  int m_iGoalAnim;
  int m_iLevel;
  int m_iDir;
  float m_flFramerateAdj;
  float m_flSoundYaw;
  int m_iSoundLevel;
  float m_flSoundTime;
  float m_flSoundRadius;
  int m_iHitDmg;
  float m_flHitTime;
  float m_flTapRadius;
  float m_flNextSong;
  int m_iTapSound = 0;
  float m_flMaxYaw = 65;
  Vector m_vecPrevSound;
  float m_flPrevSoundTime;

  // The ambience loops the first two tentacles of a level play.
  static int g_fFlySound;
  static int g_fSquirmSound;

  static TYPEDESCRIPTION m_SaveData[17];

 private:
  void HearSound(const Vector &origin);
  float YawWithinArc() const;
  void ChooseGoal();
  void ChooseIdleGoal();
  void StepTowardGoal();
  void MeasureTap();
  void PlayHitSound(const Vector &position, float volume);
  void PlayLevelSound(const char *const (&samples)[2]);
};

class CTentacleMaw : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
};
