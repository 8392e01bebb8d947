// Weapons and ammunition lying in the world: falling, being picked up,
// respawning in multiplayer and materialising again. Their thinks are
// scheduled through the entity's own scheduling, so a weapon of the framework
// counts them on its weapon clock.
#include <cstdio>
#include <cstring>

#include "gamerules.h"
#include "library_data.h"
#include "player.h"
#include "sentences.h"
#include "util.h"
#include "weapons.h"

namespace {

constexpr float kFallThinkInterval = 0.1f;
constexpr float kRemoveDelay = 0.1f;
constexpr int kWeaponAnnouncementRepeat = 30;  // seconds before the suit names a weapon again
constexpr int kDropPitchBase = 95;
constexpr int kMaterializePitch = 150;

bool OwnedByEntity(entvars_t *pev) { return pev->owner && OFFSET(pev->owner) != 0; }

// A hidden copy waiting to respawn shows itself again with a sound.
void ShowAgain(CBaseEntity *entity) {
  entvars_t *pev = entity->pev;
  if (!(pev->effects & EF_NODRAW)) return;
  EMIT_SOUND_DYN(entity->edict(), CHAN_WEAPON, "items/suitchargeok1.wav", 1, ATTN_NORM, 0, kMaterializePitch);
  pev->effects = (pev->effects & ~(EF_NODRAW | EF_MUZZLEFLASH)) | EF_MUZZLEFLASH;
}

}  // namespace

// --- weapons ----------------------------------------------------------------------

void CBasePlayerItem::SetObjectCollisionBox() {
  pev->absmin = pev->origin + Vector(-24, -24, 0);
  pev->absmax = pev->origin + Vector(24, 24, 16);
}

void CBasePlayerItem::FallInit() {
  pev->movetype = MOVETYPE_TOSS;
  pev->solid = SOLID_BBOX;
  UTIL_SetOrigin(pev, pev->origin);
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  SetTouch(&CBasePlayerItem::DefaultTouch);
  SetThink(&CBasePlayerItem::FallThink);
  SetNextThink(kFallThinkInterval);
}

void CBasePlayerItem::FallThink() {
  SetNextThink(kFallThinkInterval);
  if (pev->flags & FL_ONGROUND) {
    if (OwnedByEntity(pev))
      EMIT_SOUND_DYN(edict(), CHAN_VOICE, "items/weapondrop1.wav", 1, ATTN_NORM, 0,
                            kDropPitchBase + RANDOM_LONG(0, 29));
    pev->angles.x = 0;
    pev->angles.z = 0;
    Materialize();
  } else if (m_pPlayer) {
    SetThink(nullptr);
  }
  if (g_pGameRules && g_pGameRules->IsBustingGame() && !OwnedByEntity(pev) &&
      FClassnameIs(pev, "weapon_egon"))
    UTIL_Remove(this);
}

void CBasePlayerItem::Materialize() {
  ShowAgain(this);
  pev->solid = SOLID_TRIGGER;
  UTIL_SetOrigin(pev, pev->origin);
  SetTouch(&CBasePlayerItem::DefaultTouch);
  SetThink(nullptr);
}

void CBasePlayerItem::AttemptToMaterialize() {
  const float wait = g_pGameRules->FlWeaponTryRespawn(this);
  if (wait == 0) {
    Materialize();
    return;
  }
  SetNextThink(wait);
}

void CBasePlayerItem::CheckRespawn() {
  if (g_pGameRules->WeaponShouldRespawn(this) == GR_WEAPON_RESPAWN_YES) Respawn();
}

CBaseEntity *CBasePlayerItem::Respawn() {
  CBaseEntity *copy =
      Create(STRING(pev->classname), g_pGameRules->VecWeaponRespawnSpot(this), pev->angles, pev->owner);
  if (!copy) {
    ALERT(at_console, "Respawn failed to create %s!\n", STRING(pev->classname));
    return nullptr;
  }
  copy->pev->effects |= EF_NODRAW;
  copy->SetTouch(nullptr);
  copy->SetThink(&CBasePlayerItem::AttemptToMaterialize);
  g_engfuncs.drop_to_floor(edict());
  copy->AbsoluteNextThink(g_pGameRules->FlWeaponRespawnTime(this));
  return copy;
}

