// The bots: their creation, their slots across map changes, bot.cfg and the
// "bot" variable, the quota, and the bot's own answers to damage and use.
#include "bot.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bot_camera.h"
#include "client.h"
#include "game_entry.h"
#include "gamerules.h"
#include "library_bots.h"
#include "util.h"

// Creates and keeps the server's bots, which are fake clients whose entity is a CBot. BotCreate
// picks a skin, name and skill, claims an entry in bot_respawn and passes its index through the
// client's info keys; CBot::Spawn reads them back and ties itself to that entry. The entry
// outlives the bot: BotLevelChange or a clock that runs backwards marks it held, and
// BotFrameBeforeRules then makes the held bots again one at a time. BotFrameBetweenRules takes
// commands from bot.cfg and the "bot" variable, and BotFrameAfter tops the bots up to max_bots.
// The three frame steps share the timers below, so they must run in that order every frame.
int f_botskill = 3;
int f_Observer = 0;
int f_botdontshoot = 0;
int max_bots = 0;
int min_bots = 0;
// The game time after which BotFrameAfter next checks the quota. Each re-creation pushes it back,
// so held bots return before the quota adds new ones.
float bot_check_time = 10.0f;
// A bot finds its entry here through the "index" key of its client info, so an entry must keep its
// place while its bot lives.
BotSlot bot_respawn[kBotSlots];

namespace {

struct BuiltInSkin {
  const char *skin;
  const char *name;
};
constexpr BuiltInSkin kSkins[10] = {{"zazezu", "Zazezu"}, {"gina", "Gina"},       {"gman", "G-Man"},
                                    {"corwin", "Corwin"}, {"helmet", "Helmet"},   {"hgrunt", "H-Grunt"},
                                    {"recon", "Recon"},   {"robo", "Robo"},       {"scientist", "Scientist"},
                                    {"zombie", "Zombie"}};
// 1 for a built-in skin already drawn in the current round. At least one entry is 0 between draws,
// which is what ends the search in DrawBuiltInSkin.
int skin_used[10];

// The values are row numbers of kPainLines, so the two must stay in the same order.
enum VoiceSet { kNoVoice = 0, kSoldierVoice = 1, kGuardVoice = 2, kScientistVoice = 3 };
// Row 0 holds only null pointers, so kNoVoice has to be ruled out before a line is picked. The
// other rows are full, which the draw of 0 to 4 in CBot::TakeDamage relies on.
const char *const kPainLines[4][5] = {
    {},
    {"hgrunt/gr_pain1.wav", "hgrunt/gr_pain2.wav", "hgrunt/gr_pain3.wav", "hgrunt/gr_pain4.wav", "hgrunt/gr_pain5.wav"},
    {"zazezu/ba_bring.wav", "zazezu/ba_pain1.wav", "zazezu/ba_pain2.wav", "zazezu/ba_pain3.wav", "zazezu/ba_die1.wav"},
    {"scientist/sci_fear8.wav", "scientist/sci_fear13.wav", "scientist/sci_fear14.wav", "scientist/sci_fear15.wav",
     "scientist/sci_pain3.wav"},
};

// The frame's bookkeeping.
float previous_time = 0;
// When the next held bot is made again, in game time; 0 while none is due.
float respawn_time = 0;
float check_server_cmd = 0;
// No bot.cfg line is read before this game time. "addbot" and "pause" move it forward.
float pause_time = 0;
// Stays set across map changes, so bot.cfg is run once and not again on each map.
bool cfg_started = false;
char *cfg_text = nullptr;  // the loaded bot.cfg while lines are left
size_t cfg_length = 0;
size_t cfg_pos = 0;

bool Dedicated() { return g_engfuncs.is_dedicated_server() != 0; }

// A text to every client's console area; also on standard output on a
// dedicated server. Names and skins reach the client's template only as its
// parameters.
void TellAll(const char *text, const char *p1 = nullptr, const char *p2 = nullptr) {
  UTIL_ClientPrintAll(HUD_PRINTNOTIFY, text, p1, p2);
  if (!Dedicated()) return;
  // Fills in the parameters the way the client does: the first two "%s" take p1 and p2, and a null
  // one or a further "%s" prints nothing. Any other percent sign is printed as it stands.
  const char *params[2] = {p1, p2};
  int next = 0;
  for (const char *c = text; *c; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      const char *param = next < 2 && params[next] ? params[next] : "";
      std::fputs(param, stdout);
      ++next;
      ++c;
    } else {
      std::fputc(*c, stdout);
    }
  }
}

