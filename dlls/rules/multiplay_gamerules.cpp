// The deathmatch rules: scores and death notices, respawning pick-ups, the
// frag and time limits with the intermission, and the message of the day.
#include <cstdio>
#include <cstring>

#include "client.h"
#include "items.h"
#include "library_data.h"
#include "player.h"
#include "profile_hooks.h"
#include "profile_values.h"
#include "rule_sets.h"
#include "skilldata.h"
#include "util.h"
#include "vehicle.h"
#include "weapons.h"

// Runs a deathmatch from a player's arrival to the change of map. Think gathers the frags and
// gives them to CheckLimits, which calls GoToIntermission once a limit is reached; that sets
// g_fGameOver, and from then on Think runs IntermissionThink until it calls ChangeLevel.
// PlayerThink feeds this by noting button presses while the game is over. On a death, PlayerKilled
// settles who gets the credit, has DeathNotice announce it, then changes the scores and sends them
// out.
float g_flIntermissionStartTime = 0;

namespace {

constexpr int kMaxChatTime = 120;
// The size of the score array in Think, which stops collecting when it is full.
constexpr int kMaxScoredClients = 64;
constexpr float kWeaponRespawnDelay = 20;
constexpr float kItemRespawnDelay = 30;
constexpr float kAmmoRespawnDelay = 20;
constexpr float kFlatFallDamage = 10;
constexpr float kFootstepSpeed = 220;
// Entity slots a limited weapon leaves free for everything else.
constexpr int kSlotsKeptFree = 100;
// The message of the day: its longest text and the size of one message.
constexpr int kMotdLength = 1536;
constexpr int kMotdChunk = 60;
constexpr int kDirectorKillFlags = 0x27;
constexpr unsigned kSuitBit = 1u << 31;
const int kIntermissionButtons = IN_ATTACK | IN_JUMP | IN_DUCK | IN_USE | IN_ATTACK2;

// Values last published as "mp_fragsleft" and "mp_timeleft"; they outlive
// the rule set, as the variables do.
CVeltaneMultiplay::PublishedLimits gDeathmatchLimits = {0, 0};

// The deathmatch damage of the player's weapons, whatever the skill.
struct FixedSkill {
  // A pointer to the member lets one loop in RefreshSkillData write all the rows.
  float skilldata_t::*member;
  float value;
};
// The rows every line shares, then each line's own (set after them).
const FixedSkill kDeathmatchSkill[] = {
    {&skilldata_t::sk_plr_crowbar, 25},        {&skilldata_t::sk_plr_9mm_bullet, 12},
    {&skilldata_t::sk_plr_357_bullet, 50},     {&skilldata_t::sk_plr_9mmAR_grenade, 100},
    {&skilldata_t::sk_plr_buckshot, 20},       {&skilldata_t::sk_plr_xbow_bolt_client, 20},
    {&skilldata_t::sk_plr_rpg, 120},           {&skilldata_t::sk_plr_egon_wide, 20},
    {&skilldata_t::sk_plr_egon_narrow, 10},    {&skilldata_t::sk_plr_hand_grenade, 100},
    {&skilldata_t::sk_plr_satchel, 120},       {&skilldata_t::sk_plr_tripmine, 150},
    {&skilldata_t::sk_plr_hornet, 10},
};

// The code line's loadout; the stock carrying limit of the pistol rounds a
// deathmatch player spawns with: Quillary's pistol carries 50.
const char *const kLoadoutFirst[] = {"weapon_crowbar", "weapon_9mmhandgun"};

// Names the log gives some weapons instead of their class names.
const struct {
  // The names stand here without "weapon_", so StripKillerPrefix has to run before the lookup.
  const char *weapon, *logged;
} kLoggedWeaponNames[] = {{"egon", "gluon gun"}, {"gauss", "tau_cannon"}};

const char *const kKillerPrefixes[] = {"weapon_", "monster_", "func_"};

float CvarValue(const char *name) { return g_engfuncs.cvar_float(name); }

void SetCvarInt(const char *name, int value) {
  // Sixteen bytes hold any 32-bit number, the longest being 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof(text), "%i", value);
  if (cvar_t *cvar = g_engfuncs.cvar_pointer(name))
    g_engfuncs.cvar_direct_set(cvar, text);
  else
    g_engfuncs.set_cvar_string(name, text);
}

// "mp_chattime" held to 1..120 in the variable itself.
int ChatTime() {
  const int chat = UTIL_WholeNumber(CvarValue("mp_chattime"));
  if (chat < 1) {
    g_engfuncs.set_cvar_string("mp_chattime", "1");
    return 1;
  }
  if (chat > kMaxChatTime) {
    g_engfuncs.set_cvar_string("mp_chattime", "120");
    return kMaxChatTime;
  }
  return chat;
}

bool WeaponStays(CBasePlayerItem *weapon) {
  // A limited weapon does not stay, even with "mp_weaponstay" on.
  return CvarValue("mp_weaponstay") > 0 && !(weapon->iFlags() & ITEMFLAG_LIMITED);
}

bool NeverRespawns(CBaseEntity *entity) { return (entity->pev->spawnflags & SF_NORESPAWN) != 0; }

void SendIntermission(edict_t *client) {
  // A null client addresses everyone; InitHUD passes one client, who joined after the intermission
  // began.
  g_engfuncs.message_begin(client ? MSG_ONE : MSG_ALL, SVC_INTERMISSION, nullptr, client);
  g_engfuncs.message_end();
}

const char *StripKillerPrefix(const char *name) {
  for (const char *prefix : kKillerPrefixes) {
    const size_t length = std::strlen(prefix);
    // At most one prefix is removed, and the answer points into the text passed in, so it lives no
    // longer than that text.
    if (std::strncmp(name, prefix, length) == 0) return name + length;
  }
  return name;
}

const char *LoggedWeaponName(const char *name) {
  for (const auto &entry : kLoggedWeaponNames)
    if (std::strcmp(name, entry.weapon) == 0) return entry.logged;
  return name;
}

// The name of what killed the victim, as the death notice shows it.
const char *KillerWeaponName(entvars_t *killer, entvars_t *inflictor) {
  // Tested first because the next line reads the inflictor's class name.
  if (!inflictor) return "world";
  // When something other than the killer did the damage, such as a projectile, its class name is
  // used. The weapon in hand counts only where a client is named as both killer and inflictor.
  if (!killer || !(killer->flags & FL_CLIENT) || inflictor != killer) return STRING(inflictor->classname);
  CBaseEntity *entity = CBaseEntity::Instance(ENT(killer));
  CBasePlayer *player = entity && entity->IsPlayer() ? static_cast<CBasePlayer *>(entity) : nullptr;
  const char *name = player && player->m_pActiveItem ? player->m_pActiveItem->pszName() : nullptr;
  return name ? name : "world";
}

}  // namespace

