#pragma once
// Data that differs from one game library to the next. Each library links
// exactly one definition, chosen by its list in variants/libraries.cmake.

struct CvarDefinition;
struct ItemInfo;
struct WeaponLoad;
struct WeaponRow;
struct PrecachedWeapon;
struct ItemAmount;

// Variables registered right after the variable `after` of the list.
struct CvarInsertion {
  const char *after;
  const CvarDefinition *cvars;
  int count;
};

// A variable of the list registered with another default.
struct CvarDefault {
  const char *name;
  const char *default_text;
};

// A skill value of a library's own, read right after the value `after` of the
// record (its variable base name) into `value`.
struct SkillInsertion {
  const char *after;
  const char *base;
  float *value;
};

// A track train's own brake, start and use sounds.
struct TrainSoundSet {
  const char *brake, *start, *use;
};

// What a deathmatch player spawns with where the map gives no equipment: the
// weapons before the pistol rounds, the rounds and the most of them carried,
// the weapons after them and armour; and the armour of a player who becomes
// the buster.
struct DeathmatchLoadout {
  const char *const *first;
  int firstCount;
  int rounds, roundsCarried;
  const char *const *then;
  int thenCount;
  float armour;
  float busterArmour;
};

// The light a volley of bullets makes at its point of fire: whether a
// monster's (and any other non-player's) and a player's volley light it, and
// the light's life and decay.
struct VolleyLight {
  bool monsters, players;
  float life, decay;
};

// How the weapons behave where libraries differ, as the server plays them and
// the library's client predicts them.
struct WeaponWays {
  // Explosions shake the screens within 1000 units of them.
  bool explosions_shake_screens = false;
  // A tumbling grenade carries a light.
  bool tumbling_grenade_light = false;
  // The time between two crossbow shots.
  float crossbow_cycle = 0.75f;
  // How far a bolt backs off along its flight as it sticks (0: it stays where
  // it touched).
  float bolt_back_off = 12;
  // The crowbar's miss is shown and sounded from the server too.
  bool crowbar_miss_from_server = false;
  // The rifle's firing event names its fire animation and shell model.
  bool rifle_event_names_fire = false;
  // A rifle's next shot that falls behind the clock by less than
  // `rifle_late_margin` waits `rifle_late_wait` from now.
  float rifle_late_margin = 0.1f;
  float rifle_late_wait = 0.1f;
  // How far a rifle grenade kicks the view up, in degrees.
  float rifle_grenade_kick = 0;
  // How long the rifle takes to reload.
  float rifle_reload_time = 1.5f;
  // How long the revolver takes to be put away.
  float revolver_holster_time = 1;
  // The pistol, rifle and shotgun are put away with their holster animation
  // and the next attack half a second off (else as the weapon base puts a
  // weapon away).
  bool guns_holster_animated = false;
  // An empty launcher is put away with its empty holster animation.
  bool launcher_holsters_empty = false;
  // The snark nest is put away with its animation and sound when its last
  // snark is gone too.
  bool empty_nest_put_away = false;
  // The trip mine's beam is an ordinary entity saved with the game (else a
  // temporary one that a restored mine makes again).
  bool mine_beam_saved = false;
  // The trip mine beam's colour and brightness are the server's, read at
  // every beam made ("mp_minecolorred" .. "mp_minecolorblue", "mp_tripmine").
  bool mine_beam_server_colour = false;
};

