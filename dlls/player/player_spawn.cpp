// Where a player enters the level: spawn spot choice, with the telefrag of
// whoever stands on the last resort.
#include "gamerules.h"
#include "player.h"
#include "profile_hooks.h"
#include "util.h"
#include "world.h"

namespace {

// Picks a spawn spot by game mode and sets the player down on it. GetPlayerSpawnSpot asks
// EntSelectSpawnPoint, which has ChooseSpot search and then records the result in g_pLastSpawn.
// The next search in cooperative play or deathmatch carries on from that spot, which spreads
// players over the level. Deathmatch prefers a free spot and clears an occupied one by force only
// when a full round finds none.
constexpr float kSpotClearance = 128;
constexpr float kTelefragDamage = 300;
// A deathmatch walk that already has a last spot steps this far at most.
constexpr int kDeathmatchWalk = 10;

bool Usable(CBaseEntity *spot) { return spot && !FNullEnt(spot->edict()); }

CBaseEntity *NextSpot(CBaseEntity *after, const char *classname) {
  return UTIL_FindEntityByClassname(after, classname);
}

int CountSpots(const char *classname) {
  int count = 0;
  for (CBaseEntity *spot = NextSpot(nullptr, classname); spot; spot = NextSpot(spot, classname)) ++count;
  return count;
}

// Walks a random number of spots, then makes one full round from there for a valid one. The
// starting point goes out through first_out, so that the caller has a spot to fall back on.
CBaseEntity *DeathmatchSpot(CBaseEntity *player, CBaseEntity *last, CBaseEntity **first_out) {
  const char *kClass = "info_player_deathmatch";
  // After an earlier spawn the walk is 1 to 9 steps. Without one it depends on the level: 6 spots
  // give 1 to 5 steps.
  const int count = last ? kDeathmatchWalk : CountSpots(kClass);
  // With one spot or none there is nothing to choose among.
  const int steps = count > 1 ? RANDOM_LONG(1, count - 1) : 0;
  CBaseEntity *spot = last;
  for (int i = 0; i < steps; ++i) spot = NextSpot(spot, kClass);
  // Stepping past the last spot yields null, and searching from null starts again at the first, so
  // one more step wraps round.
  if (!Usable(spot)) spot = NextSpot(spot, kClass);

  CBaseEntity *first = spot;
  *first_out = first;
  // The round passes through null at the end of the list, hence the test of spot inside. With no
  // spots at all, first is null too and the loop ends after one pass.
  do {
    // A spot lying exactly on the world origin is passed over.
    if (spot && IsSpawnPointValid(player, spot) && spot->pev->origin != Vector(0, 0, 0)) return spot;
    spot = NextSpot(spot, kClass);
  } while (spot != first);
  return nullptr;
}

void Telefrag(CBaseEntity *player, CBaseEntity *spot) {
  entvars_t *world = VARS(INDEXENT(0));
  // Uses the same radius as IsSpawnPointValid, so whoever made the spot invalid is also within
  // reach here.
  for (CBaseEntity *other = UTIL_FindEntityInSphere(nullptr, spot->pev->origin, kSpotClearance); other;
       other = UTIL_FindEntityInSphere(other, spot->pev->origin, kSpotClearance))
    if (other->IsPlayer() && other->edict() != player->edict()) other->TakeDamage(world, world, kTelefragDamage, 0);
}

CBaseEntity *LevelStartSpot() {
  // A start spot named in the globals takes precedence; if no entity bears that name the result is
  // null, without a try at info_player_start.
  if (!FStringNull(gpGlobals->start_spot) && *STRING(gpGlobals->start_spot))
    return UTIL_FindEntityByTargetname(nullptr, STRING(gpGlobals->start_spot));
  return NextSpot(nullptr, "info_player_start");
}

CBaseEntity *ChooseSpot(CBaseEntity *player) {
  CBaseEntity *last = g_pLastSpawn ? CBaseEntity::Instance(g_pLastSpawn) : nullptr;
  if (g_pGameRules && g_pGameRules->IsCoOp()) {
    // The search runs forward from the last spot and does not wrap. At the end of both lists
    // control drops to LevelStartSpot.
    if (CBaseEntity *spot = NextSpot(last, "info_player_coop"); Usable(spot)) return spot;
    if (CBaseEntity *spot = NextSpot(last, "info_player_start"); Usable(spot)) return spot;
  } else if (g_pGameRules && g_pGameRules->IsDeathmatch()) {
    CBaseEntity *first = nullptr;
    if (CBaseEntity *spot = DeathmatchSpot(player, last, &first)) return spot;
    // Reached when every spot was refused; first is null if the level has no deathmatch spots.
    if (Usable(first)) {
      Telefrag(player, first);
      return first;
    }
  }
  return LevelStartSpot();
}

}  // namespace

// The spot must be triggered for this player and have no other player within 128 units.
int IsSpawnPointValid(CBaseEntity *player, CBaseEntity *spot) {
  if (!spot->IsTriggered(player)) return 0;
  for (CBaseEntity *other = UTIL_FindEntityInSphere(nullptr, spot->pev->origin, kSpotClearance); other;
       other = UTIL_FindEntityInSphere(other, spot->pev->origin, kSpotClearance))
    if (other->IsPlayer() && other != player) return 0;
  return 1;
}

edict_t *EntSelectSpawnPoint(CBaseEntity *player) {
  CBaseEntity *spot = ChooseSpot(player);
  if (!Usable(spot)) {
    ALERT(at_error, "PutClientInServer: no info_player_start on level\n");
    // The world entity stands in for a spot, so callers get an edict either way; g_pLastSpawn
    // keeps its old value.
    return INDEXENT(0);
  }
  g_pLastSpawn = spot->edict();
  return spot->edict();
}

edict_t *CGameRules::GetPlayerSpawnSpot(CBasePlayer *player) {
  edict_t *spot = EntSelectSpawnPoint(player);
  entvars_t *pev = player->pev;
  // One unit up, so that the player does not start embedded in the floor.
  UTIL_SetOrigin(pev, spot->v.origin + Vector(0, 0, 1));
  pev->v_angle = Vector(0, 0, 0);
  pev->velocity = Vector(0, 0, 0);
  pev->angles = spot->v.angles;
  pev->punchangle = Vector(0, 0, 0);
  // Makes the client take over the angles set here instead of keeping its own.
  pev->fixangle = 1;
  SpawnSpotTaken(spot);
  return spot;
}

// A stock spawn spot is a place and nothing more.
VT_REPLACEABLE void SpawnSpotTaken(edict_t *) {}
