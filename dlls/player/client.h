#pragma once
// What the client entry points offer the rest of the game.

#include <cstdint>

#include "extdll.h"

// Set from the start of an intermission until the next level's world spawns.
extern int g_fGameOver;
// Set once the soldier is wanted from the next map on.
extern int giPrecacheGrunt;
// What a profile does at the engine's frame entries besides the stock work:
// after the level is deactivated, after each player's pre-think and
// post-think, and at a frame's start while the game is not over.
void LevelDeactivated();
void PlayerPreThought();
void PlayerPostThought();
void FrameStarted();
// The game rules' part of a frame, before the game-over test.
void FrameRulesThink();
// A client command the library adds; true when it was one.
bool LibraryClientCommand(edict_t *e, const char *command);

// Chat: one line from the client whose command is being run.
void Host_Say(edict_t *e, int teamonly);

// UTF-8 as chat accepts it: one-, two- and three-byte characters only, no
// surrogates, no noncharacters.
bool Q_IsValidUChar32(uint32_t cp);
// Decodes one character; an invalid sequence gives '?', sets `error` and
// consumes one byte.
int Q_UTF8ToUChar32(const char *text, uint32_t &cp, bool &error);
// True when "mp_multibyte_only" is 0 or every character of `text` passes.
bool Q_UnicodeValidate(const char *text);

// The sounds and model of players; run by the world's precache.
void ClientPrecache();
// A dead player's way back: a fresh spawn in multiplayer, a reload otherwise.
void respawn(entvars_t *pev, int copyCorpse);
void CopyToBodyQue(entvars_t *pev);
// The levels connected to this one, filled into `levels`.
int BuildChangeList(LEVELLIST *levels, int maxLevels);
