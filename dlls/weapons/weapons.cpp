// The item and ammunition registries, the weapons' precache, and the carried
// life of items and weapons: joining an inventory, ammunition, deploying,
// reloading, the firing loop and the current-weapon message.
#include "weapons.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "arsenal.h"
#include "gamerules.h"
#include "library_data.h"
#include "player.h"
#include "user_messages.h"
#include "sentences.h"
#include "util.h"

// Two global tables are filled at precache: item data indexed by item id, and ammunition names
// whose indexes also address each player's stock. The registry is cleared, then each listed weapon
// is created briefly so it can report its ItemInfo. This must happen before a weapon joins a
// player, because AddToPlayer turns its ammunition names into indexes. From then on ItemPostFrame
// drives the held weapon, finishing a due reload before it chooses between firing, reloading and
// idling. UpdateClientData reports changes to the client, and the Restore methods bring saved
// indexes back into range.
ItemInfo CBasePlayerItem::ItemInfoArray[MAX_WEAPONS];
AmmoInfo CBasePlayerItem::AmmoInfoArray[MAX_AMMO_SLOTS];

// Holds the last index handed out. It is raised before use, so the first ammunition gets 1, and 0
// can mean "not looked up yet" in AddToPlayer.
int giAmmoIndex = 0;
int g_sModelIndexFireball = 0;
int g_sModelIndexBubbles = 0;
int g_sModelIndexBloodSpray = 0;
int g_sModelIndexBloodDrop = 0;
int g_sModelIndexWExplosion = 0;
int g_sModelIndexSmoke = 0;
short g_sModelIndexLaser = 0;
int g_sModelIndexLaserDot = 0;
const char *g_pModelNameLaser = "sprites/laserbeam.spr";

TYPEDESCRIPTION CBasePlayerItem::m_SaveData[] = {
    DEFINE_FIELD(CBasePlayerItem, m_pPlayer, ftClassPointer),
    DEFINE_FIELD(CBasePlayerItem, m_pNext, ftClassPointer),
    DEFINE_FIELD(CBasePlayerItem, m_iId, ftInteger),
};

// The older revision's timers are absolute times: saved relative to the level
// time and shifted on restore like every other time.
constexpr FIELDTYPE kWeaponTimerField = kWeaponPrediction ? ftFloat : ftTime;
TYPEDESCRIPTION CBasePlayerWeapon::m_SaveData[] = {
    DEFINE_FIELD(CBasePlayerWeapon, m_flNextPrimaryAttack, kWeaponTimerField),
    DEFINE_FIELD(CBasePlayerWeapon, m_flNextSecondaryAttack, kWeaponTimerField),
    DEFINE_FIELD(CBasePlayerWeapon, m_flTimeWeaponIdle, kWeaponTimerField),
    DEFINE_FIELD(CBasePlayerWeapon, m_iPrimaryAmmoType, ftInteger),
    DEFINE_FIELD(CBasePlayerWeapon, m_iSecondaryAmmoType, ftInteger),
    DEFINE_FIELD(CBasePlayerWeapon, m_iClip, ftInteger),
    DEFINE_FIELD(CBasePlayerWeapon, m_iDefaultAmmo, ftInteger),
#ifdef VT_HOLLOWMERE
    DEFINE_FIELD(CBasePlayerWeapon, m_sMaster, ftString),
#endif
};

