// The entry points through which the engine reports what clients and the
// server do: connection, commands, chat, user info, frames and levels.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <strings.h>

#include "client.h"
#include "game_entry.h"
#include "gamerules.h"
#include "library_data.h"
#include "player.h"
#include "profile_hooks.h"
#include "rule_sets.h"
#include "soundent.h"
#include "spectator.h"
#include "user_messages.h"
#include "util.h"

// Turns engine callbacks into calls on the player object, the game rules and the hooks that a
// profile may replace. A callback first resolves its edict through PlayerOf or SpectatorOf and
// does little or nothing when no fitting object is there. Chat and typed commands go from
// ClientCommand through validation to text messages and the log, while joining, leaving and
// renaming also update the slot or tell the rules. The rules pointer may be null in several of
// these entries, which then fall back to a default. g_fGameOver stops disconnect handling and the
// later part of each frame.
int g_fGameOver = 0;
// When non-zero, ClientPrecache also loads the human grunt, so it has to be set before that runs.
int giPrecacheGrunt = 0;

namespace {

constexpr float kChatInterval = 1.0f;
constexpr float kSuicideInterval = 1.0f;
enum { CHAT_LINE = 128, CLIENT_TEXT = 256 };
// A line sent as "SayText" (an index byte, the text and its NUL) within the
// engine's limit for one message.
enum { SAY_TEXT_LINE = MAX_USER_MSG_DATA - 1 };
enum { CUSTOM_LOGO = 3 };

// The player behind a client slot: none when the slot has no game object or
// the object is not a player.
CBasePlayer *PlayerOf(edict_t *e) {
  // The private data is checked first, so an edict without a game object is never handed to
  // Instance.
  CBaseEntity *entity = e && e->private_data ? CBaseEntity::Instance(e) : nullptr;
  return entity && entity->IsPlayer() ? static_cast<CBasePlayer *>(entity) : nullptr;
}

const char *NameOf(entvars_t *pev) { return STRING(pev->netname); }

// Works in place and keeps the length, so "50% up" becomes "50  up" and no format directive is
// left in text that is passed on.
void ReplacePercent(char *text) {
  for (char *c = text; *c; ++c)
    if (*c == '%') *c = ' ';
}

// The sender's index goes before the text, the layout SayTextTo uses as well. Nothing else may
// open a message between begin and end.
void SayTextToAll(int sender, const char *line) {
  g_engfuncs.message_begin(MSG_ALL, gmsgSayText, nullptr, nullptr);
  g_engfuncs.write_byte(sender);
  g_engfuncs.write_string(line);
  g_engfuncs.message_end();
}

void SayTextTo(CBaseEntity *receiver, int sender, const char *line) {
  g_engfuncs.message_begin(MSG_ONE, gmsgSayText, nullptr, receiver->edict());
  g_engfuncs.write_byte(sender);
  g_engfuncs.write_string(line);
  g_engfuncs.message_end();
}

// A log line about a player and a quoted text.
void LogPlayerLine(edict_t *e, const char *what, const char *quoted) {
  char identity[192];
  UTIL_LogIdentity(e, identity, sizeof(identity));
  UTIL_LogPrintf("%s %s \"%s\"\n", identity, what, quoted);
}

// The chat text of the command being run, or false when there is none.
bool ChatText(char (&text)[CLIENT_TEXT]) {
  // Three shapes are accepted: say or say_team with arguments, a bare word, and a command with
  // arguments, which are joined again by a space. Only the first kind leaves out the command
  // itself.
  const char *command = g_engfuncs.command_argv(0);
  const int argc = g_engfuncs.command_argc();
  if (strcasecmp(command, "say") == 0 || strcasecmp(command, "say_team") == 0) {
    const char *args = g_engfuncs.command_args();
    if (argc < 2 || !args || !*args) return false;
    std::snprintf(text, sizeof(text), "%s", args);
  } else if (argc < 2) {
    std::snprintf(text, sizeof(text), "%s", command);
  } else {
    std::snprintf(text, sizeof(text), "%s %s", command, g_engfuncs.command_args());
  }

  // Quoted text loses its quotes; a lone quote leaves nothing.
  size_t length = std::strlen(text);
  // For "hi" in quotes the length is 4. The move shifts three characters and the NUL, then the
  // last character is cut at index 2, leaving hi. A lone quote drops the length to 0 and the empty
  // text makes the function return false.
  if (text[0] == '"') {
    std::memmove(text, text + 1, length);
    if (--length > 0) text[--length] = '\0';
  }
  return text[0] != '\0';
}

void Spectate(CBasePlayer *player) {
  entvars_t *pev = player->pev;
  const char *name = PlayerNameOrUnconnected(pev);
  // The command is a toggle: someone already observing leaves that mode without the cvar being
  // consulted.
  if (pev->observer_mode) {
    player->StopObserver();
    UTIL_ClientPrintAll(HUD_PRINTNOTIFY, UTIL_VarArgs("%s has left spectator mode\n", name));
    return;
  }
  // A client flagged FL_PROXY may watch even when allow_spectators is 0.
  if ((pev->flags & FL_PROXY) || g_engfuncs.cvar_float("allow_spectators") != 0) {
    // Asked for before StartObserver, so pev->origin is read after the rules have picked the spot;
    // the view angles come from the spot itself.
    edict_t *spot = g_pGameRules->GetPlayerSpawnSpot(player);
    player->StartObserver(pev->origin, spot->v.angles);
    UTIL_ClientPrintAll(HUD_PRINTNOTIFY, UTIL_VarArgs("%s switched to spectator mode\n", name));
    return;
  }
  ClientPrint(pev, HUD_PRINTCONSOLE, "Spectator mode is disabled.\n");
}

void FireAhead(CBasePlayer *player) {
  entvars_t *pev = player->pev;
  // Fills gpGlobals->forward, which the trace below reads; without it the direction would be left
  // from some earlier call.
  UTIL_MakeVectors(pev->v_angle);
  const Vector start = pev->origin + pev->view_ofs;
  TraceResult tr;
  // Reaches 1000 units from the eyes and skips the player himself, who would otherwise be hit at
  // the start.
  UTIL_TraceLine(start, start + gpGlobals->forward * 1000, dont_ignore_monsters, player->edict(), &tr);
  CBaseEntity *hit = tr.hit && tr.hit->private_data ? CBaseEntity::Instance(tr.hit) : nullptr;
  if (!hit) return;
  hit->Use(player, player, USE_TOGGLE, 0);
  ClientPrint(pev, HUD_PRINTCONSOLE,
              UTIL_VarArgs("Fired %s \"%s\"\n", STRING(hit->pev->classname), STRING(hit->pev->targetname)));
}

bool CheatsOn() { return g_engfuncs.cvar_float("sv_cheats") != 0; }

}  // namespace

