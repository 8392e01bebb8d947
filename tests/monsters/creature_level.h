/*
 * Builds a creature's test level from separate pieces that share only the host, the console and
 * the global node graph. Sequence tables pass through ModelDesc into model descriptions, and
 * RegisterModels is the one call that puts all of them into the host. Room fills the host's
 * collision boxes, GameFolder its sentence file and the console's skill values, and FloorGraph
 * fills WorldGraph. Map lists the entities as key and value pairs, and Factory turns their class
 * names into spawn functions. A new creature therefore needs a declaration, a row in Factory and a
 * model under its path, plus whatever sentences and skill values it uses.
 */
#pragma once
// The level creatures are tried in, for tests and benchmarks alike: a walled
// box with its floor at height 0, the creatures' test models, their sentences
// and skill values, the factories the map's classes name and a node graph
// over the floor. A later creature family adds its models and factories here.
#include <string>
#include <utility>
#include <vector>

#include "activity.h"
#include "console.h"
#include "host.h"
#include "nodes.h"
#include "support/test_graph.h"

extern "C" {
// Each declaration is the exported function that makes one map class's object on the entvars it is
// given. C linkage keeps the symbol equal to the class name. Factory takes the address of every
// one, so a name declared here and listed there must be defined in the program or the link fails.
void worldspawn(entvars_t *pev);
void bodyque(entvars_t *pev);
void info_player_start(entvars_t *pev);
void player(entvars_t *pev);
void soundent(entvars_t *pev);
void monster_headcrab(entvars_t *pev);
void monster_babycrab(entvars_t *pev);
void monster_human_grunt(entvars_t *pev);
void monster_grunt_repel(entvars_t *pev);
void monster_hgrunt_dead(entvars_t *pev);
void weapon_9mmAR(entvars_t *pev);
void weapon_shotgun(entvars_t *pev);
void ammo_ARgrenades(entvars_t *pev);
void monster_zombie(entvars_t *pev);
void monster_rat(entvars_t *pev);
void monster_cockroach(entvars_t *pev);
void monster_alien_slave(entvars_t *pev);
void monster_vortigaunt(entvars_t *pev);
void monster_houndeye(entvars_t *pev);
void monster_human_assassin(entvars_t *pev);
void monster_alien_grunt(entvars_t *pev);
void hornet(entvars_t *pev);
void monster_gman(entvars_t *pev);
void monster_bloater(entvars_t *pev);
void scripted_sentence(entvars_t *pev);
void scripted_sequence(entvars_t *pev);
void info_target(entvars_t *pev);
void monster_apache(entvars_t *pev);
void hvr_rocket(entvars_t *pev);
void path_corner(entvars_t *pev);
void cycler_wreckage(entvars_t *pev);
void monster_gargantua(entvars_t *pev);
void garg_stomp(entvars_t *pev);
void streak_spiral(entvars_t *pev);
void env_smoker(entvars_t *pev);
void env_explosion(entvars_t *pev);
void monster_bigmomma(entvars_t *pev);
void info_bigmomma(entvars_t *pev);
void bmortar(entvars_t *pev);
void monster_nihilanth(entvars_t *pev);
void nihilanth_energy_ball(entvars_t *pev);
void monster_osprey(entvars_t *pev);
void env_sprite(entvars_t *pev);
void beam(entvars_t *pev);
void monster_scientist(entvars_t *pev);
void monster_scientist_dead(entvars_t *pev);
void monster_sitting_scientist(entvars_t *pev);
void monster_ichthyosaur(entvars_t *pev);
void monster_leech(entvars_t *pev);
void monster_flyer(entvars_t *pev);
void monster_flyer_flock(entvars_t *pev);
void monster_barnacle(entvars_t *pev);
void monster_bullchicken(entvars_t *pev);
void squidspit(entvars_t *pev);
void monster_zazezu(entvars_t *pev);
void monster_zazezu_dead(entvars_t *pev);
void weapon_9mmhandgun(entvars_t *pev);
void monster_alien_controller(entvars_t *pev);
void controller_head_ball(entvars_t *pev);
void controller_energy_ball(entvars_t *pev);
void monster_turret(entvars_t *pev);
void monster_miniturret(entvars_t *pev);
void monster_sentry(entvars_t *pev);
void monster_tentacle(entvars_t *pev);
void monster_tentaclemaw(entvars_t *pev);
void xen_plantlight(entvars_t *pev);
void xen_hair(entvars_t *pev);
void xen_tree(entvars_t *pev);
void xen_ttrigger(entvars_t *pev);
void xen_spore_small(entvars_t *pev);
void xen_spore_medium(entvars_t *pev);
void xen_spore_large(entvars_t *pev);
void xen_hull(entvars_t *pev);
}