namespace {

// Everything the weapons share that is not a weapon of its own, in the order
// the registries depend on: ammunition indexes are handed out as the weapons
// register, so this order fixes every index.
const char *const kPrecachedItems[] = {"item_suit",     "item_healthkit", "item_battery",
                                       "item_antidote", "item_security",  "item_longjump"};
// True marks a weapon, which is also entered in the registry; false marks an entity that is only
// precached.
const PrecachedWeapon kPrecachedWeapons[] = {
    {"weapon_shotgun", true},    {"ammo_buckshot", false},   {"weapon_crowbar", true},
    {"weapon_9mmhandgun", true}, {"ammo_9mmclip", false},    {"weapon_9mmAR", true},
    {"ammo_9mmAR", false},       {"ammo_ARgrenades", false}, {"ammo_9mmbox", false},
    {"weapon_357", true},        {"ammo_357", false},        {"weapon_gauss", true},
    {"ammo_gaussclip", false},   {"weapon_rpg", true},       {"ammo_rpgclip", false},
    {"weapon_crossbow", true},   {"ammo_crossbow", false},   {"weapon_egon", true},
    {"weapon_tripmine", true},   {"weapon_satchel", true},   {"weapon_handgrenade", true},
    {"weapon_snark", true},      {"weapon_hornetgun", true},
};
const char *const kSharedModels[] = {"models/grenade.mdl", "sprites/explode1.spr"};
const char *const kSharedSounds[] = {"weapons/debris1.wav",      "weapons/debris2.wav",      "weapons/debris3.wav",
                                     "weapons/grenade_hit1.wav", "weapons/grenade_hit2.wav", "weapons/grenade_hit3.wav",
                                     "weapons/bullet_hit1.wav",  "weapons/bullet_hit2.wav"};

constexpr float kDeployAttackDelay = 0.5f;
constexpr float kDeployIdleDelay = 1.0f;
constexpr float kReloadIdleDelay = 3.0f;
constexpr float kEmptySwitchDelay = 0.3f;

}  // namespace

// --- registries -------------------------------------------------------------------

void AddAmmoNameToAmmoRegistry(const char *name) {
  for (const AmmoInfo &ammo : CBasePlayerItem::AmmoInfoArray)
    if (ammo.name && strcasecmp(ammo.name, name) == 0) return;
  if (++giAmmoIndex >= MAX_AMMO_SLOTS) giAmmoIndex = 0;
  // The table stores the pointer and not a copy, so the name must stay valid for as long as the
  // registry is used.
  CBasePlayerItem::AmmoInfoArray[giAmmoIndex] = {name, giAmmoIndex};
}

int GetAmmoIndex(const char *name) {
  // A weapon without a second ammunition passes null here and gets -1, which PlayerAmmo later
  // reads as no rounds.
  if (!name) return -1;
  for (int i = 1; i < MAX_AMMO_SLOTS; ++i) {
    const char *known = CBasePlayerItem::AmmoInfoArray[i].name;
    if (known && strcasecmp(name, known) == 0) return i;
  }
  return -1;
}

int MaxAmmoCarry(string_t name) {
  const char *text = STRING(name);
  // The first item in id order that names the ammunition sets the limit, so weapons that share a
  // type should agree on it. Unlike GetAmmoIndex, this comparison is case-sensitive.
  for (const ItemInfo &info : CBasePlayerItem::ItemInfoArray) {
    if (info.primaryAmmoName && std::strcmp(text, info.primaryAmmoName) == 0) return info.primaryAmmoMax;
    if (info.secondaryAmmoName && std::strcmp(text, info.secondaryAmmoName) == 0) return info.secondaryAmmoMax;
  }
  ALERT(at_console, "MaxAmmoCarry() doesn't recognize '%s'!\n", text);
  return -1;
}

void UTIL_PrecacheOtherWeapon(const char *className) {
  // GetItemInfo is a method of the weapon, so an entity has to exist to answer it. This one is
  // made only for that and is removed at the end.
  edict_t *e = g_engfuncs.create_named_entity(ALLOC_STRING(className));
  if (FNullEnt(e)) {
    ALERT(at_console, "NULL Ent in UTIL_PrecacheOtherWeapon\n");
    return;
  }
  if (auto *item = static_cast<CBasePlayerItem *>(ObjectOf(e))) {
    ItemInfo info{};
    item->Precache();
    if (item->GetItemInfo(&info)) {
      const GameLibraryData &library = g_LibraryData;
      for (int i = 0; i < library.item_info_count; ++i) {
        if (library.item_infos[i].id != info.id) continue;
        const char *className = info.className;
        // A library row replaces the whole record except the class name, which is put back from
        // the weapon. If several rows share the id, the last one wins.
        info = library.item_infos[i];
        info.className = className;
      }
      // The id indexes the registry: one outside it would write past its end.
      if (info.id < 0 || info.id >= MAX_WEAPONS) {
        ALERT(at_console, "%s has item id %d outside the registry\n", className, info.id);
      } else {
        CBasePlayerItem::ItemInfoArray[info.id] = info;
        // Null and empty names are skipped, so a weapon without ammunition takes up no index.
        if (info.primaryAmmoName && *info.primaryAmmoName) AddAmmoNameToAmmoRegistry(info.primaryAmmoName);
        if (info.secondaryAmmoName && *info.secondaryAmmoName) AddAmmoNameToAmmoRegistry(info.secondaryAmmoName);
      }
    }
  }
  g_engfuncs.remove_entity(e);
}

