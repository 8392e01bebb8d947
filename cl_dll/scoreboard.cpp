// The score table (players by kills, or teams with their players) and the
// team colours every element names players in.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "cl_entity.h"
#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

// Collects scores and team names from server messages into tables shared with other elements, and
// draws the board from them. ScoreInfo fills a player's numbers, TeamInfo renumbers the teams, and
// TeamScore fixes a team's score so that it is no longer summed. On each visible frame Draw
// refreshes the player names, sums the teams, then repeatedly picks the best entry not yet drawn.
// Drawing uses up its input: a player's name is nulled and a team is marked, so the refresh and
// SumTeams must come first. Players and teams are numbered from 1, and 0 stands for none.
extra_player_info_t g_PlayerExtraInfo[MAX_PLAYERS + 1];
team_info_t g_TeamInfo[MAX_TEAMS + 1];
float g_ColorBlue[3] = {0.6f, 0.8f, 1.0f};
float g_ColorRed[3] = {1.0f, 0.25f, 0.25f};
float g_ColorGreen[3] = {0.6f, 1.0f, 0.6f};
float g_ColorYellow[3] = {1.0f, 0.7f, 0.0f};
float g_ColorGrey[3] = {0.8f, 0.8f, 0.8f};

// Colours go by the team number from ScoreInfo, not by the team's name; a number outside the
// table, or an index that is no player slot, gives grey. The result points into the global colour
// arrays, so chat rows can hold on to it.
float *GetClientColor(int client_index) {
  if (client_index < 1 || client_index > MAX_PLAYERS) return g_ColorGrey;
  static float *const kByTeam[] = {g_ColorYellow, g_ColorBlue, g_ColorRed, g_ColorYellow, g_ColorGreen};
  const int team = g_PlayerExtraInfo[client_index].teamnumber;
  return team >= 0 && team < static_cast<int>(sizeof(kByTeam) / sizeof(kByTeam[0])) ? kByTeam[team] : g_ColorGrey;
}

namespace {

// Players the engine reports on; the table's last slot is never refreshed.
constexpr int kScoreLastListed = MAX_PLAYERS - 1;
// Also sets the strongest red behind the killer's row: DrawPlayers uses 15 of opacity for each
// second left, so about 150 at the start.
constexpr int kKillHighlightSeconds = 10;
// From this loss upwards DrawPlayers passes -1, which DrawScoreColumns shows as exclamation marks
// in place of a number.
constexpr int kScorePacketLossAlarm = 63;

// Where the board lies on this screen.
struct ScoreLayout {
  bool packetLoss;  // the packet-loss column is shown
  int base;         // the columns' x origin
  int nameX;        // where names start
  int rowWidth;
  int screenHeight;
  int charHeight;

