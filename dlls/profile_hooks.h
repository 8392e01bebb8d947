#pragma once
// Where a stock function serves every line through one body, what a profile
// does otherwise is a hook declared here, once: its stock body sits in the
// stock file beside its caller, marked VT_REPLACEABLE, and the profile's own
// body in its layer (the framework's in dlls/framework/, each listed in
// variants/replaces/framework.txt). Hooks that need a class's own members are
// the class's non-virtual members, declared in its header.

#include "records.h"  // string_t

class CBaseEntity;
class CBaseMonster;
class CBasePlayer;
class CBasePlayerItem;
class CBasePlayerWeapon;
class Vector;
struct ItemInfo;
struct WeaponRow;
struct skilldata_t;
struct Schedule_t;
struct KeyValueData_s;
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
// Takes a corner's or a track node's "turnspeed" key for the trains that
// pass (`flag` marks that it gives one); false when the key is another.
bool TakeTurnSpeed(CBaseEntity *node, KeyValueData_s *kvd, int flag);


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
// Whether `key` of `asker` places what it makes for `activator`, and where
// (its position set), or aims it (its velocity set); false, leaving the
// value as it was, where the key is empty or the line reads no such key.
bool KeyPlacesAt(CBaseEntity *asker, CBaseEntity *activator, string_t key, Vector *position);
bool KeyAimsAlong(CBaseEntity *asker, CBaseEntity *activator, string_t key, Vector *velocity);
// The sprite an env_funnel shows, `standard` unless the map names another.
const char *FunnelSprite(CBaseEntity *funnel, const char *standard);
// Whether the map rule entities pass a use without an activator (their
// master is not asked).
bool RulesPassUseWithoutActivator();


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
// The alert of a restored class pointer whose entity number `row` names no
// entity.
void AlertLostEntity(int row);
// Whether the current skill level refuses the entity (the framework's
// "skill" bits) as it spawns.
bool RefusedBySkill(const CBaseEntity *entity);
// Whether an entity sees another whose body stops its line of sight (rather
// than only across a clear line).
bool SightStoppedByTargetSees();
// Whether a spectator that follows a player sees what that player sees (the
// level's visible set from the player's eyes).
bool SpectatorSeesFollowed();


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
// Whether contents of the type, deep around a flyer, hold water it swims in
// (the framework's walked-in contents hold none).
bool ContentsHoldWater(int contents);
// A line's own schedule for a script by how its monster reaches the mark;
// null where the line has none.
const Schedule_t *PlacedScriptSchedule(int moveTo);
// Whether a script that holds the monster aims its attacks, enemy or not:
// at the script's target, or ahead where it has none.
bool ScriptAimsAttacks(const CBaseMonster &monster);
// Whether a player's hurt provokes the monster (the map may keep it calm).
bool HurtProvokes(const CBaseMonster &monster);
// Whether the alien grunt precaches the sounds it fires its hornets with.
bool AGruntPrecachesHornetSounds();


// --- Tasks and schedules ----------------------------------------------------------


// --- Weapons, the player, tanks and level changes ------------------------------
// What the library's bots make of a player's spawn (the framework's: his
// bot camera ends).
void TellBotsOfSpawn(CBasePlayer *player);
// Moves a dead player's camera to `origin`, turned as `angles` say or, without
// them, as seen from his body; answers whether the death camera's common
// steps follow.
bool WatchDeathFrom(CBasePlayer *player, const Vector &origin, const Vector *angles);
// What the spawn spot a player was placed at does beyond his place (the
// framework's may give the suit from then on).
void SpawnSpotTaken(edict_s *spot);
// Whether the suit lying in the world refuses the player who touches it.
bool SuitRefuses(CBasePlayer *player);
// Stops what a weapon's holster set going as the player loses it.
void StopHolsteredItem(CBasePlayerItem *item);
// What every client precaches beyond the stock line: the sprites of the
// bullets' impacts (after the player's model), and the voices a listening
// player hears and the bots' models (after everything else of the player's).
void PrecacheImpactSprites();
void PrecacheVoicesAndBots();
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

