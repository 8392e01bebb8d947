// Gnawfield's own weapons as the library's registry describes them, their
// saved state, and their ammunition on the ground.
#include "gnaw_weapons.h"

#include "glock.h"
#include "player.h"
#include "util.h"

// Ties map entity names to weapon and ammunition classes and describes the weapons by constant
// rows. The CBrennWeapon methods ask the virtual Row() for the concrete class's row, so spawning,
// registering and drawing share one body and differ by data. Spawn sets the class name and id that
// GetItemInfo and AddToPlayer later read. Save tables list the fields kept in a saved game, and
// the ammunition classes supply their model and counts through Pickup().
LINK_ENTITY_TO_CLASS(weapon_gf_ap9, CWeaponBrennAP9)
LINK_ENTITY_TO_CLASS(weapon_gf_taurus, CWeaponBrennTaurus)
LINK_ENTITY_TO_CLASS(weapon_gf_chaingun, CWeaponBrennChaingun)
// Gnawfield has no hornet gun: a map's hornet gun is the chaingun.
LINK_ENTITY_TO_CLASS(weapon_hornetgun, CWeaponBrennChaingun)
LINK_ENTITY_TO_CLASS(weapon_gf_sniper, CWeaponBrennSniper)
LINK_ENTITY_TO_CLASS(weapon_brenn1, CWeaponBrennBSTSniper)
LINK_ENTITY_TO_CLASS(weapon_gf_medkit, CWeaponBrennMedkit)
LINK_ENTITY_TO_CLASS(weapon_gf_shovel, CWeaponBrennShovel)
LINK_ENTITY_TO_CLASS(weapon_gf_spanner, CWeaponBrennSpanner)
LINK_ENTITY_TO_CLASS(ammo_gf_ap9, CAP9Ammo)
LINK_ENTITY_TO_CLASS(ammo_gf_taurus, CTaurusAmmo)
LINK_ENTITY_TO_CLASS(ammo_gf_sniper, CSniperAmmo)
LINK_ENTITY_TO_CLASS(ammo_brenn1, CSniperAmmo)

namespace {

// The rows of Gnawfield's own weapons in its registry.
const BrennWeaponRow kAP9 = {"weapon_gf_ap9", 17, 1, 2, "ap9", 200, 40, 0, 15, 80, 2,
                             "models/v_ap9.mdl", "models/w_ap9.mdl", "models/p_ap9.mdl", 2, "onehanded"};
// Values match BrennWeaponRow by position, so a field inserted there must be inserted at the same
// place in every row. Here id 21 has slot 1, position 3, a carry limit of 80, a clip of 10 and 20
// default rounds.
const BrennWeaponRow kTaurus = {"weapon_gf_taurus", 21, 1, 3, "taurus", 80, 10, 0, 15, 20, 2,
                                "models/v_taurus.mdl", "models/w_taurus.mdl", "models/p_taurus.mdl", 10, "onehanded"};
// Ammunition is pooled by name, so these rounds are shared with any other weapon that names "9mm".
const BrennWeaponRow kChaingun = {"weapon_gf_chaingun", 22, 3, 4, "9mm", 250, 100, 0, 15, 100, 4,
                                  "models/v_bsac.mdl", "models/w_bsac.mdl", "models/p_bsac.mdl", 5, "egon"};
const BrennWeaponRow kSniper = {"weapon_gf_sniper", 19, 2, 3, "bullets", 50, 5, 0, 15, 5, 3,
                                "models/v_hkg36.mdl", "models/w_hkg36.mdl", "models/p_hkg36.mdl", 2, "bow"};
// Names the same "bullets" pool as kSniper, so both rifles draw on one supply; keep their limits
// of 50 equal.
const BrennWeaponRow kBSTSniper = {"weapon_brenn1", 20, 2, 4, "bullets", 50, 5, 0, 15, 5, 3,
                                   "models/v_bst_sniper.mdl", "models/w_isotopebox.mdl", "models/p_sniper.mdl", 7, "bow"};
// With no clip, doses are counted in the carried ammunition alone: 8 come with the kit and 12 is
// the limit.
const BrennWeaponRow kMedkit = {"weapon_gf_medkit", 23, 4, 4, "health", 12, WEAPON_NOCLIP, 24, 15, 8, 5,
                                "models/v_bst_medkit.mdl", "models/w_bst_medkit.mdl", "models/p_bst_medkit.mdl", 5, "trip"};
// The null ammunition name makes Spawn set WEAPON_NOCLIP instead of default ammunition, and flags
// of -1 make GetItemInfo keep the caller's flags.
const BrennWeaponRow kShovel = {"weapon_gf_shovel", 18, 0, 1, nullptr, -1, WEAPON_NOCLIP, -1, 0, 0, 1,
                                "models/v_shovel.mdl", "models/w_shovel.mdl", "models/p_shovel.mdl", 1, "crowbar"};
const BrennWeaponRow kSpanner = {"weapon_gf_spanner", 16, 0, 2, nullptr, -1, WEAPON_NOCLIP, -1, 0, 0, 1,
                                 "models/v_bst_spanner.mdl", "models/backpack.mdl", "models/p_spanner.mdl", 4, "crowbar"};

}  // namespace

// --- the weapons' common base -----------------------------------------------------

void CBrennWeapon::Spawn() {
  const BrennWeaponRow &row = Row();
  // An entity placed under another name takes the row's name here: weapon_hornetgun becomes
  // weapon_gf_chaingun, which GetItemInfo then reports.
  pev->classname = MAKE_STRING(row.className);
  Precache();
  m_iId = row.id;
  // The engine needs a model precached before it is set, so Precache has to run first.
  g_engfuncs.set_model(edict(), row.worldModel);
  if (row.ammo)
    m_iDefaultAmmo = row.defaultAmmo;
  else
    m_iClip = WEAPON_NOCLIP;
  FallInit();
}