void StandardOutput(const char *text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// A decimal integer; false when the text holds none.
bool ReadNumber(const char *text, int *value) {
  // On failure *value is left alone, so a caller can put its default there first, as CBot::Spawn
  // does. Text after the digits is ignored: "4 x" reads as 4. Numbers beyond the int range are
  // clamped, and those too large for a long are refused.
  if (!text || !*text) return false;
  char *end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  *value = static_cast<int>(number < -2147483647L ? -2147483647L : number > 2147483647L ? 2147483647L : number);
  return true;
}

// A custom skin is looked for only when it is a plain name: letters, digits,
// '_' and '-', so it never reaches into other folders.
bool PlainSkinName(const char *skin) {
  if (!*skin) return false;
  for (const char *c = skin; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-') return false;
  return true;
}

bool FolderExists(const char *path) {
  struct stat info{};
  return stat(path, &info) == 0;
}

bool CustomSkinExists(const char *skin) {
  if (!PlainSkinName(skin)) return false;
  // The buffers fit together: at most 255 characters of folder, 15 of "/models/player/" and the 16
  // that BotCreate leaves of a skin come to 286, below the 320 of path.
  char folder[256] = "";
  g_engfuncs.game_directory(folder);
  folder[sizeof(folder) - 1] = '\0';
  char path[320];
  std::snprintf(path, sizeof(path), "%s/models/player/%s", folder, skin);
  if (FolderExists(path)) return true;
  // The second try is relative to the server's working directory.
  std::snprintf(path, sizeof(path), "orbisk/models/player/%s", skin);
  return FolderExists(path);
}

// Deals the ten skins like a shuffled deck, so none repeats until all have been drawn. A random
// start moves on to the next unused skin, wrapping at the end: with 8 and 9 used, a draw of 8
// gives 0.
int DrawBuiltInSkin() {
  int index = g_engfuncs.random_long(0, 9);
  if (index < 0 || index > 9) index = 0;
  while (skin_used[index]) index = (index + 1) % 10;
  skin_used[index] = 1;
  bool all = true;
  for (int used : skin_used) all = all && used;
  // The round is cleared as soon as its last skin is taken, that one included, so the next call
  // finds a free entry and its loop ends.
  if (all)
    for (int &used : skin_used) used = 0;
  return index;
}

// The comparison is exact and the table is in lower case, so the caller lowers the skin first. -1
// means the skin is not built in.
int FindSkin(const char *skin) {
  for (int i = 0; i < 10; ++i)
    if (std::strcmp(kSkins[i].skin, skin) == 0) return i;
  return -1;
}

// Null for an empty or freed edict and for a human player, whom the dynamic_cast turns away. This
// lets the frame step go over all client slots without knowing which hold bots.
CBot *BotOf(edict_t *e) {
  if (!e || e->free || !e->private_data) return nullptr;
  return dynamic_cast<CBot *>(CBaseEntity::Instance(e));
}

}  // namespace

// Blanks, control characters, bytes above '~' and double quotes are dropped, not replaced: "Big
// Bob" becomes "BigBob". BotLevelChange puts the name in quotes in a kick command and needs it
// free of them. The result can be empty.
void BotCleanName(const char *name, char *out, size_t size) {
  size_t n = 0;
  for (const char *c = name ? name : ""; *c && n + 1 < size; ++c)
    if (*c >= '!' && *c <= '~' && *c != '"') out[n++] = *c;
  if (size) out[n] = '\0';
}

// Text that is missing, no number or outside 1 to 5 gives f_botskill, which itself may hold any
// number; BotSkillIndex clamps it when the bot spawns.
int BotSkillOf(const char *text) {
  int skill = 0;
  if (text && *text && ReadNumber(text, &skill) && skill >= 1 && skill <= 5) return skill;
  return f_botskill;
}

// Skill 1 gives 0 and 5 gives 4; 0 is raised to 1 and 9 lowered to 5 first, so the result is a
// valid index into a table of five.
int BotSkillIndex(int skill) { return (skill < 1 ? 1 : skill > 5 ? 5 : skill) - 1; }

// Does nothing lasting in the slot table or the engine until the skin is known and a free entry is
// found.
void BotCreate(const char *skinArg, const char *nameArg, const char *skillArg) {
  char skin[17];
  int builtIn;
  if (skinArg && *skinArg) {
    // Keeps 16 characters, the same as BotSlot::skin, so a skin survives the trip through the slot
    // and back uncut.
    std::snprintf(skin, sizeof(skin), "%s", skinArg);
    for (char *c = skin; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    builtIn = FindSkin(skin);
  } else {
    builtIn = DrawBuiltInSkin();
    std::snprintf(skin, sizeof(skin), "%s", kSkins[builtIn].skin);
  }

  char name[32];
  if (builtIn < 0) {
    if (!CustomSkinExists(skin)) {
      TellAll("model \"%s\" is unknown.\n", skin);
      TellAll("use zazezu, gina, gman, corwin, helmet, hgrunt,\n");
      TellAll("    recon, robo, scientist, or zombie\n");
      return;
    }
    // Only a given skin can get here with builtIn below 0, so skinArg is not null. The bot is
    // named after the skin as it was typed, cut to 16 characters, and nameArg plays no part.
    std::snprintf(name, 17, "%s", skinArg);
  } else {
    std::snprintf(name, sizeof(name), "%s", nameArg && *nameArg ? nameArg : kSkins[builtIn].name);
  }
  char clean[32];
  BotCleanName(name, clean, sizeof(clean));
  // A name with nothing printable left takes the skin's own.
  if (!clean[0]) BotCleanName(builtIn >= 0 ? kSkins[builtIn].name : skin, clean, sizeof(clean));

  const int skill = BotSkillOf(skillArg);

  // The slot is found before the engine is asked for a client, so a full
  // table never leaves a client behind.
  int index = 0;
  while (index < kBotSlots && bot_respawn[index].in_use) ++index;
  if (index == kBotSlots) {
    TellAll("Can't create bot!\n");
    return;
  }
  edict_t *e = g_engfuncs.create_fake_client(clean);
  if (!e) {
    TellAll("Max. Players reached.  Can't create bot!\n");
    return;
  }

  // The slot is filled before the spawn below, because CBot::Spawn looks it up and completes it.
  // Its empty name also keeps BotFrameBeforeRules from taking it for a slot whose bot has gone.
  BotSlot &slot = bot_respawn[index];
  slot.in_use = true;
  slot.name[0] = '\0';  // named at spawn
  slot.player = nullptr;
  std::snprintf(slot.skin, sizeof(slot.skin), "%s", skin);
  std::snprintf(slot.skill, sizeof(slot.skill), "%d", skill);

  // The text is formatted twice. "%%s" comes out of this first pass as "%s", so with skill 3 the
  // template ends in "skill=3" and still has two places for the name and skin.
  TellAll(UTIL_VarArgs("Creating bot \"%%s\" using model %%s with skill=%d\n", skill), clean, skin);

  // The order matters: the CBot must be the entity's object before it connects and spawns, and the
  // info keys must be set before DispatchSpawn, since Spawn reads "index", "skill" and "model"
  // from them.
  GetClassPtr(reinterpret_cast<CBot *>(&e->v));
  char *info = g_engfuncs.info_key_buffer(e);
  const int client = ENTINDEX(e);
  char number[8];
  g_engfuncs.set_client_key_value(client, info, "model", skin);
  g_engfuncs.set_client_key_value(client, info, "skill", slot.skill);
  std::snprintf(number, sizeof(number), "%d", index);
  g_engfuncs.set_client_key_value(client, info, "index", number);

  char reject[128] = "";
  ClientConnect(e, clean, "127.0.0.1", reject);
  DispatchSpawn(e);
}

// --- The bot --------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(bot, CBot)

void CBot::Spawn() {
  CBasePlayer::Spawn();
  // Assigned after the base spawn and not or-ed in, so these two flags replace whatever the base
  // class left there.
  pev->flags = FL_CLIENT | kFakeClientFlag;

  char *info = g_engfuncs.info_key_buffer(edict());
  int index = -1;
  // A missing, unreadable or out-of-range index becomes -1, and such a bot plays without a slot.
  if (!ReadNumber(g_engfuncs.info_key_value(info, "index"), &index) || index < 0 || index >= kBotSlots) index = -1;
  m_iSlot = index;
  if (index >= 0) {
    BotSlot &slot = bot_respawn[index];
    slot.player = this;
    // Taken from the entity and not from BotCreate's argument, so the slot holds the name the
    // player really has; BotLevelChange kicks by it.
    std::snprintf(slot.name, sizeof(slot.name), "%s", STRING(pev->netname));
    // Ends a re-creation: the slot may still read kRecreating from BotFrameBeforeRules, and only
    // an idle slot is given back when its bot is gone.
    slot.state = BotSlotState::kIdle;
  }

  pev->ideal_yaw = pev->v_angle.y;
  pev->yaw_speed = 20;
  m_fWasStopped = 1;
  m_vecLastOrigin = pev->origin;
  m_flNextShotTime = 0;

  // ReadNumber leaves this default in place when the key holds no number.
  int skill = f_botskill;
  ReadNumber(g_engfuncs.info_key_value(info, "skill"), &skill);
  m_iSkillIndex = BotSkillIndex(skill);

  m_flMaxSpeed = g_engfuncs.cvar_float("sv_maxspeed");
  m_flNextSpeedCheck = gpGlobals->time + 2;
  m_LadderDir = BotLadder::kOff;
  m_WanderTurn = g_engfuncs.random_long(1, 100) > 50 ? BotWanderTurn::kRight : BotWanderTurn::kLeft;
  m_flPauseUntil = 0;
  m_flNextItemSearch = 0;

  // In team play the team's name stands in for the model, so the voice chosen below follows the
  // team.
  const char *model = g_pGameRules && g_pGameRules->IsTeamplay() ? g_pGameRules->GetTeamID(this)
                                                                  : g_engfuncs.info_key_value(info, "model");
  std::snprintf(m_szModelName, sizeof(m_szModelName), "%s", model ? model : "");
  if (!std::strcmp(m_szModelName, "hgrunt") || !std::strcmp(m_szModelName, "recon"))
    m_iVoiceSet = kSoldierVoice;
  else if (!std::strcmp(m_szModelName, "zazezu"))
    m_iVoiceSet = kGuardVoice;
  else if (!std::strcmp(m_szModelName, "scientist"))
    m_iVoiceSet = kScientistVoice;
  else
    m_iVoiceSet = kNoVoice;
  // The bot stays silent for its first five seconds, the same wait as between two pain lines.
  m_flNextPainLine = gpGlobals->time + 5;

  m_fUsingHealthCharger = m_fUsingSuitCharger = m_fUsingButton = m_fLiftMoving = 0;
  m_fSawTripmine = m_fShootTripmine = 0;
  m_flNextInventory = 0;
  m_flWallIgnoreUntil = 0;
  m_flUserLastSeen = 0;
  m_flWallLeftSince = m_flWallRightSince = 0;
  m_pEnemy = nullptr;
  m_pFollowUser = nullptr;
  m_pPickup = nullptr;
  m_flGaussChargeEnd = -1;
}

// The use key of a team-mate toggles following. A bot with an enemy only answers and changes
// nothing; one that follows somebody stops, whoever of the team pressed the key; otherwise it
// follows the one who did. Outside team play, or for a player of another team, nothing happens.
void CBot::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  if (!g_pGameRules || !g_pGameRules->IsTeamplay() || !activator || !activator->IsPlayer()) return;
  if (!UTIL_TeamsMatch(g_pGameRules->GetTeamID(this), g_pGameRules->GetTeamID(activator))) return;
  const char *sound;
  if (m_pEnemy) {
    sound = "zazezu/ba_raincheck.wav";
  } else if (m_pFollowUser) {
    sound = "zazezu/seeya.wav";
    m_pFollowUser = nullptr;
    m_flUserLastSeen = 0;
  } else {
    sound = "zazezu/teamup2.wav";
    m_pFollowUser = static_cast<CBasePlayer *>(activator);
    m_flUserLastSeen = gpGlobals->time;
  }
  // The voices are loaded only where a player listens.
  if (!Dedicated()) g_engfuncs.emit_sound(activator->edict(), CHAN_VOICE, sound, 1.0f, 0.8f, 0, PITCH_NORM);
}

int CBot::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  const int result = CBasePlayer::TakeDamage(inflictor, attacker, damage, damage_bits);
  // Damage without an attacker is put down to the world entity, so `from` can be used without a
  // null check.
  entvars_t *from = attacker ? attacker : VARS(INDEXENT(0));
  // A bot already fighting keeps its aim. Otherwise it turns toward the source and lets go of any
  // charger, so that the hit interrupts charging.
  if (!m_pEnemy) {
    pev->ideal_yaw = YawToward(from->origin);
    m_fUsingHealthCharger = m_fUsingSuitCharger = 0;
  }
  CBaseEntity *hitter = attacker ? CBaseEntity::Instance(attacker) : nullptr;
  // Speaks only to human players, since a bot's IsNetClient returns 0, and only if it survived the
  // damage applied above, is within 400 units and wins an even draw. The sound comes from the
  // attacker's entity, so he hears it at his own place.
  if (m_iVoiceSet != kNoVoice && hitter && hitter->IsNetClient() && gpGlobals->time >= m_flNextPainLine &&
      pev->health > 0 && !Dedicated() && (from->origin - pev->origin).Length() <= 400 &&
      g_engfuncs.random_long(1, 100) <= 50) {
    m_flNextPainLine = gpGlobals->time + 5;
    const char *line = kPainLines[m_iVoiceSet][g_engfuncs.random_long(0, 4)];
    g_engfuncs.emit_sound(ENT(from), CHAN_VOICE, line, g_engfuncs.random_float(0.9f, 1.0f), 0.8f, 0, PITCH_NORM);
  }
  return result;
}