namespace creature_level {

// The room's half width and its walls' height.
constexpr float kHalf = 1024;
constexpr float kWallHeight = 512;

// The floor and four walls; a lower height also roofs the room over.
inline void Room(vt::host::Host &host, float height) {
  // Starting from an empty list lets a second call replace the room, for example with a roofed
  // one, and not stack new boxes on the old.
  host.worldBoxes.clear();
  // Boxes are given as lowest and highest corner. The floor slab is 64 thick and lies wholly below
  // 0, so its top face is the height creatures stand on.
  host.worldBoxes.push_back({Vector(-kHalf, -kHalf, -64), Vector(kHalf, kHalf, 0)});
  // Each wall is 64 thick and stands outside the half width, so its inner face is at exactly 1024
  // and the full 2048 by 2048 floor stays free.
  host.worldBoxes.push_back({Vector(-kHalf - 64, -kHalf, 0), Vector(-kHalf, kHalf, height)});
  host.worldBoxes.push_back({Vector(kHalf, -kHalf, 0), Vector(kHalf + 64, kHalf, height)});
  host.worldBoxes.push_back({Vector(-kHalf, -kHalf - 64, 0), Vector(kHalf, -kHalf, height)});
  host.worldBoxes.push_back({Vector(-kHalf, kHalf, 0), Vector(kHalf, kHalf + 64, height)});
  // The roof comes only with a height strictly below 512: at 512 the room stays open above, while
  // at 256 a slab fills 256 to 320 over the whole floor.
  if (height < kWallHeight)
    host.worldBoxes.push_back({Vector(-kHalf, -kHalf, height), Vector(kHalf, kHalf, height + 64)});
}

// Finds the spawn function for a map class by comparing names from the top of the table. The
// pointer comes back as void *, so the caller must cast it to a function taking entvars_t * before
// calling it.
inline void *Factory(const std::string &name) {
  // The table pairs each class name with the function of the same name and is set up once. A class
  // that is declared above but has no row here cannot be found from a map.
  static const std::pair<const char *, void (*)(entvars_t *)> kFactories[] = {
      {"worldspawn", worldspawn},
      {"info_player_start", info_player_start},
      {"bodyque", bodyque},
      {"player", player},
      {"soundent", soundent},
      {"monster_headcrab", monster_headcrab},
      {"monster_babycrab", monster_babycrab},
      {"monster_human_grunt", monster_human_grunt},
      {"monster_grunt_repel", monster_grunt_repel},
      {"monster_hgrunt_dead", monster_hgrunt_dead},
      {"weapon_9mmAR", weapon_9mmAR},
      {"weapon_shotgun", weapon_shotgun},
      {"ammo_ARgrenades", ammo_ARgrenades},
      {"monster_zombie", monster_zombie},
      {"monster_rat", monster_rat},
      {"monster_cockroach", monster_cockroach},
      {"monster_alien_slave", monster_alien_slave},
      {"monster_vortigaunt", monster_vortigaunt},
      {"monster_houndeye", monster_houndeye},
      {"monster_human_assassin", monster_human_assassin},
      {"monster_alien_grunt", monster_alien_grunt},
      {"hornet", hornet},
      {"monster_gman", monster_gman},
      {"monster_bloater", monster_bloater},
      {"scripted_sentence", scripted_sentence},
      {"scripted_sequence", scripted_sequence},
      {"info_target", info_target},
      {"monster_apache", monster_apache},
      {"hvr_rocket", hvr_rocket},
      {"path_corner", path_corner},
      {"cycler_wreckage", cycler_wreckage},
      {"monster_gargantua", monster_gargantua},
      {"garg_stomp", garg_stomp},
      {"streak_spiral", streak_spiral},
      {"env_smoker", env_smoker},
      {"env_explosion", env_explosion},
      {"monster_bigmomma", monster_bigmomma},
      {"info_bigmomma", info_bigmomma},
      {"bmortar", bmortar},
      {"monster_nihilanth", monster_nihilanth},
      {"nihilanth_energy_ball", nihilanth_energy_ball},
      {"monster_osprey", monster_osprey},
      {"env_sprite", env_sprite},
      {"beam", beam},
      {"monster_scientist", monster_scientist},
      {"monster_scientist_dead", monster_scientist_dead},
      {"monster_sitting_scientist", monster_sitting_scientist},
      {"monster_ichthyosaur", monster_ichthyosaur},
      {"monster_leech", monster_leech},
      {"monster_flyer", monster_flyer},
      {"monster_flyer_flock", monster_flyer_flock},
      {"monster_barnacle", monster_barnacle},
      {"monster_bullchicken", monster_bullchicken},
      {"squidspit", squidspit},
      {"monster_zazezu", monster_zazezu},
      {"monster_zazezu_dead", monster_zazezu_dead},
      {"weapon_9mmhandgun", weapon_9mmhandgun},
      {"monster_alien_controller", monster_alien_controller},
      {"controller_head_ball", controller_head_ball},
      {"controller_energy_ball", controller_energy_ball},
      {"monster_turret", monster_turret},
      {"monster_miniturret", monster_miniturret},
      {"monster_sentry", monster_sentry},
      {"monster_tentacle", monster_tentacle},
      {"monster_tentaclemaw", monster_tentaclemaw},
      {"xen_plantlight", xen_plantlight},
      {"xen_hair", xen_hair},
      {"xen_tree", xen_tree},
      {"xen_ttrigger", xen_ttrigger},
      {"xen_spore_small", xen_spore_small},
      {"xen_spore_medium", xen_spore_medium},
      {"xen_spore_large", xen_spore_large},
      {"xen_hull", xen_hull},
  };
  // The comparison is by content and exact, including case, as name is a std::string. A plain scan
  // is enough for a table this short.
  for (const auto &[classname, factory] : kFactories)
    if (name == classname) return reinterpret_cast<void *>(factory);
  // An unknown class yields null, which the caller has to tell apart from a factory before using
  // it.
  return nullptr;
}

// A sequence of a creature's test model: its activity (0 for a sequence
// played by name), frames at 10 per second, and the events on its frames.
struct Sequence {
  // The tables below fill these fields by position and leave off the trailing ones that keep their
  // defaults. A new field therefore belongs at the end: put in the middle, it would shift the
  // values of every row after it.
  const char *label;
  int activity;
  // Frames count from 0, so a sequence of 10 ends on frame 9 and lasts 0.9 s at 10 frames a
  // second.
  int frames = 10;
  bool loops = false;
  // A sequence left at 0 carries no movement of its own, so a creature playing it must be moved by
  // its own code.
  float speed = 0;  // ground speed, units per second along +x
  // An event's frame must be below the sequence's frame count to be reached. Event numbers have
  // meaning only within one creature: 1 is the bullsquid's spit, but a bite, a slash or a shot in
  // other tables.
  std::vector<std::pair<int, int>> events = {};  // frame, event
  const char *options = "";                       // every event's option text
};

// Turns a creature's table into a model description, keeping the row order, so a row's position is
// its sequence number. Code that addresses sequences by number, as for the turrets and the
// tentacle, depends on that order. The caller may still replace the attachments and set
// controllers before it hands the description to the host.
inline vt::host::StudioModelDesc ModelDesc(const Vector &eyes, const std::vector<Sequence> &sequences,
                                           const std::vector<int> &bodyGroups) {
  vt::host::StudioModelDesc desc;
  desc.eye_position = eyes;
  // A body value packs one choice per group, each multiplied by its group's base, and the base is
  // the product of the model counts before it. For the groups 1, 4 and 3 the bases are 1, 1 and 4,
  // so model 2 of the second group with model 1 of the third is 2 * 1 + 1 * 4 = 6.
  int base = 1;
  for (int models : bodyGroups) {
    // The group is stored before the base grows, as its own count must affect only the groups
    // after it.
    desc.body_parts.push_back({models, base});
    base *= models;
  }
  for (const Sequence &s : sequences) {
    vt::host::StudioSequence sequence;
    sequence.label = s.label;
    sequence.activity = s.activity;
    // Equal weights mean that sequences sharing an activity, such as the grunt's two mp5 ones, are
    // equally likely when a sequence is picked by activity alone.
    sequence.weight = 1;
    sequence.frames = s.frames;
    sequence.loops = s.loops;
    // Movement is the distance covered over the whole sequence, not a speed. Ten frames have nine
    // steps between them, so a walk at 60 moves 60 * 9 / 10 = 54 units in 0.9 s, which gives back
    // 60 a second. A sequence of one frame comes out at 0 and divides by nothing.
    sequence.linear_movement = Vector(s.speed * (s.frames - 1) / 10.0f, 0, 0);
    // All events of a sequence receive the same option text, so events that need different texts
    // would have to have the text moved into each event.
    for (const auto &[frame, event] : s.events) sequence.events.push_back({frame, event, s.options});
    desc.sequences.push_back(sequence);
  }
  // Every model gets one attachment, ahead of the body at 48 up, so that code asking for
  // attachment 0 finds a point. Models that need other points overwrite the whole list afterwards.
  desc.attachments = {Vector(24, 0, 48)};
  return desc;
}

// The short way for models that need neither controllers nor attachments of their own. The others
// call ModelDesc, alter the result and register it themselves.
inline void AddModel(vt::host::Host &host, const char *path, const Vector &eyes, const std::vector<Sequence> &sequences,
                     const std::vector<int> &bodyGroups) {
  host.addStudioModel(path, ModelDesc(eyes, sequences, bodyGroups));
}

// The observer, the floater, the gunship, the swimmers and the flyers: models
// with head and gun controllers and the gunship's two gun attachments.
inline void RegisterScientists(vt::host::Host &host) {
  // The heal plays the needle out, the shot and the needle back in; the
  // sitting sequences follow "sitlookleft" in the order the code counts them.
  static const std::vector<Sequence> kScientist = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 150},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"scaredwalk", ACT_WALK_SCARED, 10, true, 60},
      {"scaredrun", ACT_RUN_SCARED, 10, true, 150},
      {"crouch", ACT_CROUCH, 5},
      {"crouchidle", ACT_CROUCHIDLE, 10, true},
      {"panic", ACT_EXCITED, 10},
      {"pull_needle", ACT_ARM, 5, false, 0, {{3, 2}}},
      {"give_shot", ACT_MELEE_ATTACK1, 10, false, 0, {{5, 1}}},
      {"return_needle", ACT_DISARM, 5, false, 0, {{3, 3}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
      {"lying_on_back", 0},
      {"lying_on_stomach", 0},
      {"dead_sitting", 0},
      {"dead_hang", 0},
      {"dead_table1", 0},
      {"dead_table2", 0},
      {"dead_table3", 0},
      {"sitlookleft", 0},
      {"sitlookright", 0},
      {"sitscared", 0},
      {"sitting2", 0},
      {"sitting3", 0},
  };
  // The seven lying, sitting, hanging and table poses and the five sitting sequences have activity
  // 0, so a search by activity does not lead to them and they are reached by label or number. With
  // no body groups given, the model has no body parts.
  AddModel(host, "models/scientist.mdl", Vector(0, 0, 50), kScientist, {});
}

