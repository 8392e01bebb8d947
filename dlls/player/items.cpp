// Items on the floor: the touch rules, the hand-over to the game rules, the
// reappearance, and the five items with their effect on the player.
#include "items.h"

#include <cstdio>

#include "basemonster.h"
#include "gamerules.h"
#include "library_data.h"
#include "player.h"
#include "profile_hooks.h"
#include "skilldata.h"
#include "util.h"
#include "weapons.h"

namespace {

// The suit shares pev->weapons with the weapon bits and takes the top one. The literal is unsigned
// so that the shift does not run into the sign bit of an int; PutOnSuit casts it back before
// storing it.
constexpr unsigned kItemSuitBit = 1u << 31;
float MaxArmor() { return g_LibraryData.full_armour; }
// Slots in the player's m_rgItems. That array is written to saved games, so renumbering these
// would make an old save hand back the wrong item.
enum { ITEM_ANTIDOTE = 2, ITEM_SECURITY = 3 };
enum { SF_SUIT_SHORTLOGON = 0x1 };
enum { EF_MUZZLEFLASH_ITEM = 0x2 };


}  // namespace

// The stock suit holds 100.
VT_REPLACEABLE float CBasePlayer::ArmorPercent() const { return pev->armorvalue * 100 * 0.01f; }

const char *BatteryPickupSound() { return g_LibraryData.battery_pickup_sound; }

VT_REPLACEABLE float HealthKitAmount(CBaseEntity *) { return gSkillData.sk_healthkit; }

// The stock suit is taken by whoever touches it.
VT_REPLACEABLE bool SuitRefuses(CBasePlayer *) { return false; }

// The stock suit is taken once, with its logon.
VT_REPLACEABLE int CBasePlayer::PutOnSuit(int spawnflags) {
  // Returning 0 makes ItemTouch treat the suit as refused: it fires no targets and stays where it
  // lies for the next player.
  if (HasSuit()) return 0;
  if (!g_LibraryData.silent_suit)
    EMIT_SOUND_SUIT(edict(), (spawnflags & SF_SUIT_SHORTLOGON) ? "!HEV_A0" : "!HEV_AAx");
  pev->weapons |= static_cast<int>(kItemSuitBit);
  return 1;
}

// Reads the class name from the item, so it must run while the item still exists. The MyTouch
// callers meet this, because ItemTouch hides or removes the item only after MyTouch has returned.
void SendItemPickup(CBasePlayer *player, CBaseEntity *item) {
  g_engfuncs.message_begin(MSG_ONE, gmsgItemPickup, nullptr, player->edict());
  g_engfuncs.write_string(STRING(item->pev->classname));
  g_engfuncs.message_end();
}

namespace {

// The suit says the armour in steps of five percent.
void ReportCharge(CBasePlayer *player) {
  // Rounded to the nearest percent, then counted in fives starting from zero. 37 gives 37 / 5 = 7,
  // less one is 6, so "!HEV_6P"; 100 gives 19. Below 5 percent the step is already 0 and must not
  // be lowered, or the sentence name would carry a minus sign.
  const int percent = static_cast<int>(player->ArmorPercent() + 0.5f);
  int step = percent / 5;
  if (percent > 4) --step;
  char sentence[32];
  std::snprintf(sentence, sizeof(sentence), "!HEV_%1dP", step);
  player->SetSuitUpdate(sentence, 0, 30);
}

class CItemSuit : public CItem {
 public:
  void Spawn() override {
    // The engine accepts a model in set_model only after it has been precached, so this call comes
    // first in each item's Spawn.
    Precache();
    g_engfuncs.set_model(edict(), "models/w_suit.mdl");
    // Comes after set_model, which gives the entity the model's own bounds; CItem::Spawn then puts
    // the common pickup box in their place and drops the item with it.
    CItem::Spawn();
  }
  void Precache() override { g_engfuncs.precache_model("models/w_suit.mdl"); }
  int MyTouch(CBasePlayer *player) override {
    if (SuitRefuses(player)) return 0;
    return player->PutOnSuit(pev->spawnflags);
  }
};

// The framework's battery takes its model, sound and armour from the map
// when given; the stock one has its own.
class CItemBattery : public CItem {
 public:
  void Spawn() override {
    Precache();
    g_engfuncs.set_model(edict(), Model());
    CItem::Spawn();
  }
  void Precache() override {
    g_engfuncs.precache_model(Model());
    g_engfuncs.precache_sound(Noise());
  }
  int MyTouch(CBasePlayer *player) override {
    // Because of the >= a player at or above the maximum is refused, so the clamp below never
    // takes armour away from someone who already had more.
    if (player->pev->deadflag != DEAD_NO || !player->SuitServes() || player->pev->armorvalue >= MaxArmor()) return 0;
    player->pev->armorvalue += Armour();
    // With a maximum of 100, a player at 95 who takes a battery worth 15 comes to 110 and is set
    // back to 100. This happens before ReportCharge so that the suit speaks the final value.
    if (player->pev->armorvalue > MaxArmor()) player->pev->armorvalue = MaxArmor();
    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, Noise(), 1, ATTN_NORM, 0, PITCH_NORM);
    SendItemPickup(player, this);
    ReportCharge(player);
    return 1;
  }

