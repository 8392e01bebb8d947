// The weapon box, the shot effects every weapon shares and the multi-damage
// accumulator.
#include <strings.h>

#include "player.h"
#include "sentences.h"
#include "util.h"
#include "weapons.h"

// Ammunition is held by name and weapons in one linked list per item slot until a living player
// touches the box on the ground; the box then hands over its contents and removes itself. Map keys
// fill the ammunition through PackAmmo and GiveAmmo, while PackWeapon takes a weapon from its
// owner and hides it. The other functions serve shots: blood, decals, ejected models and a damage
// accumulator that merges successive hits on one entity into one TakeDamage call. That accumulator
// is one shared global, so a shot must clear it, add its hits, then apply it.
LINK_ENTITY_TO_CLASS(weaponbox, CWeaponBox)

TYPEDESCRIPTION CWeaponBox::m_SaveData[] = {
    DEFINE_ARRAY(CWeaponBox, m_rgAmmo, ftInteger, MAX_AMMO_SLOTS),
    DEFINE_ARRAY(CWeaponBox, m_rgiszAmmo, ftString, MAX_AMMO_SLOTS),
    DEFINE_ARRAY(CWeaponBox, m_rgpPlayerItems, ftClassPointer, MAX_ITEM_TYPES),
    DEFINE_FIELD(CWeaponBox, m_cAmmoTypes, ftInteger),
};

namespace {

constexpr float kPackedRemoveDelay = 0.1f;
constexpr int kShellLife = 25;  // tenths of a second
constexpr int kGunshotDecals = 5;

// The slot comes from the weapon's own iItemSlot, so it is checked before it indexes the lists.
bool ValidBoxSlot(int slot) { return slot >= 0 && slot < MAX_ITEM_TYPES; }

}  // namespace

// --- shot effects -----------------------------------------------------------------

void SpawnBlood(const Vector &position, int bloodColor, float damage) {
  UTIL_BloodDrips(position, g_vecAttackDir, bloodColor, UTIL_WholeNumber(damage));
}

int DamageDecal(CBaseEntity *entity, int damageBits) {
  // RANDOM_LONG includes both ends, so this picks one of the five decals 0 to 4.
  if (!entity) return RANDOM_LONG(0, kGunshotDecals - 1);
  return entity->DamageDecal(damageBits);
}

void DecalGunshot(TraceResult *trace, int bulletType) {
  edict_t *hit = trace->hit;
  if (!UTIL_IsValidEntity(hit)) return;
  // Only brush models and MOVETYPE_PUSHSTEP entities take a decal; a hit on anything else leaves
  // no mark.
  if (hit->v.solid != SOLID_BSP && hit->v.movetype != MOVETYPE_PUSHSTEP) return;
  // Offset zero is the world, which is passed on as no entity and so gets a random decal.
  CBaseEntity *entity = OFFSET(hit) != 0 ? ObjectOf(hit) : nullptr;
  if (bulletType == BULLET_PLAYER_CROWBAR)
    UTIL_DecalTrace(trace, DamageDecal(entity, DMG_CLUB));
  else
    UTIL_GunshotDecalTrace(trace, DamageDecal(entity, DMG_BULLET));
}

// A thrown model (a shell, a magazine) that lives `life` tenths of a second
// on the clients in the potentially visible set of its origin.
void EjectThrownModel(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType,
                      int life) {
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, origin, nullptr);
  g_engfuncs.write_byte(TE_MODEL);
  WriteCoords(origin);
  WriteCoords(velocity);
  g_engfuncs.write_angle(rotation);
  g_engfuncs.write_short(model);
  g_engfuncs.write_byte(soundType);
  // The life travels as one byte, so 255 (25.5 seconds) is the most it can carry; brass uses 25,
  // which is 2.5 seconds.
  g_engfuncs.write_byte(life);
  g_engfuncs.message_end();
}

void EjectBrass(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType) {
  EjectThrownModel(origin, velocity, rotation, model, soundType, kShellLife);
}

// --- the weapon box ---------------------------------------------------------------

void CWeaponBox::Precache() { g_engfuncs.precache_model("models/w_weaponbox.mdl"); }

void CWeaponBox::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_TOSS;
  pev->solid = SOLID_TRIGGER;
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  g_engfuncs.set_model(edict(), "models/w_weaponbox.mdl");
}

IMPLEMENT_SAVERESTORE(CWeaponBox, CBaseEntity)