// Called from RegisterModels. Descriptions that need controllers or other attachments are
// completed before they are registered, and the plain ones go through AddModel.
inline void RegisterCreaturesIII(vt::host::Host &host) {
  // The wave has no activity and is there to be asked for by name. Its 20 frames make it last 1.9
  // s, about twice as long as the idle.
  static const std::vector<Sequence> kGman = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"wave", 0, 20},
  };
  vt::host::StudioModelDesc gman = ModelDesc(Vector(0, 0, 64), kGman, {});
  // Controller 0 covers 90 degrees to either side, which bounds how far the head can be turned
  // while the body stands still.
  gman.controllers = {{0x38, -90, 90, 0, 0}};
  host.addStudioModel("models/gman.mdl", gman);
  static const std::vector<Sequence> kFloater = {
      {"idle", ACT_IDLE, 10, true},
      {"fly", ACT_WALK, 10, true, 40},
      {"run", ACT_RUN, 10, true, 80},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"attack", ACT_MELEE_ATTACK1, 10, false, 0, {{4, 1}}},
      {"die", ACT_DIESIMPLE, 5},
  };
  AddModel(host, "models/floater.mdl", Vector(0, 0, 28), kFloater, {});
  // The gun turns on controllers 0 (yaw) and 1 (pitch); its barrel
  // (attachment 0) lies ahead of its pivot (attachment 1).
  vt::host::StudioModelDesc apache = ModelDesc(Vector(0, 0, 0), {{"idle", ACT_IDLE, 10, true}}, {});
  // In each row the second and third numbers are the range and the fourth is the controller's
  // number: 90 degrees either way on controller 0, 60 on controller 1.
  apache.controllers = {{0x38, -90, 90, 0, 0}, {0x38, -60, 60, 1, 0}};
  // The order is fixed, barrel first and pivot second. Both lie at the same height and side, so
  // barrel minus pivot is (20, 0, 0), and with the gun at rest it points straight ahead.
  apache.attachments = {Vector(60, 0, -60), Vector(40, 0, -60)};
  host.addStudioModel("models/apache.mdl", apache);
  AddModel(host, "models/HVR.mdl", Vector(0, 0, 0), {{"idle", ACT_IDLE, 10, true}}, {});
  // Both swimming sequences leave the speed at 0, so they move the creature nowhere by themselves.
  // The bite has two events, at 0.3 s and 0.6 s, and the belly-up pose has no activity and must be
  // asked for by name.
  static const std::vector<Sequence> kIchy = {
      {"swim", ACT_WALK, 10, true},
      {"swimfast", ACT_RUN, 10, true},
      {"idle", ACT_IDLE, 10, true},
      {"bite", ACT_MELEE_ATTACK1, 10, false, 0, {{3, 1}, {6, 2}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 10},
      {"bellyup", 0, 10, true},
  };
  vt::host::StudioModelDesc ichy = ModelDesc(Vector(0, 0, 16), kIchy, {});
  ichy.controllers = {{0x38, -30, 30, 0, 0}};
  host.addStudioModel("models/icky.mdl", ichy);
  // Unlike the walking creatures, the leech has turns that loop, so it can hold one for as long as
  // it keeps turning. The twitch loops too, and its event on frame 2 comes round again with each
  // pass.
  static const std::vector<Sequence> kLeech = {
      {"swim", ACT_SWIM, 10, true},
      {"turnl", ACT_TURN_LEFT, 5, true},
      {"turnr", ACT_TURN_RIGHT, 5, true},
      {"attack", ACT_MELEE_ATTACK1, 6, false, 0, {{2, 1}}},
      {"twitch", ACT_TWITCH, 5, true, 0, {{2, 2}}},
      {"die", ACT_DIESIMPLE, 10},
      {"dieforward", ACT_DIEFORWARD, 5},
  };
  AddModel(host, "models/leech.mdl", Vector(0, 0, 0), kLeech, {});
  AddModel(host, "models/boid.mdl", Vector(0, 0, 0), {{"fly", ACT_FLY, 10, true}}, {});
}

