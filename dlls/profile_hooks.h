#pragma once
// Where a stock function serves every line through one body, what a profile
// does otherwise is a hook declared here, once: its stock body sits in the
// stock file beside its caller, marked VT_REPLACEABLE, and the profile's own
// body in its layer (the framework's in dlls/framework/, each listed in
// variants/replaces/framework.txt). Hooks that need a class's own members are
// the class's non-virtual members, declared in its header.

class CBaseEntity;
class CBaseMonster;
class CBasePlayer;
class CBasePlayerWeapon;
struct Schedule_t;
struct edict_s;

// --- Moving brushes: doors, trains, platforms, buttons, breakables --------------
// The next entity after `after` (null: the first) of the name, as movers find
// what they fire and the doors of their own name: the stock line walks the
// engine's own search (an empty name finds every unnamed entity), the
// framework resolves aliases.
CBaseEntity *MoverFindNamed(CBaseEntity *after, const char *name);
// As above for a mover that fires for an activator: on the framework
// "*locus" stands for it.
CBaseEntity *MoverFindNamedFor(CBaseEntity *after, const char *name, CBaseEntity *activator);
// Whether a button that arrives pressed fires its targets before it sets
// off its return (or after).
bool ButtonFiresBeforeReturn();
// Sets the first think of a pendulum that swings from its spawn on.
void SchedulePendulumStart(CBaseEntity *pendulum);


// --- Triggers, relays, effects, lights and sounds of the world ----------------


// --- Saving, spawning and the player's map entities ----------------------------


// --- Creatures and their AI -----------------------------------------------------
// The pace of the final boss's next activity, by its health and its skill's.
float NihilanthPace(float health, float full);
// Whether a monster's script sounds are held back.
bool ScriptSoundsGagged(const CBaseMonster &monster);
// Whether monster makers place each child by locus (where the maker last
// found a place for it), rather than where they stand.
bool MakersPlaceByLocus();
// The entity of a graph link's brush model, and the next entity after
// `after` (null: the first) that targets a door of the name.
edict_s *GraphLinkEntity(const char *model);
edict_s *NextDoorOpener(edict_s *after, const char *name);
// A line's own schedule for a script by how its monster reaches the mark;
// null where the line has none.
const Schedule_t *PlacedScriptSchedule(int moveTo);


// --- Tasks and schedules ----------------------------------------------------------


// --- Weapons, the player, tanks and level changes ------------------------------