// --- text ---------------------------------------------------------------------------

bool Q_IsValidUChar32(uint32_t cp) {
  // Rejects values above 0x10FFFF, the surrogates, the range 0xFDD0 to 0xFDEF and the last two
  // values of each plane. For the last test, 0x1FFFF masked with 0xFFFE gives 0xFFFE, which is
  // over 0xFFFD.
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && (cp & 0xFFFE) <= 0xFFFD && (cp < 0xFDD0 || cp > 0xFDEF);
}

// Returns the number of bytes used. A failure yields '?', sets error and uses one byte, so a
// caller can step on. A NUL counts as a valid one-byte character, so the caller has to watch for
// the end of the text.
int Q_UTF8ToUChar32(const char *text, uint32_t &cp, bool &error) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  error = false;
  if (s[0] < 0x80) {
    cp = s[0];
    return 1;
  }
  if (s[0] >= 0xC0 && s[0] <= 0xF7 && (s[1] & 0xC0) == 0x80) {
    // The lead byte's marker bits stay in for now. C3 A9 gives 0x30E9, whose bit 0x800 is clear,
    // and masking with 0x7FF leaves 0xE9.
    uint32_t value = (static_cast<uint32_t>(s[0]) << 6) | (s[1] & 0x3F);
    int length = 2;
    uint32_t minimum = 0x80;
    bool complete = true;
    // This bit is the lead byte's 0x20, set for longer sequences. E2 82 AC gives 0x3882 here, then
    // 0xE20AC, and the 16-bit mask leaves 0x20AC.
    if (value & 0x800) {
      // Reading the third byte cannot pass the end: the second was a continuation byte and
      // therefore not the NUL.
      complete = (s[2] & 0xC0) == 0x80;
      value = ((value << 6) | (s[2] & 0x3F)) & 0xFFFF;
      length = 3;
      minimum = 0x800;
    } else {
      value &= 0x7FF;
    }
    // The minimum refuses a character spelled with more bytes than it needs: C1 BF decodes to
    // 0x7F, below 0x80.
    if (complete && value >= minimum && Q_IsValidUChar32(value)) {
      cp = value;
      return length;
    }
  }
  cp = '?';
  error = true;
  return 1;
}