// The tentacle numbers its sequences by height level (1-12, 13-22, 23-32,
// 33-41), each level's idle first and its strike after it, its tap and rear
// idles at fixed places; 0 is the pit, 42-50 lie outside the levels. A strike
// starts the killing swing, lands and ends it; a tap taps.
inline std::vector<Sequence> TentacleSequences() {
  struct Level {
    int idle, tap, rear;
  };
  const Level kLevels[] = {{1, 8, 10}, {13, 18, 20}, {23, 28, 30}, {33, 38, 40}};
  // All 51 places, 0 to 50, start as the same plain sequence without activity or events, and the
  // loop then marks the ones that matter. They share one label, so only a number or an activity
  // tells them apart.
  std::vector<Sequence> sequences(51, Sequence{"t", 0, 10});
  for (int level = 0; level < 4; ++level) {
    const Level &l = kLevels[level];
    // Activities are numbered by kind and level, so each is unique in the model: level 0 has 1010,
    // 1020, 1030 and 1040 for idle, tap, strike and rear idle, and level 3 has 1013, 1023, 1033
    // and 1043.
    sequences[l.idle].activity = 1010 + level;
    sequences[l.idle + 1].activity = 1030 + level;
    // At 10 frames a second the swing starts with event 3 at 0.2 s, lands with event 1 at 0.5 s
    // and ends with event 4 at 0.8 s. For level 0 this is sequence 2 and for level 3 sequence 34.
    sequences[l.idle + 1].events = {{2, 3}, {5, 1}, {8, 4}};
    sequences[l.tap].activity = 1020 + level;
    sequences[l.tap].events = {{5, 2}};
    sequences[l.rear].activity = 1040 + level;
  }
  return sequences;
}