VT_REPLACEABLE void W_Precache() {
  PrecacheWeaponRegistry({kPrecachedWeapons, sizeof(kPrecachedWeapons) / sizeof(kPrecachedWeapons[0])});
}

void PrecacheWeaponRegistry(const WeaponPrecacheList &list) {
  // Both tables and the counter are reset together, so numbering starts at 1 again and the same
  // list gives the same indexes on every precache.
  std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
  std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
  giAmmoIndex = 0;

  const GameLibraryData &library = g_LibraryData;
  for (const char *item : kPrecachedItems) {
    UTIL_PrecacheOther(item);
    if (std::strcmp(item, "item_healthkit") == 0)
      for (int i = 0; i < library.armour_item_count; ++i) UTIL_PrecacheOther(library.armour_items[i]);
  }
  // A library with a registry of its own precaches its weapons in its order.
  const PrecachedWeapon *entries = library.precached_weapons ? library.precached_weapons : list.entries;
  const int count = library.precached_weapons ? library.precached_weapon_count : list.count;
  for (int i = 0; i < count; ++i) {
    if (entries[i].weapon)
      UTIL_PrecacheOtherWeapon(entries[i].className);
    else
      UTIL_PrecacheOther(entries[i].className);
  }
  // Game rules may not exist yet, hence the null check; outside deathmatch the box is not
  // precached here.
  if (g_pGameRules && g_pGameRules->IsDeathmatch()) UTIL_PrecacheOther("weaponbox");

  g_sModelIndexFireball = g_engfuncs.precache_model("sprites/zerogxplode.spr");
  g_sModelIndexWExplosion = g_engfuncs.precache_model("sprites/WXplo1.spr");
  g_sModelIndexSmoke = g_engfuncs.precache_model("sprites/steam1.spr");
  g_sModelIndexBubbles = g_engfuncs.precache_model("sprites/bubble.spr");
  g_sModelIndexBloodSpray = g_engfuncs.precache_model("sprites/bloodspray.spr");
  g_sModelIndexBloodDrop = g_engfuncs.precache_model("sprites/blood.spr");
  g_sModelIndexLaser = static_cast<short>(g_engfuncs.precache_model(g_pModelNameLaser));
  g_sModelIndexLaserDot = g_engfuncs.precache_model("sprites/laserdot.spr");

  for (const char *model : kSharedModels) g_engfuncs.precache_model(model);
  for (const char *sound : kSharedSounds) g_engfuncs.precache_sound(sound);
  for (int i = 0; i < library.weapon_impact_sound_count; ++i)
    g_engfuncs.precache_sound(library.weapon_impact_sounds[i]);
  g_engfuncs.precache_sound("items/weapondrop1.wav");
  for (int i = 0; i < library.weapon_model_count; ++i) g_engfuncs.precache_model(library.weapon_models[i]);
}

bool WeaponsInMultiplayer() { return IsMultiplayerGame(); }

// --- save tables of the weapons whose records live with the bases ------------------

TYPEDESCRIPTION CShotgun::m_SaveData[] = {
    DEFINE_FIELD(CShotgun, m_flNextReload, ftTime),
    DEFINE_FIELD(CShotgun, m_fInSpecialReload, ftInteger),
    DEFINE_FIELD(CShotgun, m_flPumpTime, ftTime),
};
IMPLEMENT_SAVERESTORE(CShotgun, CBasePlayerWeapon)