// --- shared by the multiplayer rule sets ------------------------------------------------

// The library's own loadout (the framework's libraries each choose theirs),
// else the code line's.
DeathmatchLoadout DeathmatchSpawnLoadout() {
  if (const DeathmatchLoadout *own = g_LibraryData.deathmatch_loadout) return *own;
  // The second list is empty here, so PlayerSpawn gives the two weapons and the 68 rounds, held to
  // the carrying limit.
  return {kLoadoutFirst, 2, 68, kSpawnPistolCarry, nullptr, 0, 0, 100};
}

// The stock line's suit charger and rifle in deathmatch.
VT_REPLACEABLE void FixDeathmatchChargerAndGuns(skilldata_t &skill) {
  skill.sk_suitcharger = 30;
  skill.sk_plr_9mmAR_bullet = 12;
}

// Neither a spawn is shown nor a map's configuration run on the stock line.
VT_REPLACEABLE void ShowDeathmatchSpawn(CBasePlayer *) {}
VT_REPLACEABLE void RunMapConfig() {}

const char *PlayerNameOrUnconnected(entvars_t *pev) {
  // A null record, a missing name and an empty name all give the same answer.
  return pev && pev->netname && *STRING(pev->netname) ? STRING(pev->netname) : "unconnected";
}

// Writes the quoted identity used in log lines, as in "Name<3><auth><3>". The last field is the
// player's model in team play and otherwise the user id again. The quotes are included, so callers
// add none.
void UTIL_LogIdentity(edict_t *e, char *out, size_t size) {
  const int id = g_engfuncs.player_user_id(e);
  const char *auth = g_engfuncs.player_auth_id(e);
  if (g_teamplay)
    std::snprintf(out, size, "\"%s<%i><%s><%s>\"", STRING(e->v.netname), id, auth,
                  g_engfuncs.info_key_value(g_engfuncs.info_key_buffer(e), "model"));
  else
    std::snprintf(out, size, "\"%s<%i><%s><%i>\"", STRING(e->v.netname), id, auth, id);
}

