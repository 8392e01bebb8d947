// Team play: a player's team is the model he wears; the server may limit the
// teams to a list; scores add up per team and teammates spare each other.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client.h"
#include "library_data.h"
#include "player.h"
#include "rule_sets.h"
#include "util.h"

namespace {

// The length includes the closing NUL, so a team name keeps at most 15 characters.
enum { MAX_TEAMS = 32, MAX_TEAMNAME_LENGTH = 16 };
// The longest text a "SayText" message carries (an index byte, the text and
// its NUL).
enum { TEAM_SAY_TEXT = MAX_USER_MSG_DATA - 1 };
constexpr float kTeamChangeDamage = 900;

// Row i of team_names and row i of team_scores describe the same team. Just the first num_teams
// rows count; rows above that may hold old text.
char team_names[MAX_TEAMS][MAX_TEAMNAME_LENGTH];
int team_scores[MAX_TEAMS];
int num_teams = 0;

// Goes through a local copy because name may be the same buffer as out: InitHUD passes a player's
// own m_szTeam to ChangePlayerTeam. The full 16 bytes are written, so out must have room for them.
// A null name becomes an empty one.
void CopyTeamName(char *out, const char *name) {
  char copy[MAX_TEAMNAME_LENGTH];
  std::snprintf(copy, sizeof(copy), "%s", name ? name : "");
  std::memcpy(out, copy, sizeof(copy));
}

char *InfoBuffer(CBasePlayer *player) { return g_engfuncs.info_key_buffer(player->edict()); }

// Makes the client's keys agree with m_szTeam. ChangePlayerTeam uses it after storing a new team,
// and ClientUserInfoChanged uses it to put the old model back when a change is refused.
void SetTeamKeys(CBasePlayer *player, bool withTeamKey) {
  g_engfuncs.set_client_key_value(player->entindex(), InfoBuffer(player), "model", player->m_szTeam);
  if (withTeamKey) g_engfuncs.set_client_key_value(player->entindex(), InfoBuffer(player), "team", player->m_szTeam);
}

// Team texts may quote a long team list or model: they are cut to what one
// message carries.
void FormatTeamText(char (&line)[TEAM_SAY_TEXT], const char *format, const char *first, const char *second = "") {
  if (std::snprintf(line, sizeof(line), format, first, second) < 0) line[0] = '\0';
}

void TellPlayer(CBasePlayer *player, const char *format, const char *text) {
  char line[TEAM_SAY_TEXT];
  FormatTeamText(line, format, text);
  UTIL_SayText(line, player);
}

// A null receiver means the message goes to everybody.
void SendTeamInfo(CBasePlayer *player, edict_t *to) {
  g_engfuncs.message_begin(to ? MSG_ONE : MSG_ALL, gmsgTeamInfo, nullptr, to);
  g_engfuncs.write_byte(player->entindex());
  g_engfuncs.write_string(player->m_szTeam);
  g_engfuncs.message_end();
}

// As many team names as one message carries, the count first.
void SendTeamNames(CBasePlayer *player) {
  // Starts at 1 for the count byte, and each name costs its length plus a NUL: "red" and "blue"
  // make 1 + 4 + 5 = 10. The names are measured first because the count has to be written ahead of
  // them.
  size_t used = 1;
  int count = 0;
  while (count < num_teams && used + std::strlen(team_names[count]) + 1 <= MAX_USER_MSG_DATA)
    used += std::strlen(team_names[count++]) + 1;
  g_engfuncs.message_begin(MSG_ONE, gmsgTeamNames, nullptr, player->edict());
  g_engfuncs.write_byte(count);
  for (int i = 0; i < count; ++i) g_engfuncs.write_string(team_names[i]);
  g_engfuncs.message_end();
}

}  // namespace

const char *CVeltaneTeamplay::GetGameDescription() { return g_LibraryData.teamplay_description; }