bool Q_UnicodeValidate(const char *text) {
  // Text is checked only while mp_multibyte_only is on; otherwise any bytes pass.
  if (g_engfuncs.cvar_float("mp_multibyte_only") == 0) return true;
  while (*text) {
    uint32_t cp;
    bool error;
    text += Q_UTF8ToUChar32(text, cp, error);
    if (error) return false;
  }
  return true;
}

void Host_Say(edict_t *e, int teamonly) {
  CBasePlayer *player = PlayerOf(e);
  if (!player || g_engfuncs.command_argc() == 0) return;
  entvars_t *pev = player->pev;
  // Lines that come too early are dropped, not queued.
  if (player->m_flNextChatTime > gpGlobals->time) return;

  char text[CLIENT_TEXT];
  // Empty or invalid text returns before the chat timer is set, so it costs the player no waiting
  // time.
  if (!ChatText(text) || !Q_UnicodeValidate(text)) return;

  const bool observer = pev->observer_mode != 0;
  char line[CHAT_LINE];
  const char *form = observer && teamonly ? "%c(SPEC) %s: " : teamonly ? "%c(TEAM) %s: " : "%c%s: ";
  // The limit is one less than the buffer here and in the next append, which keeps a byte for the
  // newline. A long line thus holds 126 characters, the newline and the NUL.
  std::snprintf(line, sizeof(line) - 1, form, 2, NameOf(pev));
  // A name too long for the line leaves no room for the text, never less.
  UTIL_AppendText(line, sizeof(line) - 1, text);
  UTIL_AppendText(line, sizeof(line), "\n");

  player->m_flNextChatTime = gpGlobals->time + kChatInterval;

  const int sender = player->entindex();
  // Players whose client left hear nothing.
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    CBaseEntity *client = UTIL_PlayerByIndex(i);
    // The sender is left out here and gets his own copy after the loop, whatever the filters below
    // decide.
    if (!client || client == player || !client->IsNetClient()) continue;
    // A team line from an observer reaches observers only; from a playing client it reaches those
    // the rules call teammates.
    if (teamonly && observer && client->pev->observer_mode == 0) continue;
    if (teamonly && !observer && g_pGameRules->PlayerRelationship(client, player) != GR_TEAMMATE) continue;
    SayTextTo(client, sender, line);
  }
  SayTextTo(player, sender, line);
  g_engfuncs.server_print(line);

  // Logs the text as typed, without the prefix and before the cut to the chat line's length.
  LogPlayerLine(e, teamonly ? "say_team" : "say", text);
}

// --- clients --------------------------------------------------------------------------

int ClientConnect(edict_t *e, const char *name, const char *address, char reject[128]) {
  // Without rules the connection is accepted.
  return g_pGameRules ? g_pGameRules->ClientConnected(e, name, address, reject) : 1;
}