void SendScoreInfo(CBasePlayer *player, edict_t *to, int index) {
  g_engfuncs.message_begin(to ? MSG_ONE : MSG_ALL, gmsgScoreInfo, nullptr, to);
  // The client reads these fields in this order and size, so the sequence is part of the message.
  g_engfuncs.write_byte(index);
  g_engfuncs.write_short(UTIL_WholeNumber(player->pev->frags));
  g_engfuncs.write_short(player->m_iDeathCount);
  g_engfuncs.write_short(0);
  // The team goes out one higher than its index, so the answer -1, for no team, is sent as 0.
  g_engfuncs.write_short(g_pGameRules->GetTeamIndex(player->m_szTeam) + 1);
  g_engfuncs.message_end();
}

CBasePlayer *PlayerInSlot(int index) {
  CBaseEntity *entity = UTIL_PlayerByIndex(index);
  // The type is checked before the cast, as the entity found might not be a player object.
  return entity && entity->IsPlayer() ? static_cast<CBasePlayer *>(entity) : nullptr;
}

int CountPlayers() {
  int count = 0;
  // Player slots start at 1; entity 0 is the world.
  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (PlayerInSlot(i)) ++count;
  return count;
}

CBasePlayer *VehicleDriver(CBaseEntity *vehicle) {
  CFuncVehicle *driven = vehicle ? CFuncVehicle::Instance(vehicle->edict()) : nullptr;
  return driven ? driven->Driver() : nullptr;
}

// --- construction and the frame ---------------------------------------------------------

CVeltaneMultiplay::CVeltaneMultiplay() {
  // Inside a constructor this call reaches this class's version, even while a derived rule set is
  // being built.
  RefreshSkillData();
  m_flIntermissionEndTime = 0;
  m_iEndIntermissionButtonHit = 0;
  // This is a global that outlives the rule set, so a new game has to clear it.
  g_flIntermissionStartTime = 0;
  // What follows is for a listen server; a dedicated one leaves here.
  if (g_engfuncs.is_dedicated_server()) return;
  const char *config = g_engfuncs.cvar_string("lservercfgfile");
  if (config && *config) {
    ALERT(at_console, "Executing listen server config file\n");
    char command[256];
    std::snprintf(command, sizeof(command), "exec %s\n", config);
    g_engfuncs.server_command(command);
  }
}

void CVeltaneMultiplay::RefreshSkillData() {
  // The base version fills the whole record first; the fixed values must come after it or they
  // would be overwritten.
  CGameRules::RefreshSkillData();
  for (const FixedSkill &fixed : kDeathmatchSkill) gSkillData.*fixed.member = fixed.value;
  FixDeathmatchChargerAndGuns(gSkillData);
}

// Answers true when a limit ended the game, in which case nothing is published. The caller passes
// its own record of the last published values, so rule sets with different scores can share this
// check.
bool CVeltaneMultiplay::CheckLimits(const int *scores, int count, PublishedLimits &published) {
  // The variable is in minutes and the game clock in seconds: 20 gives 1200, so at 1150 seconds 50
  // are left. Zero means no limit.
  const float timeLimit = CvarValue("mp_timelimit") * 60;
  int timeLeft = 0;
  if (timeLimit != 0) {
    if (gpGlobals->time >= timeLimit) {
      GoToIntermission();
      return true;
    }
    timeLeft = UTIL_WholeNumber(timeLimit - gpGlobals->time);
  }

  const float fragLimit = CvarValue("mp_fraglimit");
  int fragsLeft = 0;
  if (fragLimit != 0) {
    // Starts above any usual limit so that the first score lowers it; with nobody playing it stays
    // 9999. With a limit of 30 and scores of 12 and 27, the result is 3.
    fragsLeft = 9999;
    for (int i = 0; i < count; ++i) {
      if (scores[i] >= fragLimit) {
        GoToIntermission();
        return true;
      }
      const int left = UTIL_WholeNumber(fragLimit - scores[i]);
      if (left < fragsLeft) fragsLeft = left;
    }
  }

  // The variable is written when the number differs from the one last published, not on each call.
  if (fragsLeft != published.fragsLeft) SetCvarInt("mp_fragsleft", fragsLeft);
  if (CvarValue("mp_timeleft") != published.timeLeft) SetCvarInt("mp_timeleft", timeLeft);
  published = {fragsLeft, timeLeft};
  return false;
}

