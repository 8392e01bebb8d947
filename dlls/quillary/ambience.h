#pragma once
// Quillary's ambience: screens that shake again and again with a warning
// voice, a shooter that throws bursts of model pieces at random, and
// furniture that nothing collides with.

#include "scripted.h"
#include "shooters.h"

// The shake's parameters live in the entity variables as the screen shake's
// do: amplitude in scale, frequency in dmg_save, duration in dmg_take,
// radius in dmg. The delay holds the current interval.
class CRandomShake : public CBaseDelay {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void ShootThink();
  // One shake with its warning, leaving the timing alone.
  void Shake();

  int m_iShakes;  // shakes left until the double shake; not saved
};

// Bursts of 2 to 6 pieces of its model, 0.1 to 0.4 s apart, with 8 to 21 s
// between bursts, once used. Its pieces are thrown as env_shooter's are; it
// saves the shooter's fields under a record of its own.
class CGibShooter2 : public CEnvShooter {
 public:
  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void ShootThink();
};

class CEnvRandomShooter : public CGibShooter2 {};

// Furniture that players walk through and bullets pass.
class CPassableFurniture : public CFurniture {
 public:
  void Spawn() override;
};
