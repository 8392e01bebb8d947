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
class Vector;
struct ItemInfo;
struct WeaponRow;
struct skilldata_t;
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
// The next entity after `after` (null: the first) of a name a level change
// looks for, its landmark or its transition volumes.
edict_s *NextTransitionNamed(edict_s *after, const char *name);
// Whether the touch of `toucher` sends the players on through a level change.
bool TouchChangesLevel(CBaseEntity *toucher);
// Where an explosion used by `activator` goes off.
Vector ExplosionSpot(CBaseEntity *explosion, CBaseEntity *activator);
// Whether a player zone counts the players whose boxes meet its own, rather
// than those its brush holds.
bool PlayerZoneTestsBoxes(const CBaseEntity &zone);
// Shows or hides a ladder's brush as it is set up.
void ShowLadder(CBaseEntity &ladder);
// What an env_render's use does: its render settings given to the entities
// its target names, for `activator`.
void CopyRenderToTargets(CBaseEntity *copier, CBaseEntity *activator);


// --- Saving, spawning and the player's map entities ----------------------------
// Takes the entity out of every list of the game's that names it.
void ForgetLinks(CBaseEntity *entity);
// The first entity of a global name that a restore may hand its saved copy
// to; what the line answers when there is none.
CBaseEntity *FirstOfGlobalName(const char *globalname);
// Moves the entity's own think clock by what a save moved its local time.
void ThinkClockMoved(CBaseEntity *entity, float shift);
// The error of a handler member, `field` of the record of `owner`, whose
// function the engine cannot name, so that a save leaves it out.
void AlertUnnamedHandler(const char *field, const char *owner, const void *address);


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
// Gives a weapon's description the name its registry row shows as it is
// selected.
void NameWeapon(ItemInfo *info, const WeaponRow &row);
// Fixes the deathmatch values of the suit charger and the guns a line sets
// after those every line shares.
void FixDeathmatchChargerAndGuns(skilldata_t &skill);
// Lights the point of fire of a volley of bullets, a player's or another's.
void LightVolley(const Vector &source, bool byPlayer);
// Marks where a deathmatch player spawns, for everyone to see.
void ShowDeathmatchSpawn(CBasePlayer *player);
// Runs the map's own configuration, as a player is sent the message of the
// day.
void RunMapConfig();
// Tells the library's bots, if any, that the map cycle changes the level.
void BotsLeaveWithLevel();

