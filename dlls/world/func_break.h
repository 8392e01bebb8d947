#pragma once
// Brushes that break into pieces of their material, and crates that players
// push.

#include "cbase.h"

enum Materials : int {
  matGlass = 0,
  matWood,
  matMetal,
  matFlesh,
  matCinderBlock,
  matCeilingTile,
  matComputer,
  matUnbreakableGlass,
  matRocks,
  matNone,
  matLastMaterial
};

enum { NUM_SHARDS = 6 };

// Spawn flags of func_breakable.
enum {
  SF_BREAK_TRIGGER_ONLY = 1,
  SF_BREAK_TOUCH = 2,
  SF_BREAK_PRESSURE = 4,
  SF_BREAK_FADE_RESPAWN = 8,  // the framework's
  SF_BREAK_CROWBAR = 0x100
};
// Spawn flags of func_pushable; the framework's keeps the player's use key off.
enum { SF_PUSH_BREAKABLE = 0x80 };
// A broken brush that does not come back is removed this soon.
constexpr float kBreakRemoveDelay = 0.1f;

class CBreakable : public CBaseDelay {
 public:
  Materials m_Material;
  int m_Explosion;  // 1: pieces fly along the attack
  int m_idGibModel;
  float m_angle;
  string_t m_iszGibModel;
  string_t m_iszSpawnObject;
#ifdef VT_FRAMEWORK
  // The framework's breakable may come back, after a time or on a use,
  // fading in; reports each hit through a point at the hit; and may be a
  // target for monsters by its class.
  int m_iRespawnTime;  // 0 never, -1 on a use, else seconds
  int m_iInitialHealth;
  int m_iInitialRenderAmt;
  int m_iInitialRenderMode;
  string_t m_iszWhenHit;
  EHANDLE m_pHitProxy;
  int m_iClass;

  int Classify() override { return m_iClass; }
  STATE GetState() override;
  VT_EXPORT void BreakUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void RespawnUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void RespawnThink();
  VT_EXPORT void RespawnFadeThink();
#endif

  static TYPEDESCRIPTION m_SaveData[];
  static const char *pSoundsWood[];
  static const char *pSoundsFlesh[];
  static const char *pSoundsMetal[];
  static const char *pSoundsConcrete[];
  static const char *pSoundsGlass[];
  static const char *pSpawnObjects[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int DamageDecal(int damage_bits) override;
#ifndef VT_FRAMEWORK
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
#endif

  VT_EXPORT void BreakTouch(CBaseEntity *other);
  VT_EXPORT void Die();
  // Broken by a use: the pieces fly the way the map pointed it.
  void BreakByUse();
  void DamageSound();
  int IsBreakable() const { return m_Material != matUnbreakableGlass; }

  static const char **MaterialSoundList(Materials material, int &count);
  static void MaterialSoundPrecache(Materials material);
  static void MaterialSoundRandom(edict_t *entity, Materials material, float volume);

 private:
  // What each line's breakable does of its own: as it spawns and once it
  // stands, at a hit, when its health is gone, as it breaks and after.
  void SpawnStart();
  void SpawnEnd();
  void TellHit(const TraceResult *tr, const Vector &direction);
  void HealthGone(entvars_t *attacker);
  void Vanish();
  void AwaitReturn();
};

class CPushable : public CBreakable {
 public:
  int m_iLastPushSound;
  float m_maxSpeed;
  float m_soundTime;

  static TYPEDESCRIPTION m_SaveData[];
  static const char *m_soundNames[3];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return FCAP_CONTINUOUS_USE; }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int DamageDecal(int damage_bits) override;
  void Touch(CBaseEntity *other) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  void Move(CBaseEntity *other, int push);
  // What a use that is no player's does to a breakable crate.
  void UseAsBreakable(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  // Whether liquid of the contents holds a crate up.
  static bool LiquidHoldsCrate(int contents);
};