void ClientDisconnect(edict_t *e) {
  // Once the game is over the slot is left as it is, and not even the rules are told.
  if (g_fGameOver || !e) return;
  // A client who never got a name leaves without a message.
  if (e->v.netname) {
    char line[SAY_TEXT_LINE];
    std::snprintf(line, sizeof(line), "- %s has left the game\n", STRING(e->v.netname));
    SayTextToAll(ENTINDEX(e), line);
  }
  // Clears the client's entry in the sound list, so that nothing goes on hearing someone who has
  // left.
  if (CSound *sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(e))) sound->Reset();
  // The host keeps his player in the slot until the slot is taken again: he
  // mans no gun and drives nothing in the meantime, whatever the rules.
  if (CBasePlayer *player = PlayerOf(e)) player->LetGoOfControls();

  e->v.takedamage = DAMAGE_NO;
  e->v.solid = SOLID_NOT;
  e->v.effects = 0;
  e->v.flags = 0;
  // Setting the origin to itself relinks the entity, so the world takes notice that it is no
  // longer solid.
  UTIL_SetOrigin(&e->v, e->v.origin);
  // The rules come last and find the slot already made harmless.
  if (g_pGameRules) g_pGameRules->ClientDisconnected(e);
}

void ClientKill(edict_t *e) {
  CBasePlayer *player = PlayerOf(e);
  // A second try within one second is ignored.
  if (!player || player->m_flNextSuicideTime > gpGlobals->time) return;
  player->m_flNextSuicideTime = gpGlobals->time + kSuicideInterval;
  // Killed is called directly, without any damage being dealt, so health has to be brought to zero
  // by hand. The player counts as his own killer and never gibs.
  player->pev->health = 0;
  player->Killed(player->pev, GIB_NEVER);
}

void ClientPutInServer(edict_t *e) {
  // Makes the player object for the slot, or takes the one already there.
  CBasePlayer *player = GetClassPtr(reinterpret_cast<CBasePlayer *>(&e->v));
  if (!player) return;
  player->SetCustomDecalFrames(-1);
  // Preferences are read before Spawn, so they are in place while it runs.
  player->SetPrefsFromUserinfo(g_engfuncs.info_key_buffer(e));
  player->Spawn();
  // Keeps clients from sliding the model over from wherever the slot was last drawn.
  player->pev->effects |= EF_NOINTERP;
  // Cleared after Spawn, so a new client starts as a player even if the slot's last user was
  // observing.
  player->pev->observer_mode = 0;
  player->pev->observer_target = 0;
}


