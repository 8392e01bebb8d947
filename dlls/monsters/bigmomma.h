#pragma once
// The big mother, the nodes of her path and the acid mortar she spits.
#include "basemonster.h"

// A node of the big mother's path.
class CInfoBM : public CPointEntity {
 public:
  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  string_t m_preSequence;

  static TYPEDESCRIPTION m_SaveData[1];
};

class CBMortar : public CBaseEntity {
 public:
  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Touch(CBaseEntity *other) override;

  VT_EXPORT void Animate();

  static CBMortar *Shoot(edict_t *owner, const Vector &start, const Vector &velocity);

  int m_maxFrame;

  static TYPEDESCRIPTION m_SaveData[1];
};

// Sprite spray of acid at a point along a direction.
void MortarSpray(const Vector &position, const Vector &direction, int sprite, int count);
// The launch velocity that lobs a blob from start to target, peaking below
// the ceiling over their middle; the zero vector when the way up is blocked.
Vector VecCheckSplatToss(entvars_t *pev, const Vector &start, const Vector &target, float maxHeight);

class CBigMomma : public CBaseMonster {
 public:
  static constexpr int kMaxCrabs = 20;

  // Memory bits of the path.
  enum {
    MEM_BM_PATH_FINISHED = 0x8,
    MEM_BM_HAS_NODE = 0x10,
    MEM_BM_FIRED_NODE = 0x10000000,
    MEM_BM_ADVANCE_NODE = 0x40000000,
    MEM_BM_CRAB_PAIR = static_cast<int>(0x80000000),
  };

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override { CBaseMonster::KeyValue(kvd); }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Activate() override;
#ifdef VT_FRAMEWORK
  void SetActivity(Activity activity) override;
#endif
  void SetObjectCollisionBox() override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
  void DeathNotice(entvars_t *child) override;
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void OverrideReset() override;
  void UpdateOnRemove() override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckMeleeAttack1(float dot, float distance) override;
  int CheckMeleeAttack2(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetYawSpeed() override { pev->yaw_speed = m_Activity == ACT_IDLE ? 100 : 90; }

  void NodeStart(string_t name);
  void NodeReach();
  bool ShouldGoToNode() const { return HasMemory(MEM_BM_ADVANCE_NODE) && gpGlobals->time > m_nodeTime; }
  void LaunchMortar();
  void LayHeadcrab();
  // Her crabs alive now, counted from the handles she holds.
  int CountCrabs();

  float m_nodeTime;
  float m_crabTime;
  float m_mortarTime;
  float m_painSoundTime;
  int m_crabCount;
  // Her children by handle: a crab gone by any means frees its place, and
  // none of them is left pointing at her slot once she is gone.
  EHANDLE m_crabs[kMaxCrabs];

  static TYPEDESCRIPTION m_SaveData[6];
  static const char *const pChildDieSounds[3];
  static const char *const pSackSounds[3];
  static const char *const pDeathSounds[1];
  static const char *const pAttackSounds[3];
  static const char *const pAttackHitSounds[3];
  static const char *const pBirthSounds[3];
  static const char *const pAlertSounds[3];
  static const char *const pPainSounds[3];
  static const char *const pFootSounds[3];
  static const Schedule_t *const m_scheduleList[2];

 private:
  CBaseEntity *Node() const { return m_hTargetEnt; }
  string_t NodeSequence(int task) const;
  void StartNodeSequence(int task);
  void Slash(const Vector &push);
  void Sound(int channel, const char *sample, int pitch);
};

extern int gSpitSprite;
extern int gSpitDebrisSprite;