float CBot::YawToward(const Vector &point) const { return BotNormalise(UTIL_VecToYaw(point - pev->origin)); }

// One step is enough for angles from -540 to 540: 270 becomes -90 and -190 becomes 170. Beyond
// that the result is still out of range, as 900 gives 540.
float BotNormalise(float angle) {
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;
  return angle;
}

// --- bot.cfg and the "bot" variable ----------------------------------------------------

void BotReadLine(const char *text, size_t length, size_t *pos, char (&line)[kBotLineLength + 1]) {
  // From "\taddbot   gina \r\nmap" this yields "addbot gina" and leaves *pos at the "m". An empty
  // line yields an empty string but still moves *pos on, so a caller that loops until the end of
  // the text does finish.
  size_t i = *pos;
  size_t n = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (i < length && text[i] != '\n' && text[i] != '\r') {
    const char c = text[i] == '\t' ? ' ' : text[i];
    ++i;
    // A longer line is cut at 79 characters; its rest is no line of its own.
    if (n == kBotLineLength || (c == ' ' && n > 0 && line[n - 1] == ' ')) continue;
    line[n++] = c;
  }
  if (i < length && text[i] == '\r') {
    ++i;
    // A lone carriage return ends the line without eating the next one's
    // first character.
    if (i < length && text[i] == '\n') ++i;
  } else if (i < length) {
    ++i;
  }
  *pos = i;
  while (n > 0 && line[n - 1] == ' ') --n;
  // The loop above stops at kBotLineLength characters, so n is at most 79 and the end mark fits
  // the array.
  line[n] = '\0';
}