void ClientCommand(edict_t *e) {
  CBasePlayer *player = PlayerOf(e);
  if (!player) return;
  entvars_t *pev = player->pev;
  const char *command = g_engfuncs.command_argv(0);
  const int argc = g_engfuncs.command_argc();
  const char *argument = g_engfuncs.command_argv(1);

  // The library's commands come first and can take over a stock name. The rules are asked near the
  // end, so they see only what no earlier branch has claimed.
  if (LibraryClientCommand(e, command)) return;
  if (FStrEq(command, "say")) {
    Host_Say(e, 0);
  } else if (FStrEq(command, "say_team")) {
    Host_Say(e, 1);
  } else if (FStrEq(command, "fullupdate")) {
    player->ForceClientDllUpdate();
#ifdef VT_QUILLARY
  } else if (FStrEq(command, "playmp3")) {
    SendPlayMP3(e, argument);
#endif
  } else if (FStrEq(command, "give")) {
    if (CheatsOn()) player->GiveNamedItem(argument);
  } else if (FStrEq(command, "fire")) {
    // With a name this fires all entities of that targetname; without one it uses whatever the
    // player is looking at.
    if (!CheatsOn()) return;
    if (argc >= 2)
      FireTargets(argument, player, player, USE_TOGGLE, 0);
    else
      FireAhead(player);
  } else if (FStrEq(command, "drop")) {
    player->DropPlayerItem(argument);
  } else if (FStrEq(command, "fov")) {
    // Without cheats, or without a number, the command only reports the current value.
    if (CheatsOn() && argc >= 2)
      player->m_iFOV = UTIL_TextToInt(argument);
    else
      g_engfuncs.client_print(e, 0, UTIL_VarArgs("\"fov\" is \"%d\"\n", player->m_iFOV));
  } else if (FStrEq(command, "use")) {
    player->SelectItem(argument);
  } else if (std::strncmp(command, "weapon_", 7) == 0) {
    // Weapons can be picked by typing their class name, so the whole command is the item name
    // here.
    player->SelectItem(command);
  } else if (FStrEq(command, "lastinv")) {
    player->SelectLastItem();
  } else if (FStrEq(command, "spectate")) {
    Spectate(player);
  } else if (FStrEq(command, "specmode")) {
    // Observer commands from someone who is playing are swallowed silently and do not reach the
    // unknown-command reply.
    if (pev->observer_mode) player->Observer_SetMode(UTIL_TextToInt(argument));
  } else if (FStrEq(command, "closemenus")) {
  } else if (FStrEq(command, "follownext")) {
    if (pev->observer_mode) player->Observer_FindNextPlayer(UTIL_TextToInt(argument) != 0);
  } else if (g_pGameRules && g_pGameRules->ClientCommand(player, command)) {
  } else if (FStrEq(command, "VModEnable")) {
  } else {
    // The engine's own string is const, so a copy is changed. It is cut to 127 characters.
    char copy[CHAT_LINE];
    std::snprintf(copy, sizeof(copy), "%s", command);
    ReplacePercent(copy);
    ClientPrint(pev, HUD_PRINTCONSOLE, UTIL_VarArgs("Unknown command: %s\n", copy));
  }
}

void ClientUserInfoChanged(edict_t *e, char *infobuffer) {
  CBasePlayer *player = PlayerOf(e);
  if (!player || !infobuffer) return;
  entvars_t *pev = player->pev;
  const char *old_name = NameOf(pev);
  char name[CLIENT_TEXT];
  std::snprintf(name, sizeof(name), "%s", g_engfuncs.info_key_value(infobuffer, "name"));

  // Only a real change of an existing name counts; the first name set on joining is not announced.
  if (pev->netname && *old_name && std::strcmp(old_name, name) != 0) {
    ReplacePercent(name);
    // The cleaned name is written back to the user info before the rules read that buffer below.
    g_engfuncs.set_client_key_value(ENTINDEX(e), infobuffer, "name", name);
    if (gpGlobals->max_clients > 1) {
      char line[SAY_TEXT_LINE];
      UTIL_CopyText(line, sizeof(line), "* ");
      // The cast is needed because a braced list must have one element type, and the array alone
      // would decay to a non-const pointer. Each append is bounded, so long names are cut short.
      for (const char *piece : {old_name, " changed name to ", static_cast<const char *>(name), "\n"})
        UTIL_AppendText(line, sizeof(line), piece);
      SayTextToAll(ENTINDEX(e), line);
    }
    // Logged in single player too, where the announcement is skipped.
    LogPlayerLine(e, "changed name to", name);
  }
  if (g_pGameRules) g_pGameRules->ClientUserInfoChanged(player, infobuffer);
}

// --- the server -----------------------------------------------------------------------

void ServerActivate(edict_t *edicts, int edict_count, int client_max) {
  for (int i = 0; i < edict_count; ++i) {
    edict_t *e = &edicts[i];
    // Skips free edicts, the client slots and edicts without a game object. With 8 clients, 1 to 8
    // are passed over while the world at 0 and everything from 9 up is activated.
    if (e->free || (i >= 1 && i <= client_max) || !e->private_data) continue;
    CBaseEntity *entity = CBaseEntity::Instance(e);
    if (entity && !(entity->pev->flags & FL_DORMANT))
      entity->Activate();
    else
      ALERT(at_console, "Can't instance %s\n", STRING(e->v.classname));
  }
  LinkUserMessages();
}

