// The busting game: one player at a time carries the energy beam weapon. He
// alone scores, and is worth two to whoever kills him; when nobody carries
// the weapon it goes to the lowest scorer.
#include <cstring>

#include "items.h"
#include "library_data.h"
#include "player.h"
#include "rule_sets.h"
#include "util.h"
#include "vehicle.h"
#include "weapons.h"

namespace {

// The egon, under the library's id for it.
int BusterWeapon() { return WeaponId(WEAPON_EGON); }
// Seconds between arming the check and acting on it, measured on the game clock.
constexpr float kEgonCheckInterval = 10;
float BusterArmor() { return DeathmatchSpawnLoadout().busterArmour; }
constexpr int kBusterAmmo = 100;
enum { kRenderFxGlowShell = 19 };
constexpr float kBusterGlowAmount = 25;
const Vector kBusterGlowColor(0, 75, 250);

// Matches by prefix, underscore included: "weapon_egon" and "ammo_357" pass, while "weaponbox"
// fails at its eighth character and so doesn't count as a weapon here.
bool IsWeaponOrAmmo(CBaseEntity *entity) {
  const char *name = STRING(entity->pev->classname);
  return std::strncmp(name, "weapon_", 7) == 0 || std::strncmp(name, "ammo_", 5) == 0;
}

// A box keeps one linked list per item slot, so every chain is walked to its end; empty slots are
// skipped by the null head.
bool HoldsBusterWeapon(const CWeaponBox *box) {
  for (CBasePlayerItem *list : box->m_rgpPlayerItems)
    for (CBasePlayerItem *item = list; item; item = item->m_pNext)
      if (item->m_iId == BusterWeapon()) return true;
  return false;
}

// The first player in slot order with the fewest frags; none without players.
CBasePlayer *LowestScorer() {
  // The comparison is strict, so a tie goes to the lower slot: frags of 3, 1, 1 choose slot 2.
  // Someone with 9999 frags or more is never chosen.
  float best = 9999;
  CBasePlayer *choice = nullptr;
  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (CBasePlayer *player = PlayerInSlot(i); player && player->pev->frags < best) {
      best = player->pev->frags;
      choice = player;
    }
  return choice;
}

}  // namespace

// Refuses only one pairing, a busting player with a weapon or ammunition; he may still take other
// items. Both pickup hooks below rely on this.
int BustingCanHaveItem(CBasePlayer *player, CBaseEntity *entity) {
  return IsPlayerBusting(player) && IsWeaponOrAmmo(entity) ? 0 : 1;
}

// Zero or less means the timer is unarmed; the first check then arms it.
CMultiplayBusters::CMultiplayBusters() { m_flEgonCheckTime = -1; }

void CMultiplayBusters::Think() {
  CheckForEgons();
  CVeltaneMultiplay::Think();
}

// Works in two steps across calls. Unarmed at time 50, it sets 60 and returns; the first call at
// 60 or later disarms it and looks for a carrier. The call after that arms it again.
void CMultiplayBusters::CheckForEgons() {
  if (m_flEgonCheckTime <= 0) {
    m_flEgonCheckTime = gpGlobals->time + kEgonCheckInterval;
    return;
  }
  if (gpGlobals->time < m_flEgonCheckTime) return;
  // Disarmed before the early returns below, so each outcome leads to a fresh wait.
  m_flEgonCheckTime = -1;

  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (IsPlayerBusting(UTIL_PlayerByIndex(i))) return;

  CBasePlayer *chosen = LowestScorer();
  if (!chosen) return;
  // Only the weapon is handed over here; health, armour, glow and ammunition are set in
  // PlayerGotWeapon.
  chosen->GiveNamedItem("weapon_egon");
  // No second energy beam weapon may lie in the world.
  for (CBaseEntity *box = UTIL_FindEntityByClassname(nullptr, "weaponbox"); box;
       box = UTIL_FindEntityByClassname(box, "weaponbox"))
    if (HoldsBusterWeapon(static_cast<CWeaponBox *>(box))) static_cast<CWeaponBox *>(box)->Kill();
}

// The attacker is tested first, so a buster earns 1 whoever he kills. Others get 2 for the buster
// and 0 for anyone else.
int CMultiplayBusters::IPointsForKill(CBasePlayer *attacker, CBasePlayer *killed) {
  if (IsPlayerBusting(attacker)) return 1;
  return IsPlayerBusting(killed) ? 2 : 0;
}

int CMultiplayBusters::WeaponShouldRespawn(CBasePlayerItem *weapon) {
  if (weapon->m_iId == BusterWeapon()) return GR_WEAPON_RESPAWN_NO;
  return CVeltaneMultiplay::WeaponShouldRespawn(weapon);
}