void CWeaponBox::SetObjectCollisionBox() {
  // Spawn gives the box no size, so these bounds are what a player touches: 32 by 32 units wide
  // and 16 high, standing on the origin.
  pev->absmin = pev->origin + Vector(-16, -16, 0);
  pev->absmax = pev->origin + Vector(16, 16, 16);
}

// Every key of a placed box names an ammunition type and its count.
void CWeaponBox::KeyValue(KeyValueData *kvd) {
  // The counter goes up with each accepted key, even when two keys name the same ammunition.
  if (m_cAmmoTypes >= MAX_AMMO_SLOTS) {
    ALERT(at_console, "WeaponBox too full! only %d ammotypes allowed\n", MAX_AMMO_SLOTS);
    kvd->fHandled = 0;
    return;
  }
  // GiveAmmo keeps the address of the name and not its text, so the key is first copied into the
  // engine's string storage.
  PackAmmo(ALLOC_STRING(kvd->szKeyName), UTIL_TextToInt(kvd->szValue));
  ++m_cAmmoTypes;
  kvd->fHandled = 1;
}

int CWeaponBox::PackAmmo(string_t name, int count) {
  if (FStringNull(name)) {
    ALERT(at_console, "NULL String in PackAmmo!\n");
    return 0;
  }
  // The limit comes from the item registry, so a name that no registered weapon uses gives -1 and
  // is refused.
  const int limit = MaxAmmoCarry(name);
  if (limit == -1 || count < 1) return 0;
  GiveAmmo(count, STRING(name), limit);
  return 1;
}

int CWeaponBox::GiveAmmo(int count, const char *name, int max, int *index) {
  // Slots fill from 1 without gaps, so the first unnamed slot both ends the search and is where a
  // new type goes. A positive result is a slot, -1 a failure.
  int i = 1;
  for (; i < MAX_AMMO_SLOTS && !FStringNull(m_rgiszAmmo[i]); ++i) {
    if (strcasecmp(name, STRING(m_rgiszAmmo[i])) != 0) continue;
    if (index) *index = i;
    // A box filled beyond the limit by its map keys keeps what it holds.
    int added = max - m_rgAmmo[i];
    if (added > count) added = count;
    if (added < 0) added = 0;
    // A count of 0 only asks for the slot and succeeds even at the limit. With a limit of 250 and
    // 240 held, a count of 30 adds 10; with 250 held it adds nothing and returns -1.
    if (count == 0 || added > 0) {
      m_rgAmmo[i] += added;
      return i;
    }
    return -1;
  }
  if (i < MAX_AMMO_SLOTS) {
    if (index) *index = i;
    m_rgiszAmmo[i] = MAKE_STRING(name);
    m_rgAmmo[i] = count;
    return i;
  }
  ALERT(at_console, "out of named ammo slots\n");
  return -1;
}

int CWeaponBox::HasWeapon(CBasePlayerItem *check) {
  const int slot = check->iItemSlot();
  if (!ValidBoxSlot(slot)) return 0;
  for (CBasePlayerItem *item = m_rgpPlayerItems[slot]; item; item = item->m_pNext)
    if (FClassnameIs(item->pev, STRING(check->pev->classname))) return 1;
  return 0;
}

int CWeaponBox::IsEmpty() {
  for (CBasePlayerItem *item : m_rgpPlayerItems)
    if (item) return 0;
  // A slot counts as used by its name, so a named type with no rounds left still makes the box
  // non-empty.
  for (string_t name : m_rgiszAmmo)
    if (!FStringNull(name)) return 0;
  return 1;
}

int CWeaponBox::PackWeapon(CBasePlayerItem *weapon) {
  const int slot = weapon->iItemSlot();
  if (!ValidBoxSlot(slot) || HasWeapon(weapon)) return 0;
  // The player must let go first: m_pNext also links the inventory, and relinking it earlier would
  // cut that list. A refusal leaves the box unchanged.
  if (weapon->m_pPlayer && !weapon->m_pPlayer->RemovePlayerItem(weapon, true)) return 0;

  weapon->m_pNext = m_rgpPlayerItems[slot];
  m_rgpPlayerItems[slot] = weapon;

  entvars_t *item = weapon->pev;
  // The weapon remains an entity while packed, so its model, solidity, movement, think and touch
  // are all switched off to keep it out of play.
  item->spawnflags |= SF_NORESPAWN;
  item->movetype = MOVETYPE_NONE;
  item->solid = SOLID_NOT;
  item->effects = EF_NODRAW;
  item->modelindex = 0;
  item->model = 0;
  item->owner = edict();
  weapon->SetThink(nullptr);
  weapon->SetTouch(nullptr);
  weapon->m_pPlayer = nullptr;
  return 1;
}

