#pragma once
// The lightning and beam entity a map places, declared here for the effects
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
  VT_EXPORT void StrikeUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

  void BeamUpdateVars();
  // Takes the lasting beam's ends from the entities they name.
  void BeamUpdatePoints();
  // A lightning on a new entity, set up as a beam of `spriteName` and
  // `width`, not yet spawned (a library's effects build on it).
  static CLightning *LightningCreate(const char *spriteName, int width);

  // The framework's beams are read through their state, trip their target
  // when something crosses them, may strike only once (a restrike of -1),
  // fire their targets as they are switched, take their ends again when
  // switched on, are white without a colour and may be drawn solid; a beam
  // without a sprite stays inert rather than being removed.
#ifdef VT_FRAMEWORK
  STATE GetState() override { return m_active ? STATE_ON : STATE_OFF; }
  VT_EXPORT void TripThink();

 private:
  static constexpr bool kRemovedWithoutSprite = false;
  static constexpr int kSolidSpawnFlag = 0x200;
  void SpawnDefaults() {
    if (pev->rendercolor == Vector(0, 0, 0)) pev->rendercolor = Vector(255, 255, 255);
  }
  void StartLineThink() {
    if (pev->dmg == 0 && FStringNull(pev->target)) return;
    SetThink(&CLightning::TripThink);
    SetNextThink(0.1f);
  }
  bool StrikesOnce() const { return m_restrike == -1; }
  void Switched(USE_TYPE type) {
    SUB_UseTargets(this, type, 0);
    if (type == USE_ON) BeamUpdatePoints();
  }
#else
  VT_EXPORT void DamageThink();

 private:
  static constexpr bool kRemovedWithoutSprite = true;
  static constexpr int kSolidSpawnFlag = 0;
  void SpawnDefaults() {}
  void StartLineThink() {
    if (pev->dmg <= 0) return;
    SetThink(&CLightning::DamageThink);
    SetNextThink(0.1f);
  }
  bool StrikesOnce() const { return false; }
  void Switched(USE_TYPE) {}
#endif

  int ServerSide() const;
  void SendStrike(CBaseEntity *start, CBaseEntity *end);
  // What a strike between the two points hurts (and, in the framework, trips).
  void StrikeHits(const Vector &from, const Vector &to);
};