// What a profile does at the engine's frame entries besides the stock work:
// the framework runs its passes there (framework/movewith.cpp), the stock
// line nothing more.
VT_REPLACEABLE void LevelDeactivated() {}
VT_REPLACEABLE void PlayerPreThought() {}
VT_REPLACEABLE void PlayerPostThought() {}
VT_REPLACEABLE void FrameStarted() {}
// The game rules' part of the frame: the stock line thinks once.
VT_REPLACEABLE void FrameRulesThink() {
  // Levels may run frames before rules exist, hence the test.
  if (g_pGameRules) g_pGameRules->Think();
}
// A client command a library adds, tried before the stock ones.
VT_REPLACEABLE bool LibraryClientCommand(edict_t *, const char *) { return false; }

void ServerDeactivate() { LevelDeactivated(); }

void PlayerPreThink(edict_t *e) {
  if (CBasePlayer *player = PlayerOf(e)) player->PreThink();
  // Called even when the slot holds no player object, so a replacement cannot count on one.
  PlayerPreThought();
}

void PlayerPostThink(edict_t *e) {
  if (CBasePlayer *player = PlayerOf(e)) player->PostThink();
  PlayerPostThought();
}

void StartFrame() {
  UTIL_NewFiringFrame();
  // The rules think before the game-over test, so they keep running after the end and can still
  // move on from it. The rest of the frame is then skipped.
  FrameRulesThink();
  if (g_fGameOver) return;
  // Copied every frame, so a change of the cvar takes effect without a new level.
  gpGlobals->teamplay = g_engfuncs.cvar_float("mp_teamplay");
  FrameStarted();
}

void ParmsNewLevel() {}

void ParmsChangeLevel() {
  auto *data = static_cast<SAVERESTOREDATA *>(gpGlobals->save_data);
  // Without save data there is nowhere to put the list, and nothing is done. The size passed keeps
  // the builder within level_list.
  if (data) data->connection_count = BuildChangeList(data->level_list, MAX_LEVEL_CONNECTIONS);
}

const char *GetGameDescription() {
  return g_pGameRules ? g_pGameRules->GetGameDescription() : g_LibraryData.game_description;
}

void PlayerCustomization(edict_t *e, struct customization_s *custom) {
  CBasePlayer *player = PlayerOf(e);
  if (!player) {
    ALERT(at_console, "PlayerCustomization:  Couldn't get player!\n");
    return;
  }
  if (!custom) {
    ALERT(at_console, "PlayerCustomization:  NULL customization!\n");
    return;
  }
  // Types 0 to 2 are accepted without effect; only a logo changes the player, and anything outside
  // 0 to 3 is reported.
  if (custom->type == CUSTOM_LOGO)
    player->SetCustomDecalFrames(custom->frame_count);
  else if (custom->type < 0 || custom->type > CUSTOM_LOGO)
    ALERT(at_console, "PlayerCustomization:  Unknown customization type!\n");
}

namespace {
CBaseSpectator *SpectatorOf(edict_t *e) {
  // The dynamic cast gives null for a slot that holds an ordinary player, so the three callbacks
  // below then do nothing.
  return e && e->private_data ? dynamic_cast<CBaseSpectator *>(CBaseEntity::Instance(e)) : nullptr;
}
}  // namespace

void SpectatorConnect(edict_t *e) {
  if (CBaseSpectator *spectator = SpectatorOf(e)) spectator->SpectatorConnect();
}
void SpectatorDisconnect(edict_t *e) {
  if (CBaseSpectator *spectator = SpectatorOf(e)) spectator->SpectatorDisconnect();
}
void SpectatorThink(edict_t *e) {
  if (CBaseSpectator *spectator = SpectatorOf(e)) spectator->SpectatorThink();
}

void Sys_Error(const char *text) {}