void CVeltaneMultiplay::IntermissionThink() {
  // Worked out anew on each call, so a change of "mp_chattime" during the intermission still
  // counts.
  m_flIntermissionEndTime = g_flIntermissionStartTime + ChatTime();
  if (gpGlobals->time <= m_flIntermissionEndTime) return;
  if (m_bLevelChangeIssued) return;  // asked already: the cycle advances once per change
  // With a chat time of 10, a press in second 4 is remembered and the level changes once 10
  // seconds have passed. Without a press it waits until 120 have passed.
  if (m_iEndIntermissionButtonHit || gpGlobals->time > g_flIntermissionStartTime + kMaxChatTime) {
    // Set before the call so that later frames, which still come here until the level is gone,
    // stop at the test above.
    m_bLevelChangeIssued = true;
    ChangeLevel();
  }
}

void CVeltaneMultiplay::Think() {
  // Once the game is over the limits are no longer checked; the intermission has the frame to
  // itself.
  if (g_fGameOver) {
    IntermissionThink();
    return;
  }
  int scores[kMaxScoredClients];
  int count = 0;
  for (int i = 1; i <= gpGlobals->max_clients && count < kMaxScoredClients; ++i)
    if (CBaseEntity *player = UTIL_PlayerByIndex(i)) scores[count++] = UTIL_WholeNumber(player->pev->frags);
  CheckLimits(scores, count, gDeathmatchLimits);
}

void CVeltaneMultiplay::GoToIntermission() {
  // A second call must not restart the intermission clock or forget a button press.
  if (g_fGameOver) return;
  SendIntermission(nullptr);
  m_flIntermissionEndTime = gpGlobals->time + ChatTime();
  g_flIntermissionStartTime = gpGlobals->time;
  g_fGameOver = 1;
  m_iEndIntermissionButtonHit = 0;
}

// During the intermission a button press asks for the next map, and nobody
// can act.
void CVeltaneMultiplay::PlayerThink(CBasePlayer *player) {
  if (!g_fGameOver) return;
  // The press has to be noted before the lines below wipe the input.
  if (player->m_afButtonPressed & kIntermissionButtons) m_iEndIntermissionButtonHit = 1;
  player->m_afButtonPressed = 0;
  player->pev->button = 0;
  player->m_afButtonReleased = 0;
}

// --- simple answers ---------------------------------------------------------------------

int CVeltaneMultiplay::FAllowFlashlight() { return CvarValue("mp_flashlight") != 0; }
int CVeltaneMultiplay::FAllowMonsters() { return CvarValue("mp_allowmonsters") != 0; }
int CVeltaneMultiplay::AllowAutoTargetCrosshair() { return CvarValue("mp_autocrosshair") != 0; }

int CVeltaneMultiplay::GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) {
  return HLGetNextBestWeapon(player, current);
}

void CVeltaneMultiplay::UpdateGameMode(CBasePlayer *player) {
  g_engfuncs.message_begin(MSG_ONE, gmsgGameMode, nullptr, player->edict());
  g_engfuncs.write_byte(0);
  g_engfuncs.message_end();
}

float CVeltaneMultiplay::FlPlayerFallDamage(CBasePlayer *player) {
  // The value 1 selects damage that depends on the falling speed; other values give the flat 10.
  if (UTIL_WholeNumber(CvarValue("mp_falldamage")) == 1) return FallDamageBeyondSafeSpeed(player);
  return kFlatFallDamage;
}

int CVeltaneMultiplay::PlayFootstepSounds(CBasePlayer *player, float volume) {
  const cvar_t *footsteps = g_engfuncs.cvar_pointer("mp_footsteps");
  // A missing variable counts as footsteps being on.
  if (footsteps && footsteps->value == 0) return 0;
  // Only horizontal speed counts, and it must exceed 220; on a ladder the speed does not matter.
  return player->IsOnLadder() || player->pev->velocity.Length2D() > kFootstepSpeed;
}