CVeltaneTeamplay::CVeltaneTeamplay() {
  m_DisableDeathMessages = 0;
  m_DisableDeathPenalty = 0;
  m_published = {0, 0};
  std::memset(team_names, 0, sizeof(team_names));
  std::memset(team_scores, 0, sizeof(team_scores));
  num_teams = 0;

  std::snprintf(m_szTeamList, sizeof(m_szTeamList), "%s", g_engfuncs.cvar_string("mp_teamlist"));
  // A map may bring its own team list.
  edict_t *world = INDEXENT(0);
  // The map's list replaces the one from mp_teamlist, and does so only when mp_teamoverride is on
  // and the map's text is not empty.
  if (world && world->v.team && g_engfuncs.cvar_float("mp_teamoverride") != 0) {
    const char *mapTeams = STRING(world->v.team);
    if (mapTeams && *mapTeams) std::snprintf(m_szTeamList, sizeof(m_szTeamList), "%s", mapTeams);
  }
  // Must be set before RecountTeams, which reads it and clears it again if the list names fewer
  // than two different teams.
  m_teamLimit = m_szTeamList[0] != '\0';
  RecountTeams(false);
}

// Rebuilds the table from nothing: first the names in the list, then, without a limit, the teams
// the players are on. Scores are summed again from the players' frags, so call this after a change
// of team or frags. With resend, the players' teams are also announced to everybody.
void CVeltaneTeamplay::RecountTeams(bool resend) {
  num_teams = 0;
  char list[sizeof(m_szTeamList)];
  std::snprintf(list, sizeof(list), "%s", m_szTeamList);
  char *rest = list;
  // strtok_r writes into the text it splits, hence the local copy of the list. It passes over
  // empty entries, so "red;;blue" gives two names.
  while (char *name = strtok_r(rest, ";", &rest)) {
    // Repeated names are dropped without regard to case, since GetTeamIndex searches the rows
    // filled so far.
    if (!*name || GetTeamIndex(name) >= 0 || num_teams >= MAX_TEAMS) continue;
    CopyTeamName(team_names[num_teams++], name);
  }
  // One team alone is no contest: a list of just "red" empties the table and lifts the limit, and
  // teams then come from the players.
  if (num_teams < 2) {
    num_teams = 0;
    m_teamLimit = 0;
  }
  std::memset(team_scores, 0, sizeof(team_scores));

  // Client slots run from 1; entity 0 is the world.
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    CBasePlayer *player = PlayerInSlot(i);
    if (!player) continue;
    const char *team = player->TeamID();
    int index = GetTeamIndex(team);
    // A full table leaves the player on no team.
    if (index < 0 && !m_teamLimit && num_teams < MAX_TEAMS) {
      index = num_teams++;
      CopyTeamName(team_names[index], team);
      team_scores[index] = 0;
    }
    // Players with 5 and -1 frags give their team 4.
    if (index >= 0) team_scores[index] += UTIL_WholeNumber(player->pev->frags);
    if (resend && IsValidTeam(team)) SendTeamInfo(player, nullptr);
  }
}

void CVeltaneTeamplay::Think() {
  if (g_fGameOver) {
    CVeltaneMultiplay::Think();
    return;
  }
  CheckLimits(team_scores, num_teams, m_published);
}

int CVeltaneTeamplay::ClientCommand(CBasePlayer *player, const char *command) {
  return FStrEq(command, "menuselect") ? 1 : 0;
}

void CVeltaneTeamplay::UpdateGameMode(CBasePlayer *player) {
  g_engfuncs.message_begin(MSG_ONE, gmsgGameMode, nullptr, player->edict());
  g_engfuncs.write_byte(1);
  g_engfuncs.message_end();
}

// The strict comparison gives ties to the lower row: counts of 2, 1 and 1 choose row 1. With an
// empty table the result is null, which CopyTeamName turns into an empty name.
const char *CVeltaneTeamplay::TeamWithFewestPlayers() {
  int counts[MAX_TEAMS] = {};
  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (CBasePlayer *player = PlayerInSlot(i)) {
      const int team = GetTeamIndex(player->TeamID());
      if (team >= 0) ++counts[team];
    }
  int fewest = MAX_TEAMS;
  const char *choice = nullptr;
  for (int i = 0; i < num_teams; ++i)
    if (counts[i] < fewest) {
      fewest = counts[i];
      choice = team_names[i];
    }
  return choice;
}