 private:
#ifdef VT_FRAMEWORK
  const char *Model() const { return pev->model ? STRING(pev->model) : "models/w_battery.mdl"; }
  const char *Noise() const { return pev->noise ? STRING(pev->noise) : BatteryPickupSound(); }
  // Here armorvalue belongs to the battery, not the player. Zero counts as not given and falls
  // back to the skill setting, so a map cannot make a battery worth nothing this way.
  float Armour() const { return pev->armorvalue != 0 ? pev->armorvalue : gSkillData.sk_battery; }
#else
  const char *Model() const { return "models/w_battery.mdl"; }
  const char *Noise() const { return BatteryPickupSound(); }
  float Armour() const { return gSkillData.sk_battery; }
#endif
};

class CItemAntidote : public CItem {
 public:
  void Spawn() override {
    Precache();
    g_engfuncs.set_model(edict(), "models/w_antidote.mdl");
    CItem::Spawn();
  }
  void Precache() override { g_engfuncs.precache_model("models/w_antidote.mdl"); }
  // Has no limit and no refusal of its own: once the game rules allow the touch, the count goes up
  // and the item is used up.
  int MyTouch(CBasePlayer *player) override {
    player->SetSuitUpdate("!HEV_DET4", 0, 60);
    player->m_rgItems[ITEM_ANTIDOTE] += 1;
    return 1;
  }
};

class CItemSecurity : public CItem {
 public:
  void Spawn() override {
    Precache();
    g_engfuncs.set_model(edict(), g_LibraryData.security_item_model);
    CItem::Spawn();
  }
  void Precache() override { g_engfuncs.precache_model(g_LibraryData.security_item_model); }
  // Each card only adds to the count; unlike the battery, it plays no sound and sends no pickup
  // message.
  int MyTouch(CBasePlayer *player) override {
    player->m_rgItems[ITEM_SECURITY] += 1;
    return 1;
  }
};

class CItemLongJump : public CItem {
 public:
  void Spawn() override {
    Precache();
    g_engfuncs.set_model(edict(), "models/w_longjump.mdl");
    CItem::Spawn();
  }
  void Precache() override { g_engfuncs.precache_model("models/w_longjump.mdl"); }
  int MyTouch(CBasePlayer *player) override {
    // A second module would change nothing, so it is left on the floor for someone else, as it is
    // for a player whom SuitServes turns down.
    if (player->m_fLongJump || !player->SuitServes()) return 0;
    player->m_fLongJump = 1;
    // The movement code reads the "slj" key, while m_fLongJump is what gets saved. Both must
    // change together; Restore sets the key again from the member.
    g_engfuncs.set_physics_key_value(player->edict(), "slj", "1");
    SendItemPickup(player, this);
    EMIT_SOUND_SUIT(player->edict(), "!HEV_A1");
    return 1;
  }
};

class CHealthKit : public CItem {
 public:
  void Spawn() override {
    Precache();
    g_engfuncs.set_model(edict(), "models/w_medkit.mdl");
    CItem::Spawn();
  }
  void Precache() override {
    g_engfuncs.precache_model("models/w_medkit.mdl");
    g_engfuncs.precache_sound("items/smallmedkit1.wav");
  }
  int MyTouch(CBasePlayer *player) override {
    if (player->pev->deadflag != DEAD_NO) return 0;
    // The healing itself is the test: if TakeHealth returns 0, the kit stays on the floor and
    // neither message nor sound goes out.
    if (!player->TakeHealth(HealthKitAmount(this), DMG_GENERIC)) return 0;
    SendItemPickup(player, this);
    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/smallmedkit1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    return 1;
  }
};

// The classes "world_items" stands for, by type.
const struct {
  // The number a map gives in the "type" key; 44, for instance, becomes "item_battery". The
  // long-jump module and the health kit have no number here.
  int type;
  const char *className;
} kWorldItemTypes[] = {{42, "item_antidote"}, {43, "item_security"}, {44, "item_battery"}, {45, "item_suit"}};

}  // namespace