// "addbot gina Bob 2 x" splits into "addbot", "gina", "Bob" and "2 x". It counts on BotReadLine
// having removed outer and double blanks, which would otherwise give empty words.
void BotSplitLine(const char *line, BotWords *words) {
  words->count = 0;
  const char *start = line;
  while (words->count < 3) {
    const char *blank = std::strchr(start, ' ');
    if (!blank) break;
    std::snprintf(words->word[words->count++], kBotLineLength + 1, "%.*s", static_cast<int>(blank - start), start);
    start = blank + 1;
  }
  // An empty line still gets one empty word, so callers may read word[0] without looking at count.
  if (*start || words->count == 0) std::snprintf(words->word[words->count++], kBotLineLength + 1, "%s", start);
}

namespace {

// A value command's number: false (and said) when the line has none.
bool ValueOf(const BotWords &words, int *value) {
  if (ReadNumber(words.arg(1), value)) return true;
  ALERT(at_console, "bot.cfg: \"%s\" needs a number\n", words.word[0]);
  return false;
}

// One bot.cfg line; false when the reading stops for this frame.
bool RunConfigLine(const char *line) {
  // Blank lines and comments cost no time: the reading goes on with the next line in the same
  // frame.
  if (!line[0] || line[0] == '#') return true;
  BotWords words;
  BotSplitLine(line, &words);
  const char *command = words.word[0];
  const float now = gpGlobals->time;
  int value = 0;
  if (FStrEq(command, "addbot")) {
    BotCreate(words.arg(1), words.arg(2), words.arg(3));
    // Holds the rest of the file back for a second, so a list of "addbot" lines brings in one bot
    // per second.
    pause_time = now + 1;
    return false;
  }
  if (FStrEq(command, "botskill") || FStrEq(command, "observer") || FStrEq(command, "botdontshoot")) {
    if (ValueOf(words, &value))
      (FStrEq(command, "botskill") ? f_botskill : FStrEq(command, "observer") ? f_Observer : f_botdontshoot) = value;
    return true;
  }
  if (FStrEq(command, "min_bots")) {
    if (!ValueOf(words, &value)) return true;
    min_bots = value < 0 ? 0 : value;
    if (Dedicated()) StandardOutput(UTIL_VarArgs("min_bots set to %d\n", min_bots));
    return true;
  }
  if (FStrEq(command, "max_bots")) {
    if (!ValueOf(words, &value)) return true;
    // The quota leaves at least one client slot: with 16 slots, 16 or 20 becomes 15. A negative
    // value is kept and adds no bots, as no count is below it.
    max_bots = value >= gpGlobals->max_clients ? gpGlobals->max_clients - 1 : value;
    if (Dedicated()) StandardOutput(UTIL_VarArgs("max_bots set to %d\n", max_bots));
    return true;
  }
  if (FStrEq(command, "pause")) {
    if (!ValueOf(words, &value)) return true;
    pause_time = now + static_cast<float>(value);
    return false;
  }
  // Any other line goes to the engine as a server command. The array holds the 79 characters, the
  // line feed and the end mark.
  char text[kBotLineLength + 2];
  std::snprintf(text, sizeof(text), "%s\n", line);
  ALERT(at_console, "executing server command: %s", text);
  if (Dedicated()) StandardOutput(UTIL_VarArgs("executing server command: %s", text));
  g_engfuncs.server_command(text);
  return true;
}

// Works through the file over many frames. The text stays loaded and cfg_pos keeps the place while
// "addbot" or "pause" holds the reading up, and the file is freed once the end is reached.
void RunConfigFile() {
  const float now = gpGlobals->time;
  if (!cfg_started) {
    cfg_started = true;
    ALERT(at_console, "Executing bot.cfg\n");
    int length = 0;
    cfg_text = reinterpret_cast<char *>(g_engfuncs.load_file("bot.cfg", &length));
    cfg_length = cfg_text && length > 0 ? static_cast<size_t>(length) : 0;
    cfg_pos = 0;
    if (!cfg_text) ALERT(at_console, "bot.cfg file not found\n");
    // Lets the first line run in this same frame.
    pause_time = now;
  }
  while (cfg_text && now >= pause_time) {
    if (cfg_pos >= cfg_length) {
      g_engfuncs.free_file(cfg_text);
      cfg_text = nullptr;
      break;
    }
    char line[kBotLineLength + 1];
    BotReadLine(cfg_text, cfg_length, &cfg_pos, line);
    if (!RunConfigLine(line)) break;
  }
}

// Lets the server console give one bot command by setting the "bot" variable. Only the first line
// of its value counts.
void RunBotVariable() {
  const float now = gpGlobals->time;
  if (now < check_server_cmd) return;
  check_server_cmd = now + 1;
  const char *value = g_engfuncs.cvar_string("bot");
  if (!value || !*value) return;
  char line[kBotLineLength + 1];
  size_t pos = 0;
  BotReadLine(value, std::strlen(value), &pos, line);
  BotWords words;
  BotSplitLine(line, &words);
  const char *command = words.word[0];
  int number = 0;
  if (FStrEq(command, "addbot")) {
    StandardOutput("adding new bot...\n");
    BotCreate(words.arg(1), words.arg(2), words.arg(3));
  } else if (FStrEq(command, "botskill") || FStrEq(command, "botdontshoot")) {
    // A reference, so the same branch can set the chosen setting or, when no number follows,
    // report its present value.
    int &setting = FStrEq(command, "botskill") ? f_botskill : f_botdontshoot;
    if (ReadNumber(words.arg(1), &number)) {
      setting = number;
      StandardOutput(UTIL_VarArgs("setting %s to %d\n", command, number));
    } else {
      StandardOutput(UTIL_VarArgs("%s is %d\n", command, setting));
    }
  }
  // Emptied after any command, known or not, so that it is carried out once and not again at the
  // next poll.
  g_engfuncs.set_cvar_string("bot", "");
}

}  // namespace