// Registers every creature model, calling RegisterCreaturesIII and RegisterScientists on the way,
// so callers need only this one. The tables are static and built on the first call, while the
// descriptions are made anew for each host.
inline void RegisterModels(vt::host::Host &host) {
  // One table serves the headcrab and the baby crab. The leap lasts 20 frames, but its event comes
  // on frame 2, so the jump itself starts 0.2 s in and the rest is flight and landing.
  static const std::vector<Sequence> kCrab = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 40},
      {"run", ACT_RUN, 10, true, 80},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"jump", ACT_RANGE_ATTACK1, 20, false, 0, {{2, 2}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  // The two mp5 sequences share ACT_RANGE_ATTACK1, so the activity alone cannot choose between
  // standing and crouching. The shotgun and grenade launcher sequences have no activity at all.
  // Code that wants a given one of these has to look it up by label. An mp5 attack fires on frames
  // 1, 3 and 5, a shotgun one only on frame 1.
  static const std::vector<Sequence> kGrunt = {
      {"idle", ACT_IDLE, 10, true},
      {"combatidle", ACT_IDLE_ANGRY, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 150},
      {"limp", ACT_WALK_HURT, 10, true, 40},
      {"limprun", ACT_RUN_HURT, 10, true, 80},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"standing_mp5", ACT_RANGE_ATTACK1, 6, false, 0, {{1, 4}, {3, 5}, {5, 6}}},
      {"crouching_mp5", ACT_RANGE_ATTACK1, 6, false, 0, {{1, 4}, {3, 5}, {5, 6}}},
      {"standing_shotgun", 0, 6, false, 0, {{1, 4}}},
      {"crouching_shotgun", 0, 6, false, 0, {{1, 4}}},
      {"throwgrenade", ACT_RANGE_ATTACK2, 10, false, 0, {{5, 7}}},
      {"launchgrenade", 0, 10, false, 0, {{5, 8}}},
      {"kick", ACT_MELEE_ATTACK1, 8, false, 0, {{3, 3}}},
      {"reload", ACT_RELOAD, 10, false, 0, {{5, 2}}},
      {"signal_advance", ACT_SIGNAL1, 5},
      {"signal_flank", ACT_SIGNAL2, 5},
      {"crouch", ACT_CROUCH, 3},
      {"grenadedrop", ACT_SPECIAL_ATTACK1, 6, false, 0, {{3, 9}}},
      {"repel_jump", ACT_GLIDE, 5, true},
      {"repel_shoot", ACT_FLY, 5, true},
      {"repel_land", ACT_LAND, 5},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"victory", ACT_VICTORY_DANCE, 10},
      {"die", ACT_DIESIMPLE, 5},
      {"deadstomach", 0},
      {"deadside", 0},
      {"deadsitting", 0},
  };
  // The zap's wind-up charges four times before it throws the beams.
  static const std::vector<Sequence> kSlave = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 150},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"zap", ACT_RANGE_ATTACK1, 10, false, 0, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {6, 4}, {8, 5}}},
      {"claw", ACT_MELEE_ATTACK1, 8, false, 0, {{3, 1}, {5, 2}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  // The four charges come at 0.1 to 0.4 s, the beams follow with event 4 at 0.6 s and event 5
  // closes the attack at 0.8 s. A test that cuts the zap short before 0.6 s sees charges but no
  // beams.
  AddModel(host, "models/islave.mdl", Vector(0, 0, 64), kSlave, {});
  // The attack has three events spread over frames 1, 3 and 6. The hop back carries event 6 on its
  // first step and no speed, so the leap comes from the creature's code and not from the
  // animation. The second idle has no activity and is found by name only.
  static const std::vector<Sequence> kHound = {
      {"idle", ACT_IDLE, 10, true},
      {"madidle", 0, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 150},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"attack", ACT_RANGE_ATTACK1, 10, false, 0, {{1, 1}, {3, 2}, {6, 3}}},
      {"charge", ACT_SPECIAL_ATTACK1, 10},
      {"angry", ACT_IDLE_ANGRY, 10},
      {"hopback", ACT_LEAP, 6, false, 0, {{1, 6}}},
      {"crouch", ACT_CROUCH, 5, false, 0, {{4, 7}}},
      {"sleep", ACT_CROUCHIDLE, 10, true},
      {"standup", ACT_STAND, 5},
      {"jumpup", ACT_HOP, 5},
      {"guard", ACT_GUARD, 10},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  AddModel(host, "models/houndeye.mdl", Vector(0, 0, 20), kHound, {});
  // The three flying sequences are picked by name while it is in the air. The one for attacking
  // carries the same event 1 as the shot on the ground, so both lead to the same handling.
  static const std::vector<Sequence> kAssassin = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 200},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"shoot", ACT_RANGE_ATTACK1, 5, false, 0, {{1, 1}}},
      {"throw", ACT_RANGE_ATTACK2, 10, false, 0, {{5, 2}}},
      {"jump", ACT_HOP, 10, false, 0, {{3, 3}}},
      {"fly_up", 0, 5},
      {"fly_attack", 0, 5, false, 0, {{2, 1}}},
      {"fly_down", 0, 5},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  AddModel(host, "models/hassassin.mdl", Vector(0, 0, 64), kAssassin, {});
  // The walk's events 10 and 11 fall half a cycle apart, on frames 2 and 7, one for each foot. The
  // punch has two separate events as well, 12 and 13, so a full punch can strike twice.
  static const std::vector<Sequence> kAGrunt = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60, {{2, 10}, {7, 11}}},
      {"run", ACT_RUN, 10, true, 150},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"shoot", ACT_RANGE_ATTACK1, 10, false, 0, {{2, 1}, {4, 2}, {6, 3}}},
      {"punch", ACT_MELEE_ATTACK1, 10, false, 0, {{3, 12}, {7, 13}}},
      {"threat", ACT_THREAT_DISPLAY, 5},
      {"crouch", ACT_CROUCH, 5},
      {"stand", ACT_STAND, 5},
      {"victory", ACT_VICTORY_DANCE, 5},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  AddModel(host, "models/agrunt.mdl", Vector(0, 0, 64), kAGrunt, {});
  AddModel(host, "models/headcrab.mdl", Vector(0, 0, 20), kCrab, {});
  AddModel(host, "models/baby_headcrab.mdl", Vector(0, 0, 20), kCrab, {});
  // Three body groups of 1, 4 and 3 models give the bases 1, 1 and 4 and so 12 different bodies, 0
  // to 11. Changing a count here shifts the meaning of every body value that a grunt sets.
  AddModel(host, "models/hgrunt.mdl", Vector(0, 0, 64), kGrunt, {1, 4, 3});
  // There is no run, and the only attack is the one with event 1, so with this model a zombie
  // closes in at its walking speed of 40.
  static const std::vector<Sequence> kZombie = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 40},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"attack1", ACT_MELEE_ATTACK1, 10, false, 0, {{4, 1}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  AddModel(host, "models/zombie.mdl", Vector(0, 0, 64), kZombie, {});
  // Shared by the rat and the roach, which differ only in their eye height, 6 against 1. With no
  // turn, flinch or attack sequences, these can only stand, walk and die.
  static const std::vector<Sequence> kSmall = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 30},
      {"die", ACT_DIESIMPLE, 5},
  };
  AddModel(host, "models/bigrat.mdl", Vector(0, 0, 6), kSmall, {});
  // The gargantua's eye, then its hands: where the flames start and end.
  static const std::vector<Sequence> kGarg = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60, {{2, 3}, {7, 4}}},
      {"run", ACT_RUN, 10, true, 150},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"attack", ACT_MELEE_ATTACK1, 10, false, 0, {{4, 1}}},
      {"flame", ACT_MELEE_ATTACK2, 10, true},
      {"stomp", ACT_RANGE_ATTACK1, 10, false, 0, {{5, 5}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 30},
  };
  vt::host::StudioModelDesc garg = ModelDesc(Vector(0, 0, 160), kGarg, {});
  // This replaces the single default attachment. Points 1 and 3 lie on the +y side and points 2
  // and 4 on the -y side, each pair 10 units apart along x, so the order must keep sides and pairs
  // together.
  garg.attachments = {Vector(40, 0, 180), Vector(40, 40, 120), Vector(40, -40, 120), Vector(30, 40, 120),
                      Vector(30, -40, 120)};
  host.addStudioModel("models/garg.mdl", garg);
  // The three attacks use events 10, 11 and 12, apart from the footsteps' 1 and 2. The last two
  // sequences have no activity and are played by name, and event 50 comes 0.3 s into the first of
  // them.
  static const std::vector<Sequence> kMomma = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 100, {{2, 1}, {7, 2}}},
      {"run", ACT_RUN, 10, true, 200},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"slash", ACT_MELEE_ATTACK1, 10, false, 0, {{4, 10}}},
      {"lay", ACT_MELEE_ATTACK2, 10, false, 0, {{5, 12}}},
      {"spit", ACT_RANGE_ATTACK1, 10, false, 0, {{5, 11}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 10},
      {"nodedance", 0, 10, false, 0, {{3, 50}}},
      {"nodeready", 0, 5},
  };
  AddModel(host, "models/big_mom.mdl", Vector(0, 0, 128), kMomma, {});
  AddModel(host, "models/roach.mdl", Vector(0, 0, 1), kSmall, {});
  RegisterCreaturesIII(host);
  // The boss's recharge makes a sphere on one frame and groans on another;
  // its attacks throw a volley, a teleport ball or a single zap.
  static const std::vector<Sequence> kNihilanth = {
      {"float", 0, 10},
      {"float_open", 0, 10},
      {"walk_r", 0, 10},
      {"walk_l", 0, 10},
      {"walk_u", 0, 10},
      {"walk_d", 0, 10},
      {"recharge", 0, 10, false, 0, {{2, 4}, {5, 5}}},
      {"attack1", 0, 10, false, 0, {{3, 2}}},
      {"attack1_open", 0, 10, false, 0, {{3, 6}}},
      {"attack2", 0, 10, false, 0, {{3, 3}}},
      {"die1", 0, 10},
  };
  // None of the sequences has an activity, so the creature's code has to choose each one by name
  // or number, and a renamed label here would leave it without that animation.
  vt::host::StudioModelDesc nihilanth = ModelDesc(Vector(0, 0, 300), kNihilanth, {});
  nihilanth.attachments = {Vector(0, 0, 200), Vector(0, 0, 260), Vector(80, 40, 150), Vector(80, -40, 150)};
  host.addStudioModel("models/nihilanth.mdl", nihilanth);
  AddModel(host, "models/osprey.mdl", Vector(0, 0, 0), {{"fly", 0, 10, true}}, {});
  RegisterScientists(host);
  // The attack loops and has no activity, so it is asked for by name. The die sequence's event 2
  // comes on frame 5, so it takes 0.5 s of dying before it happens.
  static const std::vector<Sequence> kBarnacle = {
      {"idle", ACT_IDLE, 10, true},
      {"attack1", 0, 10, true},
      {"chew", ACT_EAT, 10, true},
      {"die", ACT_DIESIMPLE, 10, false, 0, {{5, 2}}},
  };
  // The tongue hangs on controller 0, from 1024 below the mouth up to it.
  vt::host::StudioModelDesc barnacle = ModelDesc(Vector(0, 0, 0), kBarnacle, {});
  // The controller's value is the height of the tongue's tip relative to the mouth: at -300 it
  // hangs 300 below, and at 0 it is fully drawn in.
  barnacle.controllers = {{0x4, -1024, 0, 0, 0}};
  host.addStudioModel("models/barnacle.mdl", barnacle);
  // Each attack has a single event on frame 4, so it takes effect 0.4 s after it starts: 1 for the
  // spit, 4 for the whip and 2 for the bite. The whip is the first melee activity and the bite the
  // second, which ties them to the creature's two melee checks.
  static const std::vector<Sequence> kBullsquid = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 150},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"range", ACT_RANGE_ATTACK1, 10, false, 0, {{4, 1}}},
      {"whip", ACT_MELEE_ATTACK1, 10, false, 0, {{4, 4}}},
      {"bite", ACT_MELEE_ATTACK2, 10, false, 0, {{4, 2}}},
      {"hop", ACT_HOP, 5, false, 0, {{1, 5}}},
      {"excited", ACT_EXCITED, 5},
      {"eat", ACT_EAT, 5},
      {"sniff", ACT_DETECT_SCENT, 5},
      {"inspect", ACT_INSPECT_FLOOR, 5},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  AddModel(host, "models/bullsquid.mdl", Vector(0, 0, 40), kBullsquid, {});
  static const std::vector<Sequence> kGuard = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 150},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"draw", ACT_ARM, 5, false, 0, {{2, 2}}},
      {"shoot", ACT_RANGE_ATTACK1, 5, false, 0, {{1, 3}}},
      {"holster", ACT_DISARM, 5, false, 0, {{2, 4}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"hit", ACT_BARNACLE_HIT, 5},
      {"pull", ACT_BARNACLE_PULL, 5, true},
      {"chomp", ACT_BARNACLE_CHOMP, 5},
      {"chew", ACT_BARNACLE_CHEW, 5, true},
      {"die", ACT_DIESIMPLE, 5},
      {"lying_on_back", 0},
      {"lying_on_side", 0},
      {"lying_on_stomach", 0},
  };
  // A single group of three models allows the body values 0, 1 and 2. The draw and holster events
  // both come on frame 2, so the change happens 0.2 s into either sequence.
  AddModel(host, "models/zazezu.mdl", Vector(0, 0, 50), kGuard, {3});
  // The attacks' events carry 15 in their option text: the volley lasts, and
  // the orbs brighten over, a second.
  static const std::vector<Sequence> kController = {
      {"idle", ACT_IDLE, 10, true},
      {"up", 0, 10, true},
      {"down", 0, 10, true},
      {"forward", 0, 10, true},
      {"backward", 0, 10, true},
      {"left", 0, 10, true},
      {"right", 0, 10, true},
      {"attack1", ACT_RANGE_ATTACK1, 15, false, 0, {{2, 4}, {4, 3}}, "15"},
      {"attack2", ACT_RANGE_ATTACK2, 15, false, 0, {{2, 1}, {6, 2}}, "15"},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  vt::host::StudioModelDesc controller = ModelDesc(Vector(0, 0, -2), kController, {});
  // The six points are three pairs at the same places: 0 and 1 at the front, 2 and 4 on the +y
  // side, 3 and 5 on the -y side. The orbs use body values 3 and 4, which count attachments from
  // 1, so they sit on points 2 and 3, one in each hand.
  controller.attachments = {Vector(16, 0, 56),   Vector(16, 0, 56),   Vector(16, 24, 32),
                            Vector(16, -24, 32), Vector(16, 24, 32), Vector(16, -24, 32)};
  host.addStudioModel("models/controller.mdl", controller);
  // Turrets address their sequences by number: retracted, firing, spinning,
  // deploying, retiring, dying.
  static const std::vector<Sequence> kTurret = {
      {"idle", 0, 1},   {"fire", 0, 10, true}, {"spin", 0, 10, true},
      {"deploy", 0, 10}, {"retire", 0, 10},     {"die", 0, 10},
  };
  // The gun turns on controllers 0 (yaw, all round) and 1 (pitch).
  vt::host::StudioModelDesc turret = ModelDesc(Vector(0, 0, 0), kTurret, {});
  turret.controllers = {{0x38, -180, 180, 0, 0}, {0x38, -90, 90, 1, 0}};
  // The three turrets share one description, so a change to its sequences or ranges reaches all of
  // them.
  for (const char *path : {"models/turret.mdl", "models/miniturret.mdl", "models/sentry.mdl"})
    host.addStudioModel(path, turret);
  AddModel(host, "models/tentacle2.mdl", Vector(0, 0, 0), TentacleSequences(), {});
  AddModel(host, "models/maw.mdl", Vector(0, 0, 0), {{"idle", ACT_IDLE, 10, true}}, {});
  // The plants of the alien world.
  static const std::vector<Sequence> kLight = {
      {"idle", ACT_IDLE, 10, true}, {"close", ACT_CROUCH, 10}, {"closed", ACT_CROUCHIDLE, 10, true},
      {"open", ACT_STAND, 10},
  };
  // Closing and opening play once and the closed state loops between them, so a plant goes from
  // idle through close to closed, then through open back to idle. The activities are borrowed from
  // crouching and standing.
  AddModel(host, "models/light.mdl", Vector(0, 0, 0), kLight, {});
  static const std::vector<Sequence> kTree = {
      {"idle", ACT_IDLE, 10, true},
      {"attack", ACT_MELEE_ATTACK1, 10, false, 0, {{5, 1}}},
  };
  AddModel(host, "models/tree.mdl", Vector(0, 0, 0), kTree, {});
  static const std::vector<Sequence> kSway = {{"sway", ACT_IDLE, 10, true}};
  // The hair and the three spores only sway, so they share a table of one looping sequence, and
  // code that needs more from one of them has to give it a table of its own.
  for (const char *path : {"models/hair.mdl", "models/fungus(small).mdl", "models/fungus.mdl", "models/fungus(large).mdl"})
    AddModel(host, path, Vector(0, 0, 0), kSway, {});
}