  // Rows are counted in text heights below a margin of 15 pixels and may be fractional: with a
  // height of 13, row 2 lies at 41.
  int RowY(float row) const { return static_cast<int>(static_cast<float>(charHeight) * row + 15); }
  // Keeps rows off the lowest 50 pixels: on a screen 480 high with a text height of 13, row 31 at
  // 418 fits and row 32 at 431 does not.
  bool Fits(float row) const { return RowY(row) <= screenHeight - 50; }
};

// Works out the layout afresh from the screen and the setting, so Draw and DrawPlayers agree
// without passing it along. At 640 wide without packet loss the board is 200 wide, base is 220,
// names start at 120 and rows are 420 wide.
ScoreLayout CurrentScoreLayout(const cvar_t *showPacketLoss) {
  const SCREENINFO &screen = gHUD.m_screenInfo;
  const int W = screen.width;
  ScoreLayout layout{};
  layout.packetLoss = showPacketLoss && showPacketLoss->value != 0 && W >= 400;
  // The width limits here match those of wide below: above 519 is the same as at least 520. A
  // change to one needs the same change to the other.
  const int boardWidth = layout.packetLoss ? (W > 519 ? 280 : 400) : (W > 439 ? 200 : 320);
  layout.base = (W - boardWidth) / 2;
  const bool wide = layout.packetLoss ? W >= 520 : W >= 440;
  layout.nameX = wide ? layout.base - 100 : layout.base + 20;
  layout.rowWidth = (layout.packetLoss ? 380 : 300) + (wide ? 120 : 0);
  layout.screenHeight = screen.height;
  layout.charHeight = screen.char_height;
  return layout;
}

struct ScoreRowColour {
  int r, g, b;
};

// The numbers of one row: kills / deaths, latency and, with its column, the packet loss.
void DrawScoreColumns(const ScoreLayout &layout, int y, int kills, int deaths, int latency, int packetLoss,
                ScoreRowColour numbers, ScoreRowColour late) {
  const int B = layout.base;
  gHUD.DrawHudNumberString(B + 170, y, B + 130, kills, numbers.r, numbers.g, numbers.b);
  DrawUtfString(B + 180, y, B + 200, "/", numbers.r, numbers.g, numbers.b);
  gHUD.DrawHudNumberString(B + 210, y, B + 185, deaths, numbers.r, numbers.g, numbers.b);
  char text[16];
  std::snprintf(text, sizeof(text), "%d", latency);
  gHUD.DrawHudStringReverse(B + 295, y, B + 245, text, late.r, late.g, late.b);
  if (!layout.packetLoss) return;
  // Negative is the alarm marker from DrawPlayers, not a measured loss.
  if (packetLoss < 0) {
    DrawUtfString(B + 370, y, B + 420, " !!!!", 255, 16, 16);
    return;
  }
  std::snprintf(text, sizeof(text), "  %d", packetLoss);
  DrawUtfString(B + 370, y, B + 420, text, late.r, late.g, late.b);
}

// Ignoring case lets "Red" and "red" count as one team wherever names are compared.
bool SameTeamName(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// The team of that name among the first `count`; 0 for none.
int FindScoreTeam(const char *name, int count) {
  for (int t = 1; t <= count; ++t)
    if (SameTeamName(g_TeamInfo[t].name, name)) return t;
  return 0;
}

// Cuts a name that is too long and always terminates it; out must have room for MAX_TEAM_NAME
// bytes.
void CopyScoreTeamName(char *out, const char *name) {
  std::snprintf(out, MAX_TEAM_NAME, "%s", name);
}

// The listed player not yet drawn (of the team given: "" for those without
// one, null for everyone) with the most kills, then the fewest deaths, then
// the lowest index; 0 for none.
int NextScoredPlayer(const char *team) {
  int best = 0;
  for (int i = 1; i <= kScoreLastListed; ++i) {
    // A null name means either an empty slot or a player already drawn since the last refresh,
    // which is how repeated calls walk down the ranking.
    if (!g_PlayerInfoList[i].name) continue;
    const extra_player_info_t &player = g_PlayerExtraInfo[i];
    if (team && !SameTeamName(player.teamname, team)) continue;
    // Strict comparisons leave a full tie with the lower index. With 10 kills each, 2 deaths ranks
    // ahead of 3.
    if (!best || player.frags > g_PlayerExtraInfo[best].frags ||
        (player.frags == g_PlayerExtraInfo[best].frags && player.deaths < g_PlayerExtraInfo[best].deaths))
      best = i;
  }
  return best;
}

}  // namespace

int CHudScoreboard::Init() {
  gHUD.AddHudElem(this);
  HOOK_ELEMENT_MESSAGE(m_scoreboard, ScoreInfo);
  HOOK_ELEMENT_MESSAGE(m_scoreboard, TeamScore);
  HOOK_ELEMENT_MESSAGE(m_scoreboard, TeamInfo);
  InitHUDData();
  m_background = gEngfuncs.register_variable("cl_scoreboard_bg", "1", 1);
  m_showPacketLoss = gEngfuncs.register_variable("cl_showpacketloss", "0", 1);
  return 1;
}

// Forgets all scores and teams. The element is switched off here and comes back on with the first
// ScoreInfo message.
void CHudScoreboard::InitHUDData() {
  std::memset(g_PlayerExtraInfo, 0, sizeof(g_PlayerExtraInfo));
  std::memset(g_TeamInfo, 0, sizeof(g_TeamInfo));
  m_iNumTeams = 0;
  m_iLastKilledBy = 0;
  m_fLastKillTime = 0;
  m_localPlayer = 0;
  m_flags &= ~HUD_ACTIVE;
  m_flags |= HUD_INTERMISSION;
}

int CHudScoreboard::MsgFunc_ScoreInfo(const char *, int size, void *buffer) {
  m_flags |= HUD_ACTIVE;
  BEGIN_READ(buffer, size);
  const int player = READ_BYTE();
  // Narrowing to 16 bits keeps the sign, so a negative kill count stays negative.
  const short frags = static_cast<short>(READ_SHORT());
  const short deaths = static_cast<short>(READ_SHORT());
  const short playerclass = static_cast<short>(READ_SHORT());
  const short team = static_cast<short>(READ_SHORT());
  // Checked after the whole message is read and before the table is touched, so a short message or
  // a bad player number changes nothing.
  if (READ_FAILED() || player < 1 || player > MAX_PLAYERS) return 1;
  extra_player_info_t &info = g_PlayerExtraInfo[player];
  info.frags = frags;
  info.deaths = deaths;
  info.playerclass = playerclass;
  info.teamnumber = team;
  return 1;
}

// A player's team changed: the team list is rebuilt from every player's team
// name, teams numbered in order of first appearance.
int CHudScoreboard::MsgFunc_TeamInfo(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int player = READ_BYTE();
  if (player < 1 || player > MAX_PLAYERS) return 1;
  const char *name = READ_STRING();
  if (READ_FAILED()) return 1;
  CopyScoreTeamName(g_PlayerExtraInfo[player].teamname, name);

  // Counts restart from zero because the loop below adds every player again.
  for (int t = 1; t <= m_iNumTeams; ++t) g_TeamInfo[t].players = 0;
  gHUD.GetAllPlayersInfo();
  m_iNumTeams = 0;
  for (int i = 1; i <= kScoreLastListed; ++i) {
    const char *team = g_PlayerExtraInfo[i].teamname;
    if (!team[0]) continue;
    // Searches only the teams numbered so far: "red", "blue", "Red" become teams 1, 2 and 1, with
    // two players in team 1.
    int t = FindScoreTeam(team, m_iNumTeams);
    if (!t) {
      t = ++m_iNumTeams;
      CopyScoreTeamName(g_TeamInfo[t].name, team);
    }
    ++g_TeamInfo[t].players;
  }
  for (int t = 1; t <= m_iNumTeams; ++t)
    if (g_TeamInfo[t].players < 1) g_TeamInfo[t] = team_info_t{};
  return 1;
}

int CHudScoreboard::MsgFunc_TeamScore(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int t = FindScoreTeam(READ_STRING(), m_iNumTeams);
  if (!t) return 1;
  const short frags = static_cast<short>(READ_SHORT());
  const short deaths = static_cast<short>(READ_SHORT());
  if (READ_FAILED()) return 1;
  // From here on SumTeams leaves this team's kills and deaths alone and works out only its latency
  // and packet loss.
  g_TeamInfo[t].scores_overriden = 1;
  g_TeamInfo[t].frags = frags;
  g_TeamInfo[t].deaths = deaths;
  return 1;
}

void CHudScoreboard::DeathMsg(int killer, int victim) {
  const cl_entity_s *local = gEngfuncs.get_local_player();
  const int me = local ? local->index : 0;
  if (victim != me && killer != 0) return;
  // A killer of 0 is stored as the local player, whose row then gets its own highlight instead of
  // the killer's red.
  m_iLastKilledBy = killer ? killer : me;
  // Kept in whole seconds: a death at 100.7 ends the highlight at 110.
  m_fLastKillTime = static_cast<int>(gHUD.m_time + kKillHighlightSeconds);
}

void CHudScoreboard::UserCmd_ShowScores() { m_showScores = 1; }
void CHudScoreboard::UserCmd_HideScores() { m_showScores = 0; }

int CHudScoreboard::Draw(float) {
  // The bit is cleared first and set again only when the board is really drawn, so it tells
  // whether the board is up this frame.
  gHUD.m_overlayFlags &= ~1;
  // The board shows while it is asked for, while the local player is dead, or during intermission.
  if (!m_showScores && gHUD.m_health.m_iHealth > 0 && !gHUD.m_intermission) return 1;
  gHUD.m_overlayFlags |= 1;
  // The last drawing nulled the names; without this refresh the board would come out empty.
  gHUD.GetAllPlayersInfo();

  const ScoreLayout layout = CurrentScoreLayout(m_showPacketLoss);
  const int B = layout.base, N = layout.nameX, W = gHUD.m_screenInfo.width;
  if (m_background && m_background->value != 0)
    gHUD.DrawDarkRectangle(N - 5, 10, layout.rowWidth, layout.screenHeight - 50);

  DrawUtfString(N, 15, B + 145, gHUD.m_teamplay ? "Teams" : "Player", 255, 140, 0);
  gHUD.DrawHudStringReverse(B + 170, 15, 0, "kills", 255, 140, 0);
  DrawUtfString(B + 180, 15, W, "/", 255, 140, 0);
  DrawUtfString(B + 190, 15, W, "deaths", 255, 140, 0);
  DrawUtfString(B + 260, 15, W, "latency", 255, 140, 0);
  if (layout.packetLoss) DrawUtfString(B + 340, 15, W, "pkt loss", 255, 140, 0);
  gEngfuncs.fill_rgba(N - 4, static_cast<int>(static_cast<float>(layout.charHeight) * 1.2f + 15),
                      layout.rowWidth - 2, 1, 255, 140, 0, 255);

  if (!gHUD.m_teamplay) {
    DrawPlayers(B, 2.0f, 0, nullptr);
    return 1;
  }
  // Must run before the first NextTeam, since it clears the marks left by the previous frame.
  SumTeams();
  float row = 2.0f;
  for (int t = NextTeam(); t && layout.Fits(row); t = NextTeam()) {
    team_info_t &team = g_TeamInfo[t];
    const int y = layout.RowY(row);
    if (team.ownteam) gEngfuncs.fill_rgba(N - 5, y, layout.rowWidth, layout.charHeight, 0, 0, 255, 70);
    DrawUtfString(N, y, B + 145, team.name, 255, 225, 55);
    DrawScoreColumns(layout, y, team.frags, team.deaths, team.ping, team.packetloss, {255, 225, 55}, {255, 160, 0});
    // Without this mark NextTeam would return the same team again.
    team.already_drawn = 1;
    // DrawPlayers returns the next free row, where the following team begins.
    row = static_cast<float>(DrawPlayers(B, row + 1, 10, team.name));
  }
  // The empty name selects players without a team, set half a row apart from the teams above.
  DrawPlayers(B, row + 0.5f, 0, "");
  return 1;
}

// Team totals from their players, unless the server gave a team its score.
void CHudScoreboard::SumTeams() {
  for (int t = 1; t <= m_iNumTeams; ++t) {
    team_info_t &team = g_TeamInfo[t];
    // Totals are rebuilt on each drawn frame, so they must start from zero or they would keep
    // growing.
    if (!team.scores_overriden) team.frags = team.deaths = 0;
    team.ping = team.packetloss = 0;
  }
  for (int i = 1; i <= kScoreLastListed; ++i) {
    const extra_player_info_t &player = g_PlayerExtraInfo[i];
    const int t = player.teamname[0] ? FindScoreTeam(player.teamname, m_iNumTeams) : 0;
    if (!t) continue;
    team_info_t &team = g_TeamInfo[t];
    if (!team.scores_overriden) {
      team.frags = static_cast<short>(team.frags + player.frags);
      team.deaths = static_cast<short>(team.deaths + player.deaths);
    }
    team.ping = static_cast<short>(team.ping + g_PlayerInfoList[i].ping);
    team.packetloss = static_cast<short>(team.packetloss + g_PlayerInfoList[i].packetloss);
    if (i == m_localPlayer) team.ownteam = 1;
  }
  for (int t = 1; t <= m_iNumTeams; ++t) {
    team_info_t &team = g_TeamInfo[t];
    team.already_drawn = 0;
    // Guards the averages below against division by zero.
    if (team.players <= 0) continue;
    // Turns the sum into a whole-number average: 40 and 75 over two players give 57.
    team.ping = static_cast<short>(team.ping / team.players);
    team.packetloss = static_cast<short>(team.packetloss / team.players);
  }
}

// The team not yet drawn with the most kills (then the fewest deaths, then
// the lowest number); 0 when all are drawn.
int CHudScoreboard::NextTeam() const {
  int best = 0;
  for (int t = 1; t <= m_iNumTeams; ++t) {
    const team_info_t &team = g_TeamInfo[t];
    if (team.already_drawn) continue;
    if (!best || team.frags > g_TeamInfo[best].frags ||
        (team.frags == g_TeamInfo[best].frags && team.deaths < g_TeamInfo[best].deaths))
      best = t;
  }
  return best;
}

// Draws the players that NextScoredPlayer yields until none is left or the screen is full, and
// returns the row after the last one. A null team means everyone, an empty one those without a
// team. Each player drawn is used up until the next refresh.
int CHudScoreboard::DrawPlayers(int base, float row, int indent, const char *team) {
  const ScoreLayout layout = CurrentScoreLayout(m_showPacketLoss);
  const int N = layout.nameX;
  for (int i = NextScoredPlayer(team); i && layout.Fits(row); i = NextScoredPlayer(team)) {
    const int y = layout.RowY(row);
    const float *colour = GetClientColor(i);
    const ScoreRowColour rowColour{static_cast<int>(colour[0] * 255), static_cast<int>(colour[1] * 255),
                              static_cast<int>(colour[2] * 255)};
    const bool killedMe = i == m_iLastKilledBy && m_fLastKillTime != 0 &&
                          static_cast<float>(m_fLastKillTime) > gHUD.m_time;
    if (killedMe && i == m_localPlayer)
      gEngfuncs.fill_rgba(N - 5, y, layout.rowWidth, layout.charHeight, 80, 155, 0, 70);
    else if (killedMe)
      gEngfuncs.fill_rgba(N - 5, y, layout.rowWidth, layout.charHeight, 255, 0, 0,
                          static_cast<int>((static_cast<float>(m_fLastKillTime) - gHUD.m_time) * 15));
    else if (i == m_localPlayer)
      gEngfuncs.fill_rgba(N - 5, y, layout.rowWidth, layout.charHeight, 0, 0, 255, 70);

    const hud_player_info_t &info = g_PlayerInfoList[i];
    DrawUtfString(N + indent, y, base + 145, info.name, rowColour.r, rowColour.g, rowColour.b);
    const int loss = info.packetloss >= kScorePacketLossAlarm ? -1 : info.packetloss;
    DrawScoreColumns(layout, y, g_PlayerExtraInfo[i].frags, g_PlayerExtraInfo[i].deaths, info.ping, loss, rowColour,
               rowColour);
    g_PlayerInfoList[i].name = nullptr;  // drawn; the next refresh brings it back
    row += 1;
  }
  return static_cast<int>(row);
}