// --- The frame's steps -------------------------------------------------------------------

void BotFrameBeforeRules() {
  const float now = gpGlobals->time;
  // Every bot thinks, whether or not the disconnect cleared its flags: a
  // kicked bot's think is what gives its slot back.
  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (CBot *bot = BotOf(INDEXENT(i))) bot->BotThink();
  // A slot whose bot is gone altogether (its client slot taken anew) is
  // free again.
  for (BotSlot &slot : bot_respawn)
    if (slot.in_use && slot.state == BotSlotState::kIdle && !slot.player.Get() && slot.name[0]) slot.in_use = false;

  // respawn_time then stays at 5 while the game is over, so the cameras are released once and not
  // every frame. It also schedules the bots that BotLevelChange holds for when the next map's
  // clock reaches 5.
  if (g_fGameOver && respawn_time < 1) {
    respawn_time = 5;
    BotCamerasOff();
  }
  // Game time starts afresh on a new map, so a clock behind the last frame's shows the change.
  // Bots that no level change has held yet are held here.
  if (previous_time > now) {
    bot_check_time = now + 10;
    for (BotSlot &slot : bot_respawn) {
      if (slot.in_use && slot.state != BotSlotState::kHeld) {
        slot.state = BotSlotState::kHeld;
        respawn_time = 5;
      }
    }
  }
  // Held bots return one per second: three of them come at about 5, 6 and 7 seconds, and the pass
  // after that finds none and sets the timer to 0.
  if (!g_fGameOver && respawn_time > 1 && now >= respawn_time) {
    bot_check_time = now + 5;
    BotSlot *next = nullptr;
    for (BotSlot &slot : bot_respawn)
      if (slot.state == BotSlotState::kHeld) {
        next = &slot;
        break;
      }
    if (next) {
      next->state = BotSlotState::kRecreating;
      // Freed first so that a full table still has room for this bot. The state is no longer
      // kHeld, so the slot is not picked again even if the creation fails or uses another entry.
      next->in_use = false;
      // BotCreate clears and rewrites the slot it takes, so its arguments must not point into that
      // slot.
      BotSlot old = *next;  // the new bot may take this very slot
      BotCreate(old.skin, old.name, old.skill);
      respawn_time = now + 1;
    } else {
      respawn_time = 0;
    }
  }
}