// The sentence file and the skill values (level 1) the creatures speak and
// fight by.
inline void GameFolder(vt::host::Host &host, vt::host::Console &console) {
  // Each line is a sentence's name and its sound. The number at the end is the place in its group,
  // so every group here holds exactly one sentence and a random pick from it gives the same result
  // on each run.
  host.files.addFile("sound/sentences.txt",
                     "HG_GREN0 hgrunt/grenade\nHG_ALERT0 hgrunt/alert\nHG_MONST0 hgrunt/monster\n"
                     "HG_COVER0 hgrunt/cover\nHG_THROW0 hgrunt/throw\nHG_CHARGE0 hgrunt/charge\n"
                     "HG_TAUNT0 hgrunt/taunt\nHG_CHECK0 hgrunt/check\nHG_QUEST0 hgrunt/quest\n"
                     "HG_IDLE0 hgrunt/idle\nHG_CLEAR0 hgrunt/clear\nHG_ANSWER0 hgrunt/answer\n"
                     "SLV_ALERT0 aslave/alert\nSLV_IDLE0 aslave/idle\n"
                     "SC_ANSWER0 scientist/answer\nSC_QUESTION0 scientist/question\nSC_IDLE0 scientist/idle\n"
                     "SC_STARE0 scientist/stare\nSC_OK0 scientist/ok\nSC_WAIT0 scientist/wait\n"
                     "SC_STOP0 scientist/stop\nSC_SCARED0 scientist/scared\nSC_HELLO0 scientist/hello\n"
                     "SC_PHELLO0 scientist/phello\nSC_PIDLE0 scientist/pidle\nSC_PQUEST0 scientist/pquest\n"
                     "SC_SMELL0 scientist/smell\nSC_WOUND0 scientist/wound\nSC_MORTAL0 scientist/mortal\n"
                     "SC_POK0 scientist/pok\nSC_SCREAM0 scientist/scream\nSC_HEAL0 scientist/heal\n"
                     "SC_FEAR0 scientist/fear\nSC_PLFEAR0 scientist/plfear\n"
                     "BA_OK0 zazezu/ok\nBA_WAIT0 zazezu/wait\nBA_SHOT0 zazezu/shot\nBA_MAD0 zazezu/mad\n"
                     "BA_HELLO0 zazezu/hello\nBA_IDLE0 zazezu/idle\nBA_QUESTION0 zazezu/question\n"
                     "BA_ANSWER0 zazezu/answer\nBA_ATTACK0 zazezu/attack\nBA_KILL0 zazezu/kill\n"
                     "BA_POK0 zazezu/pok\nBA_STOP0 zazezu/stop\nBA_SCARED0 zazezu/scared\n");
  // The last digit of each name is the skill level, and with skill set to 1 the values ending in 1
  // are the ones in use. Tests count on these numbers: a whip of 25 kills a player with 25 health
  // but not one with 26, which is where the bullsquid changes from whip to bite.
  static const std::pair<const char *, const char *> kSkill[] = {
      {"skill", "1"},
      {"sk_headcrab_health1", "10"}, {"sk_headcrab_dmg_bite1", "10"}, {"sk_hgrunt_health1", "50"},
      {"sk_hgrunt_kick1", "10"},     {"sk_hgrunt_pellets1", "3"},     {"sk_hgrunt_gspeed1", "600"},
      {"sk_9mmAR_bullet1", "3"},     {"sk_9mm_bullet1", "5"},         {"sk_plr_hand_grenade1", "100"},
      {"sk_monster_head1", "3"},
      {"sk_zombie_health1", "50"},   {"sk_zombie_dmg_one_slash1", "10"}, {"sk_zombie_dmg_both_slash1", "25"},
      {"sk_islave_health1", "30"},  {"sk_islave_dmg_claw1", "8"},  {"sk_islave_dmg_clawrake1", "25"},
      {"sk_islave_dmg_zap1", "10"},  {"sk_houndeye_health1", "20"}, {"sk_houndeye_dmg_blast1", "20"},
      {"sk_hassassin_health1", "50"}, {"sk_agrunt_health1", "90"}, {"sk_agrunt_dmg_punch1", "10"},
      {"sk_gargantua_health1", "800"}, {"sk_gargantua_dmg_slash1", "10"}, {"sk_gargantua_dmg_fire1", "20"},
      {"sk_gargantua_dmg_stomp1", "50"}, {"sk_bigmomma_health_factor1", "1"}, {"sk_bigmomma_dmg_slash1", "50"},
      {"sk_bigmomma_dmg_blast1", "100"}, {"sk_bigmomma_radius_blast1", "250"},
      {"sk_nihilanth_health1", "800"}, {"sk_nihilanth_zap1", "30"},
      {"sk_scientist_health1", "20"}, {"sk_scientist_heal1", "25"},
      {"sk_bullsquid_health1", "40"}, {"sk_bullsquid_dmg_bite1", "15"}, {"sk_bullsquid_dmg_whip1", "25"},
      {"sk_bullsquid_dmg_spit1", "10"}, {"sk_zazezu_health1", "35"}, {"sk_controller_health1", "60"},
      {"sk_controller_dmgzap1", "15"}, {"sk_controller_speedball1", "650"}, {"sk_controller_dmgball1", "3"},
      {"sk_turret_health1", "50"},  {"sk_miniturret_health1", "40"}, {"sk_sentry_health1", "60"},
      {"sk_12mm_bullet1", "8"},
  };
  for (const auto &[name, value] : kSkill) console.set(name, value);
}