// Tries the player's model as his team first and keeps it if it is valid and mp_defaultteam is
// off. Otherwise he gets the first team in the table when mp_defaultteam is on, or else the
// smallest one.
const char *CVeltaneTeamplay::SetDefaultPlayerTeam(CBasePlayer *player) {
  CopyTeamName(player->m_szTeam, g_engfuncs.info_key_value(InfoBuffer(player), "model"));
  RecountTeams(false);
  const bool defaultTeam = g_engfuncs.cvar_float("mp_defaultteam") != 0;
  if (player->m_szTeam[0] && IsValidTeam(player->m_szTeam) && !defaultTeam) return player->m_szTeam;
  const char *team = defaultTeam ? team_names[0] : TeamWithFewestPlayers();
  CopyTeamName(player->m_szTeam, team);
  return player->m_szTeam;
}

void CVeltaneTeamplay::InitHUD(CBasePlayer *player) {
  SetDefaultPlayerTeam(player);
  CVeltaneMultiplay::InitHUD(player);
  SendTeamNames(player);
  RecountTeams(false);

  const char *model = g_engfuncs.info_key_value(InfoBuffer(player), "model");
  // This comparison has to come before ChangePlayerTeam, which sets the model key to the team
  // name; after that the two would match and the player would not learn that he was assigned.
  const char *format = std::strcmp(model, player->m_szTeam) != 0 ? "* assigned to team %s\n" : "* you are on team '%s'\n";
  char line[TEAM_SAY_TEXT];
  FormatTeamText(line, format, player->m_szTeam);
  ChangePlayerTeam(player, player->m_szTeam, 0, 0);
  UTIL_SayText(line, player);
  RecountTeams(false);

  // ChangePlayerTeam announced just the new player's team. Here he is told the teams of those
  // already in the game.
  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (CBasePlayer *other = PlayerInSlot(i); other && IsValidTeam(other->TeamID()))
      SendTeamInfo(other, player->edict());
}

// A forced change kills the player without a death message or a penalty.
void CVeltaneTeamplay::ChangePlayerTeam(CBasePlayer *player, const char *teamName, int kill, int gib) {
  if (kill) {
    // DeathNotice and PlayerKilled return early while these flags are up. They must come down
    // right after the damage, or later deaths would go unreported and unscored.
    m_DisableDeathMessages = 1;
    m_DisableDeathPenalty = 1;
    entvars_t *world = VARS(INDEXENT(0));
    player->TakeDamage(world, world, kTeamChangeDamage, gib ? DMG_ALWAYSGIB : DMG_NEVERGIB);
    m_DisableDeathMessages = 0;
    m_DisableDeathPenalty = 0;
  }
  // Stored after the damage, so the player still carries his old team while he dies.
  CopyTeamName(player->m_szTeam, teamName);
  SetTeamKeys(player, true);
  SendTeamInfo(player, nullptr);
  SendScoreInfo(player, nullptr, player->entindex());
}

void CVeltaneTeamplay::ClientUserInfoChanged(CBasePlayer *player, char *infobuffer) {
  char model[256];
  std::snprintf(model, sizeof(model), "%s", g_engfuncs.info_key_value(infobuffer, "model"));
  // Once SetTeamKeys has put the model back, another call for the same player ends here.
  if (strcasecmp(model, player->m_szTeam) == 0) return;

  if (g_engfuncs.cvar_float("mp_defaultteam") != 0) {
    SetTeamKeys(player, true);
    TellPlayer(player, "%s", "* Not allowed to change teams in this game!\n");
    return;
  }
  if (!IsValidTeam(model)) {
    SetTeamKeys(player, false);
    TellPlayer(player, "* Can't change team to '%s'\n", model);
    TellPlayer(player, "* Server limits teams to '%s'\n", m_szTeamList);
    return;
  }

  char line[TEAM_SAY_TEXT];
  FormatTeamText(line, "* %s has changed to team '%s'\n", STRING(player->pev->netname), model);
  UTIL_SayTextAll(line, player);
  // The log line quotes both the old and the new team, so it must be written before
  // ChangePlayerTeam overwrites m_szTeam.
  UTIL_LogPrintf("\"%s<%i><%s><%s>\" joined team \"%s\"\n", STRING(player->pev->netname),
                 g_engfuncs.player_user_id(player->edict()), g_engfuncs.player_auth_id(player->edict()),
                 player->m_szTeam, model);
  ChangePlayerTeam(player, model, 1, 1);
  RecountTeams(true);
  player->SetPrefsFromUserinfo(infobuffer);
}