TYPEDESCRIPTION CRpg::m_SaveData[] = {
    DEFINE_FIELD(CRpg, m_fSpotActive, ftInteger),
    DEFINE_FIELD(CRpg, m_cActiveRockets, ftInteger),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CRpg, m_pLaserSpot, ftHandle),  // its spot is saved too
#endif
};
IMPLEMENT_SAVERESTORE(CRpg, CBasePlayerWeapon)

TYPEDESCRIPTION CRpgRocket::m_SaveData[] = {
    DEFINE_FIELD(CRpgRocket, m_flIgniteTime, ftTime),
    DEFINE_FIELD(CRpgRocket, m_hLauncher, ftHandle),
};
IMPLEMENT_SAVERESTORE(CRpgRocket, CGrenade)

edict_t *LiveOwner(entvars_t *pev, const EHANDLE &launcher) {
  // A raw owner edict can be freed and reused by another entity, while the handle notices that its
  // entity has gone. An owner that no longer matches the launcher is therefore dropped, and
  // callers get either the launcher or null.
  if (pev->owner && pev->owner != launcher.Get()) pev->owner = nullptr;
  return pev->owner;
}

// --- the item base ----------------------------------------------------------------

int CBasePlayerItem::Save(CSave &save) {
  if (!CBaseAnimating::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), "CBasePlayerItem", this, m_SaveData, ARRAYSIZE(m_SaveData));
}

// The id indexes the item registry and the player's weapon bits: one that a
// save holds outside them (damaged, or written by another library) becomes
// the id the weapon's class gives itself.
int CBasePlayerItem::Restore(CRestore &restore) {
  if (!CBaseAnimating::Restore(restore)) return 0;
  const int result = restore.ReadFields("CBasePlayerItem", this, m_SaveData, ARRAYSIZE(m_SaveData));
  if (m_iId < 0 || m_iId >= MAX_WEAPONS) {
    ItemInfo info{};
    // If the class gives no usable id either, 0 is used, so the id is in range after every
    // successful base restore.
    m_iId = GetItemInfo(&info) && info.id >= 0 && info.id < MAX_WEAPONS ? info.id : 0;
  }
  return result;
}

int CBasePlayerItem::AddToPlayer(CBasePlayer *player) {
  m_pPlayer = player;
  return 1;
}

void CBasePlayerItem::Holster(int skiplocal) {
  m_pPlayer->pev->viewmodel = 0;
  m_pPlayer->pev->weaponmodel = 0;
}

// --- the weapon base --------------------------------------------------------------

int CBasePlayerWeapon::Save(CSave &save) {
  if (!CBasePlayerItem::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), "CBasePlayerWeapon", this, m_SaveData, ARRAYSIZE(m_SaveData));
}

// The ammunition types index the player's stock: one that a save holds
// outside it becomes the type the registry gives the weapon's ammunition.
int CBasePlayerWeapon::Restore(CRestore &restore) {
  if (!CBasePlayerItem::Restore(restore)) return 0;
  const int result = restore.ReadFields("CBasePlayerWeapon", this, m_SaveData, ARRAYSIZE(m_SaveData));
  // -1 is accepted because GetAmmoIndex uses it for "no such ammunition". This check needs the
  // registry to be filled already.
  if (m_iPrimaryAmmoType < -1 || m_iPrimaryAmmoType >= MAX_AMMO_SLOTS) m_iPrimaryAmmoType = GetAmmoIndex(pszAmmo1());
  if (m_iSecondaryAmmoType < -1 || m_iSecondaryAmmoType >= MAX_AMMO_SLOTS)
    m_iSecondaryAmmoType = GetAmmoIndex(pszAmmo2());
  return result;
}

#ifdef VT_HOLLOWMERE
void CBasePlayerItem::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "master")) {
    m_sMaster = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  CBaseAnimating::KeyValue(kvd);
}

bool CBasePlayerItem::MasterAllows() { return UTIL_IsMasterTriggered(m_sMaster, m_pPlayer); }
#endif

int CBasePlayerWeapon::PlayerAmmo(int index) const {
  // An index outside the stock, including -1, counts as no rounds. The weapon must have an owner
  // when the index is valid.
  return index >= 0 && index < MAX_PLAYER_AMMO_SLOTS ? m_pPlayer->m_rgAmmo[index] : 0;
}