void respawn(entvars_t *pev, int copyCorpse) {
  if (gpGlobals->deathmatch != 0 || gpGlobals->coop != 0) {
    // The body is copied before Spawn, which reuses the same entity variables for the living
    // player.
    if (copyCorpse) CopyToBodyQue(pev);
    GetClassPtr(reinterpret_cast<CBasePlayer *>(pev))->Spawn();
  } else {
    // Single player has no respawn: the server reloads the last saved state.
    g_engfuncs.server_command("reload\n");
  }
}

void ClientPrecache() {
  // Sounds shared by many entities are loaded here once; some users, such as the air tank, do not
  // precache them themselves.
  static const char *const kSounds[] = {
      "player/sprayer.wav",      "player/pl_fallpain2.wav", "player/pl_fallpain3.wav", "player/pl_step1.wav",
      "player/pl_step2.wav",     "player/pl_step3.wav",     "player/pl_step4.wav",     "common/npc_step1.wav",
      "common/npc_step2.wav",    "common/npc_step3.wav",    "common/npc_step4.wav",    "player/pl_metal1.wav",
      "player/pl_metal2.wav",    "player/pl_metal3.wav",    "player/pl_metal4.wav",    "player/pl_dirt1.wav",
      "player/pl_dirt2.wav",     "player/pl_dirt3.wav",     "player/pl_dirt4.wav",     "player/pl_duct1.wav",
      "player/pl_duct2.wav",     "player/pl_duct3.wav",     "player/pl_duct4.wav",     "player/pl_grate1.wav",
      "player/pl_grate2.wav",    "player/pl_grate3.wav",    "player/pl_grate4.wav",    "player/pl_slosh1.wav",
      "player/pl_slosh2.wav",    "player/pl_slosh3.wav",    "player/pl_slosh4.wav",    "player/pl_tile1.wav",
      "player/pl_tile2.wav",     "player/pl_tile3.wav",     "player/pl_tile4.wav",     "player/pl_tile5.wav",
      "player/pl_swim1.wav",     "player/pl_swim2.wav",     "player/pl_swim3.wav",     "player/pl_swim4.wav",
      "player/pl_ladder1.wav",   "player/pl_ladder2.wav",   "player/pl_ladder3.wav",   "player/pl_ladder4.wav",
      "player/pl_wade1.wav",     "player/pl_wade2.wav",     "player/pl_wade3.wav",     "player/pl_wade4.wav",
      "debris/wood1.wav",        "debris/wood2.wav",        "debris/wood3.wav",        "plats/train_use1.wav",
      "plats/vehicle_ignition.wav", "buttons/spark5.wav",   "buttons/spark6.wav",      "debris/glass1.wav",
      "debris/glass2.wav",       "debris/glass3.wav",       "items/flashlight1.wav",   "common/bodysplat.wav",
      "player/pl_pain2.wav",     "player/pl_pain4.wav",     "player/pl_pain5.wav",     "player/pl_pain6.wav",
      "player/pl_pain7.wav",
  };
  static const char *const kSelectionSounds[] = {
      "common/wpn_hudoff.wav", "common/wpn_hudon.wav", "common/wpn_moveselect.wav",
      "common/wpn_select.wav", "common/wpn_denyselect.wav",
      "player/geiger6.wav",    "player/geiger5.wav",  "player/geiger4.wav",
      "player/geiger3.wav",    "player/geiger2.wav",  "player/geiger1.wav",
  };
  for (const char *sound : kSounds) g_engfuncs.precache_sound(sound);
  g_engfuncs.precache_model("models/player.mdl");
  PrecacheImpactSprites();
  for (const char *sound : kSelectionSounds) g_engfuncs.precache_sound(sound);
  if (giPrecacheGrunt) UTIL_PrecacheOther("monster_human_grunt");
  PrecacheVoicesAndBots();
  // The library's extra sounds come last, and a count of 0 adds none.
  for (int i = 0; i < g_LibraryData.client_sound_count; ++i) g_engfuncs.precache_sound(g_LibraryData.client_sounds[i]);
}

// The stock line precaches nothing more for its clients.
VT_REPLACEABLE void PrecacheImpactSprites() {}

VT_REPLACEABLE void PrecacheVoicesAndBots() {}
