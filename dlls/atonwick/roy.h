#pragma once
// Roy: Atonwick's pistol-carrying friend of the player, the security guard
// with his own model, voice, sentences and health; and his posed corpse.
#include "zazezu.h"

class CRoy : public CZazezu {
 public:
  void Spawn() override;
  void Precache() override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  const Schedule_t *GetSchedule() override;
  void DeathSound() override;
  void AlertSound() override;
  void PainSound() override;
  void DeclineFollowing() override;

  void TalkInit();
  void RoyFirePistol();
};

class CDeadRoy : public CBaseMonster {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Classify() override { return CLASS_PLAYER_ALLY; }

  int m_iPose;
  static const char *const m_szPoses[3];
};

// Roy's health for the current skill level ("sk_roy_health1" to 3).
extern float gRoyHealth;