void CBasePlayerWeapon::PlayClipSound() {
  EMIT_SOUND_DYN(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
}

int CBasePlayerWeapon::AddToPlayer(CBasePlayer *player) {
#ifdef VT_HOLLOWMERE
  if (!MasterAllows()) return 0;  // locked: nothing changes
#endif
  m_pPlayer = player;
  player->pev->weapons |= WeaponBit();
  // A primary type of 0 means the types were never looked up. Once set they are kept, so a
  // restored or re-added weapon does not search again.
  if (!m_iPrimaryAmmoType) {
    m_iPrimaryAmmoType = player->GetAmmoIndex(pszAmmo1());
    m_iSecondaryAmmoType = player->GetAmmoIndex(pszAmmo2());
  }
  return AddWeapon();
}

int CBasePlayerWeapon::AddDuplicate(CBasePlayerItem *original) {
#ifdef VT_HOLLOWMERE
  if (!MasterAllows()) return 0;
#endif
  auto *weapon = static_cast<CBasePlayerWeapon *>(original);
  // This object is the one just found, and `original` is the one already carried, which receives
  // the rounds. An unused weapon gives its default ammunition; one whose default is spent gives
  // what is in its clip.
  return m_iDefaultAmmo ? ExtractAmmo(weapon) : ExtractClipAmmo(weapon);
}

int CBasePlayerWeapon::ExtractAmmo(CBasePlayerWeapon *weapon) {
  int result = 0;
  if (pszAmmo1()) {
    result = weapon->AddPrimaryAmmo(m_iDefaultAmmo, pszAmmo1(), iMaxClip(), iMaxAmmo1());
    // The default goes to zero even if the player had no room, so it can be offered only once.
    m_iDefaultAmmo = 0;
  }
  if (pszAmmo2()) {
    // With a count of 0 no rounds are given; the call only obtains the index of the second
    // ammunition type, which the carried weapon then stores.
    const int index = weapon->m_pPlayer->GiveAmmo(0, pszAmmo2(), iMaxAmmo2());
    if (index > 0) {
      weapon->m_iSecondaryAmmoType = index;
      weapon->PlayClipSound();
    }
    result |= index > 0;
  }
  return result;
}

int CBasePlayerWeapon::ExtractClipAmmo(CBasePlayerWeapon *weapon) {
  // WEAPON_NOCLIP is a marker and not a number of rounds, so a weapon without a clip offers 0.
  const int amount = m_iClip == WEAPON_NOCLIP ? 0 : m_iClip;
  return weapon->m_pPlayer->GiveAmmo(amount, pszAmmo1(), iMaxAmmo1());
}

int CBasePlayerWeapon::AddPrimaryAmmo(int count, const char *name, int clipSize, int maxCarry) {
  if (clipSize < 1) {
    m_iClip = WEAPON_NOCLIP;
  } else if (m_iClip == 0) {
    // Only an empty clip is filled directly. With a clip size of 17 and 30 rounds, 17 go into the
    // clip and 13 to the player's stock; if the clip already holds 5, all 30 go to the stock.
    const int taken = count < clipSize ? count : clipSize;
    m_iClip += taken;
    count -= taken;
  }
  const int index = m_pPlayer->GiveAmmo(count, name, maxCarry);
  if (index > 0) {
    m_iPrimaryAmmoType = index;
    // The sound is limited to a weapon that is already in the inventory, so one still being added
    // stays silent here.
    if (m_pPlayer->HasPlayerItem(this)) PlayClipSound();
  }
  return index > 0;
}

int CBasePlayerWeapon::AddSecondaryAmmo(int count, const char *name, int maxCarry) {
  const int index = m_pPlayer->GiveAmmo(count, name, maxCarry);
  if (index > 0) {
    m_iSecondaryAmmoType = index;
    PlayClipSound();
  }
  return index > 0;
}

int CBasePlayerWeapon::CanDeploy() {
  // A weapon that names no ammunition can always be drawn; others need rounds in either stock or
  // in the clip.
  if (!pszAmmo1()) return 1;
  if (PlayerAmmo(m_iPrimaryAmmoType)) return 1;
  if (pszAmmo2() && PlayerAmmo(m_iSecondaryAmmoType)) return 1;
  return m_iClip > 0;
}

int CBasePlayerWeapon::IsUseable() {
  if (m_iClip > 0) return 1;
  // A maximum of -1 means the weapon does not depend on carried rounds, so it never counts as used
  // up.
  if (iMaxAmmo1() == -1) return 1;
  if (PlayerAmmo(PrimaryAmmoIndex()) > 0) return 1;
  if (pszAmmo2() && (iMaxAmmo2() == -1 || PlayerAmmo(SecondaryAmmoIndex()) > 0)) return 1;
  return 0;
}

int CBasePlayerWeapon::DefaultDeploy(const char *viewModel, const char *weaponModel, int anim,
                                     const char *animExtension, int skiplocal, int body) {
  // This test comes before any change, so a refused deploy leaves the player's models, animation
  // and timers as they were.
  if (!CanDeploy()) return 0;
  m_pPlayer->TabulatePredictedAmmo();
  m_pPlayer->pev->viewmodel = MAKE_STRING(viewModel);
  m_pPlayer->pev->weaponmodel = MAKE_STRING(weaponModel);
  std::snprintf(m_pPlayer->m_szWeaponAnimSuffix, sizeof(m_pPlayer->m_szWeaponAnimSuffix), "%s", animExtension);
  SendWeaponAnim(anim, skiplocal, body);
  // The owner cannot attack for half a second, and the idle animation waits a full second so that
  // it does not cut off the draw animation.
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kDeployAttackDelay;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kDeployIdleDelay;
#ifndef VT_OLDER_BASE
  // Zero makes GetNextAttackDelay start afresh; otherwise the time spent holstered would look like
  // a late shot.
  m_flLastShotTime = 0;
#endif
  return 1;
}

int CBasePlayerWeapon::DefaultReload(int clipSize, int anim, float delay, int body) {
  const int carried = PlayerAmmo(m_iPrimaryAmmoType);
  if (carried <= 0) return 0;
  const int room = clipSize - m_iClip;
  // The amount is used here only to refuse a reload that would add nothing, as with a full clip.
  // No rounds move until FinishWeaponReload works it out again after the delay.
  const int j = room < carried ? room : carried;
  if (j == 0) return 0;
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + delay;
  SendWeaponAnim(anim, UseDecrement() ? 1 : 0, 0);
  m_fReloading = 1;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kReloadIdleDelay;
  return 1;
}

void CBasePlayerWeapon::Holster(int skiplocal) {
  // Clearing the flag cancels a reload in progress. Since the rounds move only at its end, the
  // clip and the stock keep their counts.
  m_fReloading = 0;
  m_pPlayer->pev->viewmodel = 0;
  m_pPlayer->pev->weaponmodel = 0;
}

int CBasePlayerWeapon::PlayEmptySound() {
  // The click plays once and then stays silent until the flag is set again, so a held trigger does
  // not repeat it every frame. The result is 0 in both cases.
  if (m_fEmptySoundReady) {
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/357_cock1.wav", 0.8f, ATTN_NORM, 0,
                          PITCH_NORM);
    m_fEmptySoundReady = 0;
  }
  return 0;
}

