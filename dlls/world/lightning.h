#pragma once
// The stock line's lightning and beam entity, declared here for the effects
// that a library builds on it.
#include "effects.h"

// A beam a map places between named entities: lasting and networked when it
// has no life time and no ring, otherwise sent as short strikes.
class CLightning : public CLightningBase {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Activate() override;

  VT_EXPORT void StrikeThink();
  VT_EXPORT void DamageThink();
  VT_EXPORT void StrikeUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

  void BeamUpdateVars();
  // A lightning on a new entity, set up as a beam of `spriteName` and
  // `width`, not yet spawned (a library's effects build on it).
  static CLightning *LightningCreate(const char *spriteName, int width);

 private:
  int ServerSide() const;
  void SendStrike(CBaseEntity *start, CBaseEntity *end);
};

