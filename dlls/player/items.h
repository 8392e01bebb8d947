#pragma once
// Items a player picks up by touching them: the suit, batteries, antidotes,
// security cards, the long-jump module (and the health kit). The rules decide
// whether a player may take one and whether and when it comes back.

#include "cbase.h"

class CBasePlayer;

class CItem : public CBaseEntity {
 public:
  void Spawn() override;
  CBaseEntity *Respawn() override;
  // 1 when the player took the item.
  virtual int MyTouch(CBasePlayer *player) { return 0; }

  VT_EXPORT void ItemTouch(CBaseEntity *other);
  VT_EXPORT void Materialize();
};

// The sound a battery plays when it is picked up (libraries differ).
const char *BatteryPickupSound();
// What a health kit on the floor heals.
float HealthKitAmount(CBaseEntity *kit);
// Tells the player alone the class name of the item he picked up.
void SendItemPickup(CBasePlayer *player, CBaseEntity *item);

// The older placement entity: a type number that becomes one of four items.
class CWorldItem : public CBaseEntity {
 public:
  void KeyValue(KeyValueData *kvd) override;
  void Spawn() override;

  int m_iType;
};