#ifdef VT_HOLLOWMERE
namespace {

// The suit names a new weapon by its sentence: "!" and the class name without
// its "weapon_" or "item_", held to a sentence name's 32 characters.
void AnnounceNewWeapon(CBasePlayer *player, const char *className) {
  const char *name = className;
  if (std::strncmp(name, "weapon_", 7) == 0)
    name += 7;
  else if (std::strncmp(name, "item_", 5) == 0)
    name += 5;
  char sentence[32];
  std::snprintf(sentence, sizeof(sentence), "!%s", name);
  player->SetSuitUpdate(sentence, 0, kWeaponAnnouncementRepeat);
}

}  // namespace
#endif

void CBasePlayerItem::DefaultTouch(CBaseEntity *other) {
  if (!other->IsPlayer()) return;
  auto *player = static_cast<CBasePlayer *>(other);
  if (!g_pGameRules->CanHavePlayerItem(player, this)) {
    if (gEvilImpulse101) UTIL_Remove(this);
    return;
  }
  if (other->AddPlayerItem(this)) {
    AttachToPlayer(player);
    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1, ATTN_NORM, 0, PITCH_NORM);
#ifdef VT_HOLLOWMERE
    if (!gEvilImpulse101) AnnounceNewWeapon(player, STRING(pev->classname));
#endif
  }
  SUB_UseTargets(other, USE_TOGGLE, 0);
}

void CBasePlayerItem::AttachToPlayer(CBasePlayer *player) {
  pev->movetype = MOVETYPE_FOLLOW;
  pev->solid = SOLID_NOT;
  pev->aiment = player->edict();
  pev->effects = EF_NODRAW;
  pev->modelindex = 0;
  pev->model = 0;
  pev->owner = player->edict();
  DontThink();
  SetThink(nullptr);
  SetTouch(nullptr);
}

// The holder is the entity the item names as its owner: a player carrying it
// or a weapon box it is packed in. A removed item (a named weapon a map kills
// after it was picked up) leaves that holder's list, so no list keeps it.
void CBasePlayerItem::UpdateOnRemove() {
  CBaseEntity *holder = pev->owner ? CBaseEntity::Instance(pev->owner) : nullptr;
  if (holder && holder->IsPlayer()) {
    auto *player = static_cast<CBasePlayer *>(holder);
    if (player->RemovePlayerItem(this, false)) player->pev->weapons &= ~WeaponBit();
    if (player->m_pActiveItemSent == this) player->m_pActiveItemSent = nullptr;
  } else if (holder && FClassnameIs(holder->pev, "weaponbox")) {
    static_cast<CWeaponBox *>(holder)->UnpackWeapon(this);
  }
  CBaseAnimating::UpdateOnRemove();
}

void CBasePlayerItem::DestroyItem() {
  if (m_pPlayer) m_pPlayer->RemovePlayerItem(this, false);
  Kill();
}

void CBasePlayerItem::Drop() {
  SetTouch(nullptr);
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kRemoveDelay);
}

void CBasePlayerItem::Kill() { Drop(); }

// --- ammunition -------------------------------------------------------------------

void CBasePlayerAmmo::Spawn() {
  pev->movetype = MOVETYPE_TOSS;
  pev->solid = SOLID_TRIGGER;
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 16));
  UTIL_SetOrigin(pev, pev->origin);
  SetTouch(&CBasePlayerAmmo::DefaultTouch);
}

CBaseEntity *CBasePlayerAmmo::Respawn() {
  pev->effects |= EF_NODRAW;
  SetTouch(nullptr);
  UTIL_SetOrigin(pev, g_pGameRules->VecAmmoRespawnSpot(this));
  SetThink(&CBasePlayerAmmo::Materialize);
  AbsoluteNextThink(g_pGameRules->FlAmmoRespawnTime(this));
  return this;
}

void CBasePlayerAmmo::Materialize() {
  ShowAgain(this);
  SetTouch(&CBasePlayerAmmo::DefaultTouch);
  SetThink(nullptr);
}

void CBasePlayerAmmo::DefaultTouch(CBaseEntity *other) {
  if (!other->IsPlayer() || IsPlayerBusting(other)) return;
#ifdef VT_HOLLOWMERE
  if (!MasterAllows()) return;  // locked: it stays
#endif
  if (AddAmmo(other)) {
    if (g_pGameRules->AmmoShouldRespawn(this) == GR_AMMO_RESPAWN_YES) {
      Respawn();
      return;
    }
  } else if (!gEvilImpulse101) {
    return;
  }
  SetTouch(nullptr);
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kRemoveDelay);
}