void CBasePlayerWeapon::SendWeaponAnim(int anim, int skiplocal, int body) {
  m_pPlayer->pev->weapon_anim = anim;
  // A client that predicts its own weapons plays the animation itself, so the message can be left
  // out for it. weapon_anim is set first and is correct either way.
  if (UseDecrement() && !pev->old_buttons && g_engfuncs.can_skip_player(m_pPlayer->edict())) return;
  g_engfuncs.message_begin(MSG_ONE, SVC_WEAPONANIM, nullptr, m_pPlayer->edict());
  g_engfuncs.write_byte(anim);
  g_engfuncs.write_byte(pev->body);
  g_engfuncs.message_end();
}

int CBasePlayerWeapon::UpdateClientData(CBasePlayer *player) {
  int state = 0;
  // The state is 0 for a weapon that is not in hand, 1 for the active one, and WEAPON_IS_ONTARGET
  // when autoaim has a target.
  if (player->m_pActiveItem == this) state = player->m_fAutoAimOnTarget ? WEAPON_IS_ONTARGET : 1;

  // True both for the weapon that has just become active and for the one that has just stopped
  // being active, so the client hears about both.
  const bool activeChanged = player->m_pActiveItem == this ? player->m_pActiveItemSent != this
                                                             : player->m_pActiveItemSent == this;
  // Nothing is sent unless something changed. The player's sent item and sent field of view are
  // not updated here, so every weapon in the same pass compares against the same old values.
  if (m_iClip != m_iSentClip || state != m_iSentState || player->m_iFOV != player->m_iFOVSent ||
      !player->m_fCurWeaponSent || activeChanged) {
    g_engfuncs.message_begin(MSG_ONE, gmsgCurWeapon, nullptr, player->edict());
    g_engfuncs.write_byte(state);
    g_engfuncs.write_byte(m_iId);
    g_engfuncs.write_byte(m_iClip);
    g_engfuncs.message_end();
    m_iSentClip = m_iClip;
    m_iSentState = state;
    player->m_fCurWeaponSent = 1;
  }
  // The call passes itself along the list, so calling the first item covers all those linked
  // behind it.
  if (m_pNext) m_pNext->UpdateClientData(player);
  return 1;
}

