// Tidewane's armour pick-ups, the vest and the helmet, and the trigger that
// freezes the player and lets him go again.
#include "items.h"
#include "library_data.h"
#include "player.h"
#include "util.h"

namespace {

constexpr int kSuitBit = 1 << 31;
constexpr float kMaxArmour = 100;

// Armour for a player in the suit who has room for it.
int GiveArmour(CItem *item, CBasePlayer *player, float armour) {
  if (player->pev->armorvalue >= kMaxArmour || !(player->pev->weapons & kSuitBit)) return 0;
  player->pev->armorvalue = std::fmin(player->pev->armorvalue + armour, kMaxArmour);
  EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  SendItemPickup(player, item);
  return 1;
}

}  // namespace

class CItemArmorVest : public CItem {
 public:
  void Spawn() override {
    Precache();
    g_engfuncs.set_model(edict(), "models/zazezu_vest.mdl");
    CItem::Spawn();
  }
  void Precache() override {
    g_engfuncs.precache_model("models/zazezu_vest.mdl");
    g_engfuncs.precache_sound("items/gunpickup2.wav");
  }
  int MyTouch(CBasePlayer *player) override { return GiveArmour(this, player, 60); }
};

class CItemHelmet : public CItem {
 public:
  void Spawn() override {
    Precache();
    g_engfuncs.set_model(edict(), "models/zazezu_helmet.mdl");
    CItem::Spawn();
  }
  void Precache() override {
    g_engfuncs.precache_model("models/zazezu_helmet.mdl");
    g_engfuncs.precache_sound("items/gunpickup2.wav");
  }
  int MyTouch(CBasePlayer *player) override { return GiveArmour(this, player, 40); }
};

// Every use toggles: the activator when he is a player, else the player in
// the first client slot.
class CTriggerPlayerFreeze : public CBaseDelay {
 public:
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    CBaseEntity *target = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
    auto *player = target && target->IsPlayer() ? static_cast<CBasePlayer *>(target) : nullptr;
    if (!player) return;
    player->EnableControl((player->pev->flags & FL_FROZEN) ? 1 : 0);
  }
};

LINK_ENTITY_TO_CLASS(item_armorvest, CItemArmorVest)
LINK_ENTITY_TO_CLASS(item_helmet, CItemHelmet)
LINK_ENTITY_TO_CLASS(trigger_playerfreeze, CTriggerPlayerFreeze)