// These names are how maps and CBaseEntity::Create find the classes, so the names in
// kWorldItemTypes have to match them exactly.
LINK_ENTITY_TO_CLASS(item_suit, CItemSuit)
LINK_ENTITY_TO_CLASS(item_battery, CItemBattery)
LINK_ENTITY_TO_CLASS(item_antidote, CItemAntidote)
LINK_ENTITY_TO_CLASS(item_security, CItemSecurity)
LINK_ENTITY_TO_CLASS(item_longjump, CItemLongJump)
LINK_ENTITY_TO_CLASS(item_healthkit, CHealthKit)
LINK_ENTITY_TO_CLASS(world_items, CWorldItem)

void CItem::Spawn() {
  pev->movetype = MOVETYPE_TOSS;
  pev->solid = SOLID_TRIGGER;
  UTIL_SetOrigin(pev, pev->origin);
  // A box 32 units wide and 16 high that rests on the origin. It must be in place before
  // drop_to_floor, which traces with the entity's size.
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 16));
  SetTouch(&CItem::ItemTouch);
  // A result of 0 means no floor was found below; the item is reported with its position, which
  // helps to find it in the map, and is removed.
  if (g_engfuncs.drop_to_floor(edict()) == 0) {
    ALERT(at_error, "Item %s fell out of level at %f,%f,%f\n", STRING(pev->classname), pev->origin.x, pev->origin.y,
          pev->origin.z);
    UTIL_Remove(this);
  }
}

// Runs the whole pickup: the rules may veto it, MyTouch applies the effect and decides whether the
// item is used up, and only then do the targets fire, the rules get notice and the item is hidden
// or removed.
void CItem::ItemTouch(CBaseEntity *other) {
  if (!other || !other->IsPlayer()) return;
  auto *player = static_cast<CBasePlayer *>(other);
  if (!g_pGameRules || !g_pGameRules->CanHaveItem(player, this)) return;

  if (!MyTouch(player)) {
    // While gEvilImpulse101 is set, an item the player could not use is deleted instead of being
    // left lying at his feet.
    if (gEvilImpulse101) UTIL_Remove(this);
    return;
  }
  SUB_UseTargets(other, USE_TOGGLE, 0);
  // Cleared as soon as the item is taken, so that further contact cannot hand it out a second
  // time.
  SetTouch(nullptr);
  g_pGameRules->PlayerGotItem(player, this);
  if (g_pGameRules->ItemShouldRespawn(this) == GR_ITEM_RESPAWN_YES)
    Respawn();
  else
    UTIL_Remove(this);
}

// The same entity is kept and reused: it goes invisible and untouchable, moves to the spot the
// rules name and waits for Materialize.
CBaseEntity *CItem::Respawn() {
  SetTouch(nullptr);
  pev->effects |= EF_NODRAW;
  UTIL_SetOrigin(pev, g_pGameRules->VecItemRespawnSpot(this));
  SetThink(&CItem::Materialize);
  // The rules return a point in game time, not a delay, hence the absolute form.
  AbsoluteNextThink(g_pGameRules->FlItemRespawnTime(this));
  return this;
}

void CItem::Materialize() {
  // The sound and flash belong to an item that was hidden; one that is already visible only has
  // its touch function restored.
  if (pev->effects & EF_NODRAW) {
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/suitchargeok1.wav", 1, ATTN_NORM, 0, 150);
    pev->effects &= ~EF_NODRAW;
    pev->effects |= EF_MUZZLEFLASH_ITEM;
  }
  SetTouch(&CItem::ItemTouch);
  SetThink(nullptr);
}

void CWorldItem::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "type")) {
    m_iType = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

// The placement entity creates the real item at its own position and then removes itself, whether
// or not the type was known.
void CWorldItem::Spawn() {
  const char *className = nullptr;
  for (const auto &entry : kWorldItemTypes)
    if (entry.type == m_iType) className = entry.className;
  CBaseEntity *item = className ? CBaseEntity::Create(className, pev->origin, pev->angles) : nullptr;
  if (item) {
    // Without these copies the map's links would be lost: ItemTouch fires the item's own target,
    // and a suit reads its short logon from the spawnflags.
    item->pev->target = pev->target;
    item->pev->targetname = pev->targetname;
    item->pev->spawnflags = pev->spawnflags;
  } else {
    ALERT(at_console, "unable to create world_item %d\n", m_iType);
  }
  g_engfuncs.remove_entity(edict());
}