int CMultiplayBusters::CanHaveItem(CBasePlayer *player, CItem *item) {
  return BustingCanHaveItem(player, item);
}

int CMultiplayBusters::CanHavePlayerItem(CBasePlayer *player, CBasePlayerItem *weapon) {
  if (!BustingCanHaveItem(player, weapon)) return 0;
  return CVeltaneMultiplay::CanHavePlayerItem(player, weapon);
}

void CMultiplayBusters::PlayerGotWeapon(CBasePlayer *player, CBasePlayerItem *weapon) {
  if (weapon->m_iId != BusterWeapon()) return;
  // Stripping comes before the armour and ammunition are written, so it cannot clear what is
  // granted below.
  player->RemoveAllItems(0);
  UTIL_ClientPrintAll(HUD_PRINTCENTER, "Long live the new Buster!");
  UTIL_ClientPrintAll(HUD_PRINTTALK, UTIL_VarArgs("%s is busting!\n", STRING(player->pev->netname)));
  // Forced, so the buster's model is set whatever IsPlayerBusting answers at this moment.
  SetPlayerModel(player, 1);

  entvars_t *pev = player->pev;
  pev->health = pev->max_health;
  pev->armorvalue = BusterArmor();
  pev->renderfx = kRenderFxGlowShell;
  pev->renderamt = kBusterGlowAmount;
  pev->rendercolor = kBusterGlowColor;

#ifndef VT_OLDER_BASE  // the older revision keeps no entity counter
  player->ammo_uranium = kBusterAmmo;
#endif
  const int ammo = weapon->PrimaryAmmoIndex();
  // The index is checked at both ends because it goes straight into the player's ammunition array.
  if (ammo >= 0 && ammo < MAX_PLAYER_AMMO_SLOTS) player->m_rgAmmo[ammo] = kBusterAmmo;
}

void CMultiplayBusters::PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) {
  if (IsPlayerBusting(victim)) {
    UTIL_ClientPrintAll(HUD_PRINTCENTER, "The Buster is dead!!");
    // Restarts the full wait, which leaves others time to claim the weapon before CheckForEgons
    // hands it out.
    m_flEgonCheckTime = -1;
    // Without a killer the world entity stands in; it is no player, so no name is announced.
    CBaseEntity *killing = CBaseEntity::Instance(killer ? ENT(killer) : INDEXENT(0));
    if (killing && killing->Classify() == VehicleClass()) {
      if (CBasePlayer *driver = VehicleDriver(killing)) {
        // The driver replaces his vehicle in killer too, so the base class call at the end also
        // receives him. An undriven vehicle stays the killer.
        killer = driver->pev;
        killing = driver;
      }
    }
    if (killing && killing->Classify() == CLASS_PLAYER && killing->IsPlayer())
      UTIL_ClientPrintAll(HUD_PRINTTALK, UTIL_VarArgs("%s has killed the Buster!", STRING(killing->pev->netname)));
    victim->pev->renderfx = 0;
    victim->pev->rendercolor = Vector(0, 0, 0);
  }
  CVeltaneMultiplay::PlayerKilled(victim, killer, inflictor);
}

// Only deaths the buster takes part in are announced.
void CMultiplayBusters::DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) {
  CBaseEntity *killing = killer ? CBaseEntity::Instance(ENT(killer)) : nullptr;
  if (IsPlayerBusting(victim) || IsPlayerBusting(killing)) CVeltaneMultiplay::DeathNotice(victim, killer, inflictor);
}

void CMultiplayBusters::PlayerSpawn(CBasePlayer *player) {
  CVeltaneMultiplay::PlayerSpawn(player);
  SetPlayerModel(player, 0);
}

void CMultiplayBusters::ClientUserInfoChanged(CBasePlayer *player, char *infobuffer) {
  // Written before the base class sees the buffer, so a model the player picked himself is
  // overridden first.
  g_engfuncs.set_client_key_value(player->entindex(), infobuffer, "model",
                                  IsPlayerBusting(player) ? "ivan" : "skeleton");
  CVeltaneMultiplay::ClientUserInfoChanged(player, infobuffer);
}

// A nonzero forceBuster settles the choice without asking IsPlayerBusting; with 0 the player's
// present state decides.
void CMultiplayBusters::SetPlayerModel(CBasePlayer *player, int forceBuster) {
  const char *model = forceBuster || IsPlayerBusting(player) ? "ivan" : "skeleton";
  g_engfuncs.set_client_key_value(player->entindex(), g_engfuncs.info_key_buffer(player->edict()), "model", model);
}
