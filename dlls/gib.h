#pragma once
// Pieces of a body blown apart: they fly off with the blow, bounce, bleed a
// little and fade away once they lie still; sticky ones cling to walls.

#include "cbase.h"

// Material number of a gib without impact sounds.
enum { GIB_MATERIAL_NONE = 9 };

class CGib : public CBaseEntity {
 public:
  int m_gibBloodColor;
  int m_gibDecalsLeft;
  int m_gibMaterial;
  float m_gibLifeTime;

  using CBaseEntity::Spawn;
  void Spawn(const char *model);
  // A new gib of the model, spawned; null when none is free.
  static CGib *NewGib(const char *model);
  int ObjectCaps() override { return FCAP_DONT_SAVE; }
  void LimitVelocity();

  VT_EXPORT void WaitTillLand();
  VT_EXPORT void BounceGibTouch(CBaseEntity *other);
  VT_EXPORT void StickyGibTouch(CBaseEntity *other);

  // Each takes its direction from g_vecAttackDir and its speed from the
  // victim's health; without a victim the gibs stay where they were made.
  static void SpawnHeadGib(entvars_t *victim);
  static void SpawnRandomGibs(entvars_t *victim, int count, int human);
  // The same with a model of the creature's own; a random gib's body is
  // drawn from the model's sub-models (human numbering leaves out sub-model
  // 0, the head).
  static void SpawnHeadGib(entvars_t *victim, const char *model);
  static void SpawnRandomGibs(entvars_t *victim, int count, int human, const char *model);
  // Readies `count` random gibs of the model: the number of sub-models
  // their bodies are drawn from, and a first gib when this made one already;
  // false when no gib is to be made.
  static bool ReadyRandomGibs(const char *model, int count, int human, CGib **first, int *subModels);
  static void SpawnStickyGibs(entvars_t *victim, const Vector &origin, int count);
};