void CBrennWeapon::Precache() {
  const BrennWeaponRow &row = Row();
  g_engfuncs.precache_model(row.viewModel);
  g_engfuncs.precache_model(row.worldModel);
  g_engfuncs.precache_model(row.playerModel);
  g_engfuncs.precache_sound("items/9mmclip1.wav");
}

int CBrennWeapon::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CBrennWeapon::GetItemInfo(ItemInfo *info) {
  const BrennWeaponRow &row = Row();
  info->className = STRING(pev->classname);
  info->primaryAmmoName = row.ammo;
  info->primaryAmmoMax = row.maxCarry;
  info->secondaryAmmoName = nullptr;
  info->secondaryAmmoMax = -1;
  info->clipSize = row.clip;
  info->slot = row.slot;
  info->position = row.position;
  if (row.flags >= 0) info->flags = row.flags;
  info->id = row.id;
  info->weight = row.weight;
  return 1;
}

int CBrennWeapon::Deploy() {
  const BrennWeaponRow &row = Row();
  return DefaultDeploy(row.viewModel, row.playerModel, row.deployAnim, row.animExtension, 0, 0);
}

// --- each weapon's row and saved state -------------------------------------------

const BrennWeaponRow &CWeaponBrennAP9::Row() const { return kAP9; }
const BrennWeaponRow &CWeaponBrennTaurus::Row() const { return kTaurus; }
const BrennWeaponRow &CWeaponBrennChaingun::Row() const { return kChaingun; }
const BrennWeaponRow &CWeaponBrennSniper::Row() const { return kSniper; }
const BrennWeaponRow &CWeaponBrennBSTSniper::Row() const { return kBSTSniper; }
const BrennWeaponRow &CWeaponBrennMedkit::Row() const { return kMedkit; }
const BrennWeaponRow &CWeaponBrennShovel::Row() const { return kShovel; }
const BrennWeaponRow &CWeaponBrennSpanner::Row() const { return kSpanner; }

void CWeaponBrennChaingun::Spawn() {
  CBrennWeapon::Spawn();
  m_fInAttack = 0;
  m_fInSpecialReload = 0;
}

// A burst saved midway keeps its count; the shell and event fields are not in the record.
TYPEDESCRIPTION CWeaponBrennAP9::m_SaveData[] = {DEFINE_FIELD(CWeaponBrennAP9, m_iBurstShots, ftInteger)};
TYPEDESCRIPTION CWeaponBrennSniper::m_SaveData[] = {DEFINE_FIELD(CWeaponBrennSniper, m_fInZoom, ftInteger)};
TYPEDESCRIPTION CWeaponBrennBSTSniper::m_SaveData[] = {DEFINE_FIELD(CWeaponBrennBSTSniper, m_fInZoom, ftInteger)};
TYPEDESCRIPTION CWeaponBrennChaingun::m_SaveData[] = {DEFINE_FIELD(CWeaponBrennChaingun, m_fInAttack, ftInteger)};
TYPEDESCRIPTION CWeaponBrennMedkit::m_SaveData[] = {DEFINE_FIELD(CWeaponBrennMedkit, m_fInAttack, ftInteger)};
// Each record follows the weapon base's: CBrennWeapon adds none of its own.
IMPLEMENT_SAVERESTORE(CWeaponBrennAP9, CBasePlayerWeapon)
IMPLEMENT_SAVERESTORE(CWeaponBrennSniper, CBasePlayerWeapon)
IMPLEMENT_SAVERESTORE(CWeaponBrennBSTSniper, CBasePlayerWeapon)
IMPLEMENT_SAVERESTORE(CWeaponBrennChaingun, CBasePlayerWeapon)
IMPLEMENT_SAVERESTORE(CWeaponBrennMedkit, CBasePlayerWeapon)

// The revolver's reload sound time, saved under the older revision's name.
TYPEDESCRIPTION CPython::m_SaveData[] = {
    {ftTime, "m_flSoundDelay", static_cast<int>(offsetof(CPython, m_flReloadSoundTime)), 1, 0},
};
// DEFINE_FIELD would take the saved name from the member, so the entry above is spelled out.
// Restoring matches fields by name, and changing that string would lose the value from existing
// saves.
IMPLEMENT_SAVERESTORE(CPython, CBasePlayerWeapon)

// --- ammunition -------------------------------------------------------------------

const AmmoPickup &CAP9Ammo::Pickup() const {
  // The 40 and 200 repeat the clip and carry limit of kAP9, so change them together. Being static,
  // the object stays valid behind the returned reference.
  static const AmmoPickup kClip = {"models/w_ap9clip.mdl", "ap9", 40, 40, 200};
  return kClip;
}
const AmmoPickup &CTaurusAmmo::Pickup() const {
  static const AmmoPickup kClip = {"models/w_taurusclip.mdl", "taurus", 10, 10, 80};
  return kClip;
}
const AmmoPickup &CSniperAmmo::Pickup() const {
  // Agrees with the clip of 5 and limit of 50 in both rifle rows.
  static const AmmoPickup kRounds = {"models/w_antidote.mdl", "bullets", 5, 5, 50};
  return kRounds;
}
void CSniperAmmo::Spawn() {
  // Set before the base spawn, so an ammo_brenn1 already bears the common name when that runs.
  pev->classname = MAKE_STRING("ammo_gf_sniper");
  CArsenalAmmo::Spawn();
}
