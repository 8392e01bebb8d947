#pragma once
// The spray can and the blood splat: made by a player's impulse, never from
// a map, and gone after their decals.

#include "cbase.h"

class CSprayCan : public CBaseEntity {
 public:
  void Spawn(entvars_t *owner);
  void Think() override;
  int ObjectCaps() override { return FCAP_DONT_SAVE; }
};

class CBloodSplat : public CBaseEntity {
 public:
  void Spawn(entvars_t *owner);
  VT_EXPORT void Spray();
};