// Nodes every 256 units over the floor, linked to their neighbours.
inline void FloorGraph() {
  // An odd side puts a node in the middle of the room: the columns run from -3 * 256 = -768 to
  // 768, so the outermost nodes stand 256 away from the walls.
  constexpr int kSide = 7;
  constexpr float kStep = 256;
  std::vector<Vector> origins;
  std::vector<TestLink> links;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      origins.emplace_back((x - kSide / 2) * kStep, (y - kSide / 2) * kStep, 0);
      // Nodes are numbered row by row, so node 24 (y 3, x 3) is the one at the origin. The number
      // must match the order in which the origins are added.
      const int n = y * kSide + x;
      // Each node links only to its right and upper neighbour, so no pair is listed twice. The
      // checks stop at the edges: without the first, node 6 at the end of a row would be linked to
      // node 7 at the far side of the next. That gives 42 + 42 = 84 pairs and no diagonals.
      if (x + 1 < kSide) links.push_back({n, n + 1});
      if (y + 1 < kSide) links.push_back({n, n + kSide});
    }
  // The links may name nodes that were added after them, which is why the graph is made only when
  // both lists are complete. It goes into the global WorldGraph, so it outlasts this call.
  MakeTestGraph(WorldGraph, origins, BothWays(links));
}

// Writes a vector in the form of a map's origin key, with six decimals for each number: (0, 0, 8)
// becomes "0.000000 0.000000 8.000000". Parts smaller than a millionth are lost.
inline std::string Text(const Vector &v) {
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// The map: the world, a player start and the given entities.
inline std::vector<vt::host::MapEntity> Map(const std::vector<std::vector<std::pair<std::string, std::string>>> &entities,
                                            const Vector &start) {
  std::vector<vt::host::MapEntity> map;
  // The world has to be the first entity, as the engine gives it the first place and the others
  // are spawned into it.
  map.push_back({{{"classname", "worldspawn"}}});
  map.push_back({{{"classname", "info_player_start"}, {"origin", Text(start)}}});
  // The given entities keep their order after the start, so a test can tell two creatures of one
  // class apart by the order in which it listed them. Their keys are passed on unchecked.
  for (const auto &keys : entities) map.push_back({keys});
  return map;
}

}  // namespace creature_level
