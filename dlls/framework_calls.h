#pragma once
// What stock code calls of the framework's layer, declared once here below
// it: locus values, the setters that carry a family along and the bots'
// hooks. The bodies live in dlls/framework/; its own
// headers include this one. Nothing of it exists outside the framework.

#ifdef VT_FRAMEWORK
#include "cbase.h"

class CBasePlayer;
class CWorld;

// A short dynamic light, sent to the clients that can see `origin`.
void UTIL_MuzzleLight(const Vector &origin, float radius, unsigned char red, unsigned char green,
                      unsigned char blue, float time, float decay);
// Whether the looker's view faces `point` within about 16 degrees across.
bool UTIL_IsFacing(entvars_t *looker, const Vector &point);

// Positions, velocities and ratios given in a key as a literal or as the name
// of an entity that calculates them for a locus (as a rule the activator of
// the firing that asks).
Vector CalcLocus_Position(CBaseEntity *asker, CBaseEntity *locus, const char *text);
Vector CalcLocus_Velocity(CBaseEntity *asker, CBaseEntity *locus, const char *text);
float CalcLocus_Ratio(CBaseEntity *locus, const char *text);
// A plain point entity that stands for a place and a direction when an
// entity fires a target (a hit, a shot): the activator locus entities read.
CBaseEntity *CreateLocusProxy();

// The world entity of the level, head of the assist and alias lists; null
// before the first level and after deactivation.
extern CWorld *g_pWorld;
// Marks the entity for its action in the desired pass after the players' moves.
void UTIL_DesiredAction(CBaseEntity *entity);
// Setters that carry an entity's children along with it.
void UTIL_AssignOrigin(CBaseEntity *entity, const Vector &origin, int initiator = 1);
void UTIL_SetAngles(CBaseEntity *entity, const Vector &angles, int initiator = 1);
void UTIL_SetVelocity(CBaseEntity *entity, const Vector &velocity);
void UTIL_SetAvelocity(CBaseEntity *entity, const Vector &avelocity);
void UTIL_SetOrigin(CBaseEntity *entity, const Vector &origin);

// Where the framework's server frame, client commands, level change and
// player spawn meet the bots of a library that has them. A library without
// bots answers none, and nothing of them is reached.
struct LibraryBotHooks {
  void (*before_rules)();   // the bots' think, camera release, new map, re-creation
  void (*between_rules)();  // bot.cfg, the "bot" variable
  void (*after_frame)();    // the quota, outside game over
  bool (*client_command)(edict_t *e, const char *command);
  void (*level_change)();  // cameras ended and bots kicked before a map change
  void (*player_spawned)(CBasePlayer *player);
  void (*precache)();
};
// The library's bots, or null (variants/framework/library_choices.cpp).
const LibraryBotHooks *LibraryBots();
#endif
