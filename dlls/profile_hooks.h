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

// --- Moving brushes: doors, trains, platforms, buttons, breakables --------------


// --- Triggers, relays, effects, lights and sounds of the world ----------------


// --- Saving, spawning and the player's map entities ----------------------------


// --- Creatures and their AI -----------------------------------------------------


// --- Tasks and schedules ----------------------------------------------------------


// --- Weapons, the player, tanks and level changes ------------------------------