void BotFrameBetweenRules() {
  RunConfigFile();
  RunBotVariable();
}

void BotFrameAfter() {
  const float now = gpGlobals->time;
  // Drops the one-second wait RunBotVariable has set, so the variable is read again next frame.
  check_server_cmd = 0;
  if (now > bot_check_time) {
    bot_check_time = now + 5;
    int count = 0;
    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
      edict_t *e = INDEXENT(i);
      if (e && !e->free && e->private_data && e->v.takedamage != DAMAGE_NO) ++count;
    }
    // Humans count toward the quota too, and one check adds at most one bot: with max_bots at 4,
    // two humans and one bot bring in one more, and the next check adds none.
    if (count < max_bots) BotCreate(nullptr, nullptr, nullptr);
  }
  // Must come last in the frame, as BotFrameBeforeRules compares the next frame's clock with it to
  // notice a new map.
  previous_time = now;
}

void BotLevelChange() {
  BotCamerasOff();
  for (BotSlot &slot : bot_respawn) {
    if (!slot.in_use) continue;
    // The name holds no double quote, so the command's quotes stay whole.
    g_engfuncs.server_command(UTIL_VarArgs("kick \"%s\"\n", slot.name));
    // Being held keeps the slot, with its skin, name and skill, from being freed as one whose bot
    // has gone.
    slot.state = BotSlotState::kHeld;
  }
}

// The values repeat the initial ones at the top, so a changed default has to be changed in both
// places.
void BotResetForTests() {
  f_botskill = 3;
  f_Observer = f_botdontshoot = 0;
  max_bots = min_bots = 0;
  bot_check_time = 10;
  for (BotSlot &slot : bot_respawn) slot = BotSlot{};
  for (int &used : skin_used) used = 0;
  previous_time = respawn_time = check_server_cmd = pause_time = 0;
  // The text came from the engine's load_file, so it goes back through free_file before the
  // pointer is cleared.
  if (cfg_text) g_engfuncs.free_file(cfg_text);
  cfg_text = nullptr;
  cfg_started = false;
  cfg_length = cfg_pos = 0;
}

namespace {
void PrecacheBots() { UTIL_PrecacheOther("entity_botcam"); }

// Filled by position, so the entries must stay in the order in which LibraryBotHooks declares its
// members.
const LibraryBotHooks kZombieBots = {BotFrameBeforeRules, BotFrameBetweenRules, BotFrameAfter, BotClientCommand,
                                     BotLevelChange,      BotPlayerSpawned,     PrecacheBots};
}  // namespace

const LibraryBotHooks *ZombieBots() { return &kZombieBots; }