void CWeaponBox::UnpackWeapon(CBasePlayerItem *weapon) {
  for (CBasePlayerItem *&list : m_rgpPlayerItems) {
    // Walking the links instead of the items lets the head of a list be removed the same way as
    // any later item.
    for (CBasePlayerItem **link = &list; *link; link = &(*link)->m_pNext) {
      if (*link == weapon) {
        *link = weapon->m_pNext;
        return;
      }
    }
  }
}

void CWeaponBox::Touch(CBaseEntity *other) {
  if (!(pev->flags & FL_ONGROUND)) return;
  if (!other->IsPlayer() || !other->IsAlive()) return;
  auto *player = static_cast<CBasePlayer *>(other);

  for (int i = 0; i < MAX_AMMO_SLOTS; ++i) {
    if (FStringNull(m_rgiszAmmo[i])) continue;
    const char *name = STRING(m_rgiszAmmo[i]);
    // A weapon that is its own ammunition comes with the ammunition.
    for (const ItemInfo &info : CBasePlayerItem::ItemInfoArray) {
      if (!(info.flags & ITEMFLAG_USED_UP) || !info.primaryAmmoName || !info.className) continue;
      if (strcasecmp(info.primaryAmmoName, name) != 0) continue;
      if (player->HasPlayerItemFromID(info.id)) break;
      auto *given = static_cast<CBasePlayerItem *>(Create(info.className, pev->origin, pev->angles));
      if (given) {
        given->pev->spawnflags |= SF_NORESPAWN;
        // The new weapon must bring no rounds of its own, because the box's count for this type is
        // given just after this loop.
        if (CBasePlayerWeapon *weapon = given->GetWeaponPtr()) weapon->m_iDefaultAmmo = 0;
        if (player->AddPlayerItem(given)) given->AttachToPlayer(player);
      }
      break;
    }
    player->GiveAmmo(m_rgAmmo[i], name, MaxAmmoCarry(m_rgiszAmmo[i]));
    // The slot is emptied whatever the player accepted; the remainder goes with the box.
    m_rgiszAmmo[i] = 0;
    m_rgAmmo[i] = 0;
  }

  for (CBasePlayerItem *&list : m_rgpPlayerItems) {
    while (CBasePlayerItem *item = list) {
      // The next link is read before the hand-over, since joining an inventory can rewrite
      // m_pNext.
      list = item->m_pNext;
      if (player->AddPlayerItem(item)) item->AttachToPlayer(player);
    }
  }

  EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  // Removal waits until the end of the frame, so the touch is cleared to stop a second pickup
  // before then.
  SetTouch(nullptr);
  UTIL_Remove(this);
}

void CWeaponBox::Kill() {
  for (CBasePlayerItem *list : m_rgpPlayerItems) {
    for (CBasePlayerItem *item = list; item; item = item->m_pNext) {
      // Packed weapons are separate entities that removing the box would leave behind, so each is
      // set to remove itself 0.1 seconds later.
      item->SetThink(&CBaseEntity::SUB_Remove);
      item->SetNextThink(kPackedRemoveDelay);
    }
  }
  UTIL_Remove(this);
}

// --- multi-damage -----------------------------------------------------------------

MULTIDAMAGE gMultiDamage;

void ClearMultiDamage() {
  // ApplyMultiDamage does not reset these fields, so without a clear the next shot would start
  // with the old target and total.
  gMultiDamage.target = nullptr;
  gMultiDamage.total = 0;
  gMultiDamage.damageBits = 0;
}

// The bits of every entity added since the last clear go with each flush:
// an entity flushed later receives the bits of those before it.
void AddMultiDamage(entvars_t *inflictor, CBaseEntity *entity, float damage, int damageBits) {
  if (!entity) return;
  gMultiDamage.damageBits |= damageBits;
  // A change of target flushes the held one. Two hits of 5 on one entity and then one on another
  // give the first 10 now, while the second's 5 waits for ApplyMultiDamage.
  if (entity != static_cast<CBaseEntity *>(gMultiDamage.target)) {
    if (CBaseEntity *held = gMultiDamage.target)
      held->TakeDamage(inflictor, inflictor, gMultiDamage.total, gMultiDamage.damageBits);
    gMultiDamage.target = entity;
    gMultiDamage.total = 0;
  }
  gMultiDamage.total += damage;
}

void ApplyMultiDamage(entvars_t *inflictor, entvars_t *attacker) {
  if (CBaseEntity *held = gMultiDamage.target)
    held->TakeDamage(inflictor, attacker, gMultiDamage.total, gMultiDamage.damageBits);
}