void CBasePlayerWeapon::RetireExhausted() {
  // The bit is cleared before the weapon is destroyed, because WeaponBit needs the object. The
  // owner may already be gone, hence the check.
  if (m_pPlayer) m_pPlayer->pev->weapons &= ~WeaponBit();
  DestroyExhausted();
}

VT_REPLACEABLE void CBasePlayerWeapon::DestroyExhausted() { DestroyItem(); }

void CBasePlayerWeapon::RetireWeapon() {
  m_pPlayer->pev->viewmodel = 0;
  m_pPlayer->pev->weaponmodel = 0;
  // When the rules find another weapon, they handle the switch. Only if none is found and this one
  // is still in hand does the player end up with no active item.
  if (!g_pGameRules->GetNextBestWeapon(m_pPlayer, this) && m_pPlayer->m_pActiveItem == this) {
    m_pPlayer->ResetAutoaim();
    // Holster has to run while the active item pointer is still set, since it is called through
    // it.
    m_pPlayer->m_pActiveItem->Holster(0);
    m_pPlayer->m_pLastItem = nullptr;
    m_pPlayer->m_pActiveItem = nullptr;
  }
}

float CBasePlayerWeapon::GetNextAttackDelay(float delay) {
#ifdef VT_OLDER_BASE
  return UTIL_WeaponTimeBase() + delay;
#else
  const float t = gpGlobals->time;
  // A zero shot time or a next attack of -1 starts a new series: the elapsed time becomes 0, there
  // is no overshoot, and the full delay is returned.
  if (m_flLastShotTime == 0 || m_flNextPrimaryAttack == -1) {
    m_flLastShotTime = t;
    m_flLastDelay = delay;
  }
  const float since = t - m_flLastShotTime;
  // Frames rarely fall exactly on the due time, so lateness is taken off the next delay. With a
  // delay of 0.1, a shot 0.13 after the last is 0.03 late and the next is due in 0.07. If that one
  // comes after 0.09, it is 0.02 late and the following is due in 0.08, which puts it back at 0.3
  // from the start.
  const float overshoot = since > 0 ? since - m_flLastDelay : 0;
  m_flLastShotTime = t;
  const float next = UTIL_WeaponTimeBase() + delay - overshoot;
  m_flLastDelay = next - UTIL_WeaponTimeBase();
  return next;
#endif
}

void CBasePlayerWeapon::PrintState() {
  ALERT(at_console, "primary:  %f\n", m_flNextPrimaryAttack);
  ALERT(at_console, "idle   :  %f\n", m_flTimeWeaponIdle);
  ALERT(at_console, "m_finre:  %i\n", m_fReloading);
  ALERT(at_console, "m_iclip:  %i\n", m_iClip);
}