struct GameLibraryData {
  const char *name;                // the deliverable, e.g. "sm_amd64"
  const CvarDefinition *cvars;     // registered after the two build variables, in order
  int cvar_count;
  // What a library changes in that list: variables registered before the
  // build variables, variables inserted into it, and other defaults.
  const CvarDefinition *leading_cvars = nullptr;
  int leading_cvar_count = 0;
  const CvarInsertion *insertions = nullptr;
  int insertion_count = 0;
  const CvarDefault *defaults = nullptr;
  int default_count = 0;
  // What the server browser shows of the game, and of a team-play game.
  const char *game_description = "Veltane";
  const char *teamplay_description = "VT Teamplay";
  const SkillInsertion *skill_insertions = nullptr;
  int skill_insertion_count = 0;
  // Armour pick-ups of the library's own: precached right after the health
  // kit, and handed out by the give-everything cheat in place of the battery.
  const char *const *armour_items = nullptr;
  int armour_item_count = 0;
  // The library's own descriptions of the stock weapons, by weapon id: a
  // weapon whose id has a row reports that row, under its own class name.
  const ItemInfo *item_infos = nullptr;
  int item_info_count = 0;
  // The model of the security item on the ground.
  const char *security_item_model = "models/w_security.mdl";
  // A suit that never speaks: no log-on when picked up, no reports queued.
  bool silent_suit = false;
  // The hornets' trail colours (red, green, blue) by hornet type, and the
  // snark's blood colour; null and 0 keep the stock ones.
  const unsigned char (*hornet_trails)[3] = nullptr;
  int snark_blood = 0;
  // What the cheat with everything hands out, in order (null: the stock
  // list), and the class of a vehicle (0: the code line's, CLASS_VEHICLE).
  const char *const *cheat_items = nullptr;
  int cheat_item_count = 0;
  int vehicle_class = 0;
  // The sound sets a track train with spawn flag 32 takes by its "sounds",
  // the first for "sounds" 2; none on the stock line.
  const TrainSoundSet *train_sound_sets = nullptr;
  int train_sound_set_count = 0;
  // What a breakable's "spawnobject" may name past the stock 21, from 22 on.
  const char *const *breakable_extra_objects = nullptr;
  int breakable_extra_object_count = 0;
  // Sounds every client has precached after the stock ones.
  const char *const *client_sounds = nullptr;
  int client_sound_count = 0;
  // The stock weapons' registry rows by stock weapon id (null: the code
  // line's), the ids the library gives them (null: the stock ids), and the
  // weapons and pick-ups its registry precaches in order (null: the code
  // line's list), which fixes the ammunition ids.
  const WeaponRow *arsenal_rows = nullptr;
  int arsenal_row_count = 0;
  const int *weapon_ids = nullptr;
  int weapon_id_count = 0;
  const PrecachedWeapon *precached_weapons = nullptr;
  int precached_weapon_count = 0;
  // What a stock weapon lying in the world or a stock ammunition pick-up
  // gives where the library's amount is not the code line's, by class name
  // (a weapon's own, which its spawn sets), in every game alike.
  const ItemAmount *item_amounts = nullptr;
  int item_amount_count = 0;
  // What the weapon precache adds: sounds after the bullet hits, models after
  // everything (none on the code line).
  const char *const *weapon_impact_sounds = nullptr;
  int weapon_impact_sound_count = 0;
  const char *const *weapon_models = nullptr;
  int weapon_model_count = 0;
  // Creatures: a player's kill of one scores a point in a multiplayer game;
  // their ranged attacks light their point of launch (UTIL_CreatureMuzzleLight).
  bool creature_kills_score = false;
  bool creature_muzzle_lights = false;
  // A monster maker places each child by locus: at the place, angles and
  // velocity its keys "noise" to "noise3" or its activator give, on an
  // occupied spot too with spawn flag 32, handing on its trigger condition
  // and target; one started on tries at once. Else a child stands at the maker.
  bool makers_place_by_locus = false;
  // The alien grunt sounds each hornet it fires, and steps on its own feet
  // (else on ladder rungs).
  bool agrunt_sounds_hornets = true;
  bool agrunt_own_steps = false;
  // What a soldier's shotgun and rifle hold.
  int soldier_shotgun_clip = 8;
  int soldier_rifle_clip = 36;
  // A ceiling turret takes its pitch at its spawn (else when it starts), and
  // a sentry rests after the map's "maxsleep" (15 s unless set).
  bool ceiling_turret_pitched_at_spawn = false;
  bool sentry_rest_from_map = false;
  // The light of every volley of bullets (none on the stock line).
  VolleyLight volley_light = {false, false, 0, 0};
  // The player: his health at spawn, a red screen at his death lifted at the
  // next spawn or by the death camera, a death camera that stays where he fell
  // (else he watches as an observer from an intermission spot or above his
  // body), the name and health of the player under his crosshair shown him,
  // and blood only where the server allows it ("mp_allowblood").
  float player_spawn_health = 100;
  bool death_fade = false;
  bool death_cam_stays_at_body = false;
  bool names_under_crosshair = false;
  bool player_blood_needs_allowblood = false;
  // The most armour the suit holds.
  float full_armour = 100;
  // The deathmatch loadout and the buster's armour (null: the code line's).
  const DeathmatchLoadout *deathmatch_loadout = nullptr;
  // The framework's user messages the library does not register (null: it
  // registers them all).
  const char *const *unregistered_messages = nullptr;
  int unregistered_message_count = 0;
  // The world: a trigger for a level change works in deathmatch games too (else
  // it does nothing there), the range of a tank on from the start where the
  // map gives none (0: none), a tank's record that holds the state it reports
  // in an order of its own, a player released from a tank's controls who sees
  // with the normal field of view again, and an ambient sound switched on
  // that takes its starting volume from the ratio its "noise" names.
  bool deathmatch_level_changes = false;
  float tank_default_range = 0;
  bool tank_record_holds_state = false;
  bool tank_release_resets_view = false;
  bool ambient_volume_from_ratio = false;
  // The world key "allow_sp_gjump" is read: a single-player gauss shot may
  // lift the player on a map that allows it.
  bool gauss_jump_world_key = false;
  // What the pistol, the hand grenade and the snark nest are loaded with where
  // the library's loads are not the code line's (null: the code line's).
  const WeaponLoad *pistol_load = nullptr;
  const WeaponLoad *hand_grenade_load = nullptr;
  const WeaponLoad *snark_load = nullptr;
  // How long the launcher idles after its fidget.
  float launcher_fidget_idle = 6.1f;
  // What a battery sounds as it is picked up (where it names no sound).
  const char *battery_pickup_sound = "items/gunpickup2.wav";
  // The weapons' ways.
  WeaponWays weapons = {};
};

struct ItemAmount {
  const char *className;
  int amount;
};

extern const GameLibraryData g_LibraryData;

// The stock line's cheat list, for a library of another line to name.
constexpr int kStockCheatItemCount = 24;
extern const char *const gStockCheatItems[kStockCheatItemCount];

// Whether the library registers the skill variable `base` (of level 1).
bool LibraryRegistersSkill(const char *base);

// Whether the library registers the framework's user message `name`.
bool LibraryRegistersMessage(const char *name);