edict_t *CVeltaneMultiplay::GetPlayerSpawnSpot(CBasePlayer *player) {
  edict_t *spot = CGameRules::GetPlayerSpawnSpot(player);
  // The target named on the spawn spot is fired each time a spot is asked for, with the player as
  // activator.
  if (IsMultiplayer() && spot && spot->v.target && *STRING(spot->v.target))
    FireTargets(STRING(spot->v.target), player, player, USE_TOGGLE, 0);
  return spot;
}

// --- weapons, items and ammunition ------------------------------------------------------

int CVeltaneMultiplay::FShouldSwitchWeapon(CBasePlayer *player, CBasePlayerItem *weapon) {
  if (!weapon->CanDeploy()) return 0;
  // Comes before the player's preference, so empty hands take the weapon even if automatic
  // switching is refused.
  if (!player->m_pActiveItem) return 1;
  if (AutoSwitchRefused(player)) return 0;
  if (!player->m_pActiveItem->CanHolster()) return 0;
  // An equal weight does not switch, so picking up a weapon of the same rank leaves the current
  // one in hand.
  return weapon->iWeight() > player->m_pActiveItem->iWeight();
}

// With weapons staying, a player takes each kind once.
int CVeltaneMultiplay::CanHavePlayerItem(CBasePlayer *player, CBasePlayerItem *weapon) {
  // Without this, the base rule would accept a staying weapon again whenever its ammunition had
  // room.
  if (WeaponStays(weapon) && player->HasPlayerItemFromID(weapon->m_iId)) return 0;
  return CGameRules::CanHavePlayerItem(player, weapon);
}

int CVeltaneMultiplay::WeaponShouldRespawn(CBasePlayerItem *weapon) {
  return NeverRespawns(weapon) ? GR_WEAPON_RESPAWN_NO : GR_WEAPON_RESPAWN_YES;
}

float CVeltaneMultiplay::FlWeaponRespawnTime(CBasePlayerItem *weapon) {
  // The answer is a moment on the game clock, not a delay: a staying weapon is due now, others 20
  // seconds from now.
  return gpGlobals->time + (WeaponStays(weapon) ? 0 : kWeaponRespawnDelay);
}

// A limited weapon waits while the level is nearly full.
float CVeltaneMultiplay::FlWeaponTryRespawn(CBasePlayerItem *weapon) {
  // Zero means the weapon may come back at once; otherwise the answer is the time to wait for.
  // With 1200 entity slots the wait begins at 1100 in use, and at second 300 the answer is 320.
  if (weapon && weapon->m_iId && (weapon->iFlags() & ITEMFLAG_LIMITED) &&
      g_engfuncs.entity_count() >= gpGlobals->max_entities - kSlotsKeptFree)
    return FlWeaponRespawnTime(weapon);
  return 0;
}

Vector CVeltaneMultiplay::VecWeaponRespawnSpot(CBasePlayerItem *weapon) { return weapon->pev->origin; }
Vector CVeltaneMultiplay::VecItemRespawnSpot(CItem *item) { return item->pev->origin; }
Vector CVeltaneMultiplay::VecAmmoRespawnSpot(CBasePlayerAmmo *ammo) { return ammo->pev->origin; }

int CVeltaneMultiplay::ItemShouldRespawn(CItem *item) {
  return NeverRespawns(item) ? GR_ITEM_RESPAWN_NO : GR_ITEM_RESPAWN_YES;
}
float CVeltaneMultiplay::FlItemRespawnTime(CItem *item) { return gpGlobals->time + kItemRespawnDelay; }

int CVeltaneMultiplay::AmmoShouldRespawn(CBasePlayerAmmo *ammo) {
  return NeverRespawns(ammo) ? GR_AMMO_RESPAWN_NO : GR_AMMO_RESPAWN_YES;
}
float CVeltaneMultiplay::FlAmmoRespawnTime(CBasePlayerAmmo *ammo) { return gpGlobals->time + kAmmoRespawnDelay; }

// --- players entering, spawning and leaving ---------------------------------------------