void CVeltaneTeamplay::DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) {
  if (m_DisableDeathMessages) return;
  if (killer && (killer->flags & FL_CLIENT)) {
    CBaseEntity *killerObject = CBaseEntity::Instance(ENT(killer));
    // A player counts as his own teammate in PlayerRelationship, so suicide is ruled out
    // separately and goes to the base rules.
    if (killerObject && killerObject != victim && PlayerRelationship(victim, killerObject) == GR_TEAMMATE) {
      g_engfuncs.message_begin(MSG_ALL, gmsgDeathMsg, nullptr, nullptr);
      g_engfuncs.write_byte(ENTINDEX(ENT(killer)));
      g_engfuncs.write_byte(victim->entindex());
      g_engfuncs.write_string("teammate");
      g_engfuncs.message_end();
      return;
    }
  }
  CVeltaneMultiplay::DeathNotice(victim, killer, inflictor);
}

void CVeltaneTeamplay::PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) {
  if (m_DisableDeathPenalty) return;
  CVeltaneMultiplay::PlayerKilled(victim, killer, inflictor);
  // The team scores are sums of frags, so they are recounted after the base rules have dealt with
  // the kill.
  RecountTeams(false);
}

int CVeltaneTeamplay::FPlayerCanTakeDamage(CBasePlayer *player, CBaseEntity *attacker) {
  // With mp_friendlyfire at 0 teammates cannot hurt each other, but a player can still hurt
  // himself.
  if (attacker && PlayerRelationship(player, attacker) == GR_TEAMMATE && g_engfuncs.cvar_float("mp_friendlyfire") == 0 &&
      attacker != player)
    return 0;
  return CVeltaneMultiplay::FPlayerCanTakeDamage(player, attacker);
}

int CVeltaneTeamplay::PlayerRelationship(CBaseEntity *player, CBaseEntity *target) {
  if (!player || !target || !target->IsPlayer()) return GR_NOTTEAMMATE;
  const char *mine = GetTeamID(player);
  const char *theirs = GetTeamID(target);
  // Two players without a team are not teammates: empty names do not match.
  return *mine && *theirs && strcasecmp(mine, theirs) == 0 ? GR_TEAMMATE : GR_NOTTEAMMATE;
}

int CVeltaneTeamplay::ShouldAutoAim(CBasePlayer *player, edict_t *target) {
  CBaseEntity *object = target ? ObjectOf(target) : nullptr;
  return object && object->IsPlayer() && PlayerRelationship(player, object) == GR_TEAMMATE ? 0 : 1;
}

int CVeltaneTeamplay::IPointsForKill(CBasePlayer *attacker, CBasePlayer *killed) {
  if (!killed) return 0;
  // The test for the same player comes first, since PlayerRelationship would call him a teammate
  // and the result would be -1.
  if (!attacker || attacker == killed) return 1;
  return PlayerRelationship(attacker, killed) == GR_TEAMMATE ? -1 : 1;
}

// Gives an empty text rather than null when there is no entity, because PlayerRelationship reads
// the first character unchecked.
const char *CVeltaneTeamplay::GetTeamID(CBaseEntity *entity) {
  return entity && entity->pev ? entity->TeamID() : "";
}

int CVeltaneTeamplay::GetTeamIndex(const char *teamName) {
  if (!teamName || !*teamName) return -1;
  for (int i = 0; i < num_teams; ++i)
    if (strcasecmp(team_names[i], teamName) == 0) return i;
  return -1;
}

const char *CVeltaneTeamplay::GetIndexedTeamName(int index) {
  return index >= 0 && index < num_teams ? team_names[index] : "";
}

int CVeltaneTeamplay::IsValidTeam(const char *teamName) {
  // Without a limit any name passes, even an empty one.
  return !m_teamLimit || GetTeamIndex(teamName) != -1;
}
