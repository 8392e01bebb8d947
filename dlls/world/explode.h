#pragma once
// Explosions placed in maps or made by code, and the spark showers they throw.

#include "basemonster.h"

enum {
  SF_ENVEXPLOSION_NODAMAGE = 1,
  SF_ENVEXPLOSION_REPEATABLE = 2,
  SF_ENVEXPLOSION_NOFIREBALL = 4,
  SF_ENVEXPLOSION_NOSMOKE = 8,
  SF_ENVEXPLOSION_NODECAL = 0x10,
  SF_ENVEXPLOSION_NOSPARKS = 0x20
};

class CEnvExplosion : public CBaseMonster {
 public:
  int m_iMagnitude;
  int m_spriteScale;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void Smoke();
};

// An invisible bouncer that trails sparks for a moment.
class CShower : public CBaseEntity {
 public:
  void Spawn() override;
  int ObjectCaps() override { return FCAP_DONT_SAVE; }
  void Think() override;
  void Touch(CBaseEntity *other) override;
};

// Up to three spark showers (a random count) thrown from `origin` along
// `direction` (zero: only at random).
void ThrowSparkShowers(const Vector &origin, const Vector &direction);

// A one-shot explosion at `center`; without `doDamage` it only shows.
void ExplosionCreate(const Vector &center, const Vector &angles, edict_t *owner, int magnitude, int doDamage);