// Every spawn hands out the map's equipment, or the default when it has none,
// and takes the best of it into hand.
void CVeltaneMultiplay::PlayerSpawn(CBasePlayer *player) {
  // The player's own choice is put aside while the equipment is handed out and restored on the
  // last line. An early return added between them would lose it.
  const int preference = player->m_iAutoWeaponSwitch;
  player->m_iAutoWeaponSwitch = 1;
  ShowDeathmatchSpawn(player);
  player->pev->weapons |= static_cast<int>(kSuitBit);

  bool equipped = false;
  // All the equipment entities of the map are applied, one after another, and a single one is
  // enough to replace the default loadout.
  for (CBaseEntity *equip = UTIL_FindEntityByClassname(nullptr, "game_player_equip"); equip;
       equip = UTIL_FindEntityByClassname(equip, "game_player_equip")) {
    equip->Touch(player);
    equipped = true;
  }
  if (!equipped) {
    const DeathmatchLoadout loadout = DeathmatchSpawnLoadout();
    for (int i = 0; i < loadout.firstCount; ++i) player->GiveNamedItem(loadout.first[i]);
    player->GiveAmmo(loadout.rounds, "9mm", loadout.roundsCarried);
    for (int i = 0; i < loadout.thenCount; ++i) player->GiveNamedItem(loadout.then[i]);
    // Zero leaves the armour the player already has, rather than clearing it.
    if (loadout.armour) player->pev->armorvalue = loadout.armour;
  }
  player->m_iAutoWeaponSwitch = preference;
}

void CVeltaneMultiplay::InitHUD(CBasePlayer *player) {
  UTIL_ClientPrintAll(HUD_PRINTNOTIFY,
                      UTIL_VarArgs("%s has joined the game\n", PlayerNameOrUnconnected(player->pev)));
  char identity[192];
  UTIL_LogIdentity(player->edict(), identity, sizeof(identity));
  UTIL_LogPrintf("%s entered the game\n", identity);

  UpdateGameMode(player);
  // The newcomer's score goes to everyone here; the loop below sends the scores of the players
  // present to the newcomer alone.
  SendScoreInfo(player, nullptr, player->entindex());
  SendMOTDToClient(player->edict());
  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (CBasePlayer *other = PlayerInSlot(i)) SendScoreInfo(other, player->edict(), i);
  if (g_fGameOver) SendIntermission(player->edict());
}

void CVeltaneMultiplay::ClientDisconnected(edict_t *e) {
  CBaseEntity *entity = e ? ObjectOf(e) : nullptr;
  // The entity's object may be missing or not a player, and the cast below relies on this test.
  if (!entity || !entity->IsPlayer()) return;
  CBasePlayer *player = static_cast<CBasePlayer *>(entity);
  // The map's leave event is fired while the player still has its items, which are removed last.
  FireTargets("game_playerleave", player, player, USE_TOGGLE, 0);
  char identity[192];
  UTIL_LogIdentity(e, identity, sizeof(identity));
  UTIL_LogPrintf("%s disconnected\n", identity);
  player->RemoveAllItems(1);
}

// The text goes in pieces a message holds; a long file is cut.
void CVeltaneMultiplay::SendMOTDToClient(edict_t *client) {
  int length = 0;
  char *file = reinterpret_cast<char *>(g_engfuncs.load_file(g_engfuncs.cvar_string("motdfile"), &length));
  RunMapConfig();

  g_engfuncs.message_begin(MSG_ONE, gmsgServerName, nullptr, client);
  WriteBoundedString(g_engfuncs.cvar_string("hostname"), MAX_USER_MSG_DATA);
  g_engfuncs.message_end();

  const char *text = file;
  int count = 0;
  while (text && *text && count < kMotdLength) {
    char chunk[kMotdChunk + 1];
    // Looks at no more than 60 characters, so the rest of the file is not scanned for each piece.
    const size_t taken = strnlen(text, kMotdChunk);
    std::memcpy(chunk, text, taken);
    chunk[taken] = '\0';
    count += static_cast<int>(taken);
    // Moved on before the message is written, because the flag byte tells whether more follows. A
    // text of 130 characters goes out as 60, 60 and 10 with flags 0, 0 and 1.
    text = count < kMotdLength ? file + count : nullptr;

    g_engfuncs.message_begin(MSG_ONE, gmsgMOTD, nullptr, client);
    g_engfuncs.write_byte(text && *text ? 0 : 1);
    g_engfuncs.write_string(chunk);
    g_engfuncs.message_end();
  }
  g_engfuncs.free_file(file);
}

// --- deaths -----------------------------------------------------------------------------