// The end of a reload, once the owner's next attack is due: the clip is
// topped up from what is carried, and the rounds still in it stay.
VT_REPLACEABLE void FinishWeaponReload(CBasePlayerWeapon *weapon) {
  const int type = weapon->m_iPrimaryAmmoType;
  if (type < 0 || type >= MAX_PLAYER_AMMO_SLOTS) return;
  // This is a reference into the player's stock, so the subtraction below changes what the player
  // carries.
  int &carried = weapon->m_pPlayer->m_rgAmmo[type];
  const int room = weapon->iMaxClip() - weapon->m_iClip;
  // With a clip size of 17, 5 rounds in it and 8 carried, there is room for 12 but only 8 move:
  // the clip ends at 13 and the stock at 0. With 40 carried, 12 move, leaving 17 and 28.
  const int j = room < carried ? room : carried;
  weapon->m_iClip += j;
  carried -= j;
}

void CBasePlayerWeapon::ItemPostFrame() {
  entvars_t *owner = m_pPlayer->pev;
  const float now = Now();

  // A due reload is finished before the buttons are read, so an attack in this same frame already
  // finds the filled clip.
  if (m_fReloading && m_pPlayer->m_flNextAttack <= UTIL_WeaponTimeBase()) {
    FinishWeaponReload(this);
    m_pPlayer->TabulatePredictedAmmo();
    m_fReloading = 0;
  }

#ifndef VT_OLDER_BASE
  // Letting go of the trigger ends the series, so the pause is not counted as overshoot by
  // GetNextAttackDelay.
  if (!(owner->button & IN_ATTACK)) m_flLastShotTime = 0;
#endif

  // Only one branch runs per frame, and secondary fire wins when both buttons are held and both
  // attacks are due.
  if ((owner->button & IN_ATTACK2) && CanAttack(m_flNextSecondaryAttack, gpGlobals->time, UseDecrement())) {
    if (pszAmmo2() && !PlayerAmmo(SecondaryAmmoIndex())) m_fEmptyFire = 1;
    m_pPlayer->TabulatePredictedAmmo();
    SecondaryAttack();
    owner->button &= ~IN_ATTACK2;
  } else if ((owner->button & IN_ATTACK) && CanAttack(m_flNextPrimaryAttack, gpGlobals->time, UseDecrement())) {
    // This marks a shot without ammunition: an empty clip on a weapon that uses rounds, or no
    // stock for one without a clip. PrimaryAttack is still called and has to deal with it.
    if ((m_iClip == 0 && pszAmmo1()) || (iMaxClip() == -1 && !PlayerAmmo(PrimaryAmmoIndex()))) m_fEmptyFire = 1;
    m_pPlayer->TabulatePredictedAmmo();
    PrimaryAttack();
  } else if ((owner->button & IN_RELOAD) && iMaxClip() != WEAPON_NOCLIP && !m_fReloading) {
    // A reload already in progress is excluded, because starting it again would push back its end
    // for as long as the button is held.
    Reload();
  } else if (!(owner->button & (IN_ATTACK | IN_ATTACK2))) {
    m_fEmptyFire = 0;
    if (!IsUseable() && m_flNextPrimaryAttack < now) {
      if (!(iFlags() & ITEMFLAG_NO_EMPTY_SWITCH) && g_pGameRules->GetNextBestWeapon(m_pPlayer, this)) {
        // After a successful switch the method returns without idling, so the weapon just put away
        // does not start an animation. If there is nothing to switch to, control goes on to
        // WeaponIdle.
        m_flNextPrimaryAttack = now + kEmptySwitchDelay;
        return;
      }
    } else if (m_iClip == 0 && !(iFlags() & ITEMFLAG_NO_AUTO_RELOAD) && m_flNextPrimaryAttack < now) {
      // The weapon is still usable but its clip is empty and no attack button is held, so it
      // reloads by itself. Weapons flagged against this go on to idle instead.
      Reload();
      return;
    }
    WeaponIdle();
    return;
  }

  // Reached after an attack or a manual reload, and also while a trigger is held before its attack
  // is due. Here the weapon idles only if ShouldWeaponIdle asks for it.
  if (ShouldWeaponIdle()) WeaponIdle();
}