void CVeltaneMultiplay::PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) {
  // Without a killer the world, entity 0, stands in, and the next line gives it a record so that
  // the code below has one to work with.
  CBaseEntity *killing = CBaseEntity::Instance(killer ? ENT(killer) : INDEXENT(0));
  if (!killer && killing) killer = killing->pev;
  // A class can be told to answer as a player: only a player is one here.
  const bool killedByPlayer = killing && killing->Classify() == CLASS_PLAYER && killing->IsPlayer();
  CBasePlayer *killingPlayer = nullptr;
  if (killedByPlayer) {
    killingPlayer = static_cast<CBasePlayer *>(killing);
  } else if (killing && killing->Classify() == VehicleClass()) {
    // A vehicle's driver takes its place as killer, for the notice as well as the score. The
    // inflictor stays as passed, so the notice can still name the vehicle.
    if (CBasePlayer *driver = VehicleDriver(killing)) {
      killing = killingPlayer = driver;
      killer = driver->pev;
    }
  }

  DeathNotice(victim, killer, inflictor);
  victim->m_iDeathCount++;
  FireTargets("game_playerdie", victim, victim, USE_TOGGLE, 0);

  // Tested first, since a player who kills himself would otherwise match the next branch and earn
  // points.
  if (killer == victim->pev) {
    killer->frags -= 1;
  } else if (killingPlayer && killingPlayer->IsPlayer()) {
    // The rule set decides what a kill is worth through IPointsForKill.
    killer->frags += IPointsForKill(killingPlayer, victim);
    FireTargets("game_playerkill", killingPlayer, killingPlayer, USE_TOGGLE, 0);
  } else if (killer) {
    killer->frags -= 1;
  }

  // Sent after the changes above, so that clients receive the new totals.
  SendScoreInfo(victim, nullptr, victim->entindex());
  if (CBasePlayer *scorer = killingPlayer) {
    SendScoreInfo(scorer, nullptr, scorer->entindex());
    // Lets the scorer spray again at once.
    scorer->m_flNextSprayTime = gpGlobals->time;
  }
}

void CVeltaneMultiplay::DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) {
  const bool clientKiller = inflictor && killer && (killer->flags & FL_CLIENT);
  // Zero tells clients that no player did it, since player indexes start at 1.
  const int killerIndex = clientKiller ? ENTINDEX(ENT(killer)) : 0;
  char weapon[64];
  // Copied into a local buffer and cut to 63 characters. "weapon_egon" becomes "egon" for the
  // clients, while the log below says "gluon gun".
  std::snprintf(weapon, sizeof(weapon), "%s", StripKillerPrefix(KillerWeaponName(killer, inflictor)));

  g_engfuncs.message_begin(MSG_ALL, gmsgDeathMsg, nullptr, nullptr);
  g_engfuncs.write_byte(killerIndex);
  g_engfuncs.write_byte(victim->entindex());
  g_engfuncs.write_string(weapon);
  g_engfuncs.message_end();

  const char *logged = LoggedWeaponName(weapon);
  char victimId[192];
  UTIL_LogIdentity(victim->edict(), victimId, sizeof(victimId));
  // A suicide also has a client as killer, so it must be caught before the branch for kills.
  if (killer == victim->pev) {
    UTIL_LogPrintf("%s committed suicide with \"%s\"\n", victimId, logged);
  } else if (killer && (killer->flags & FL_CLIENT)) {
    char killerId[192];
    UTIL_LogIdentity(ENT(killer), killerId, sizeof(killerId));
    UTIL_LogPrintf("%s killed %s with \"%s\"\n", killerId, victimId, logged);
  } else {
    UTIL_LogPrintf("%s committed suicide with \"%s\" (world)\n", victimId, logged);
  }

  // Spectators are pointed at what did the damage, or at the killer when there is no inflictor; 0
  // stands for neither.
  entvars_t *shown = inflictor ? inflictor : killer;
  g_engfuncs.message_begin(MSG_SPEC, SVC_DIRECTOR, nullptr, nullptr);
  // The length counts the bytes after it, here 1 + 2 + 2 + 4 = 9, so it must change along with the
  // fields below.
  g_engfuncs.write_byte(DIRECTOR_MESSAGE_LENGTH);
  g_engfuncs.write_byte(DRC_CMD_EVENT);
  g_engfuncs.write_short(victim->entindex());
  g_engfuncs.write_short(shown ? ENTINDEX(ENT(shown)) : 0);
  g_engfuncs.write_long(kDirectorKillFlags);
  g_engfuncs.message_end();
}
