// The per-command sequence of a client: the game's think around the shared
// movement code, run on the host's world.
#include <cmath>
#include <cstring>

#include "host.h"
#include "move_world.h"

namespace vt::host {

namespace {

constexpr int kOnGround = 512;
constexpr int kDucking = 0x4000;

void ToState(const entvars_t &v, playermove_s &s) {
  std::memcpy(s.origin, &v.origin, sizeof(s.origin));
  std::memcpy(s.velocity, &v.velocity, sizeof(s.velocity));
  std::memcpy(s.basevelocity, &v.basevelocity, sizeof(s.basevelocity));
  std::memcpy(s.view_ofs, &v.view_ofs, sizeof(s.view_ofs));
  std::memcpy(s.punchangle, &v.punchangle, sizeof(s.punchangle));
  std::memcpy(s.old_angles, s.angles, sizeof(s.old_angles));
  s.flags = v.flags;
  s.hull = (v.flags & kDucking) ? 1 : 0;
  s.movetype = v.movetype;
  s.gravity = v.gravity;
  s.friction = v.friction;
  s.waterlevel = v.waterlevel;
  s.watertype = v.watertype;
  s.old_buttons = v.old_buttons;
  s.deadflag = v.deadflag;
  s.dead = v.health <= 0;
  s.in_duck = v.in_duck;
  s.duck_time = static_cast<float>(v.duck_time);
  s.step_time = v.step_time;
  s.swim_time = static_cast<float>(v.swim_time);
  s.fall_velocity = 0;
  s.client_max_speed = v.client_max_speed;
  s.observer_mode = v.observer_mode;
  s.observer_target = v.observer_target;
  s.ground_entity = (v.flags & kOnGround) ? 0 : -1;
}

void FromState(const playermove_s &s, const usercmd_s &cmd, entvars_t &v) {
  std::memcpy(&v.origin, s.origin, sizeof(s.origin));
  std::memcpy(&v.velocity, s.velocity, sizeof(s.velocity));
  std::memcpy(&v.basevelocity, s.basevelocity, sizeof(s.basevelocity));
  std::memcpy(&v.view_ofs, s.view_ofs, sizeof(s.view_ofs));
  std::memcpy(&v.punchangle, s.punchangle, sizeof(s.punchangle));
  v.flags = s.flags;
  v.movetype = s.movetype;
  v.waterlevel = s.waterlevel;
  v.watertype = s.watertype;
  v.in_duck = s.in_duck;
  v.duck_time = static_cast<int32_t>(s.duck_time);
  v.step_time = s.step_time;
  v.swim_time = static_cast<int32_t>(s.swim_time);
  v.old_buttons = cmd.buttons;
  v.button = cmd.buttons;
}

// The view is the command's, unless the game holds it (`fixangle`: a spawn, a
// teleport, a load) until the client has taken the angles it was given. A
// living player's body follows the view: it turns with the yaw and leans a
// third of the pitch the other way (the model's pitch runs opposite to the
// view's); the roll stays the game's.
void TakeView(const playermove_s &s, const usercmd_s &cmd, entvars_t &v) {
  if (v.fixangle) return;
  std::memcpy(&v.v_angle, cmd.view_angles, sizeof(cmd.view_angles));
  if (s.dead) return;
  float pitch = std::fmod(v.v_angle.x, 360.0f);
  if (pitch > 180) pitch -= 360;
  if (pitch < -180) pitch += 360;
  v.angles.x = -pitch / 3;
  v.angles.y = v.v_angle.y;
}

}  // namespace

// Solid brush entities (brush models with a solid type of 4) and solid boxes
// (creatures, other players) are boxes of the movement world for one command,
// origin + mins..maxs as pushers move them (turning ignored), so a player walks
// on and into them and learns what he stands on.
std::vector<edict_t *> Host::addSolidEntities(MoveWorld &world, const edict_t *player) {
  constexpr int kSolidBbox = 2;
  constexpr int kSolidSlideBox = 3;
  constexpr int kSolidBsp = 4;
  std::vector<edict_t *> physents{&edicts_[0]};
  playermove_s &s = world.State();
  s.physics_entity_count = 1;
  world.ClearEntityBoxes();
  for (int i = 1; i < config_.max_entities && s.physics_entity_count < PM_MAX_PHYSENTS; ++i) {
    edict_t *e = &edicts_[i];
    // What the player owns (his bolts, his grenades) flies through him, as on the engine.
    if (e == player || e->free || !e->private_data || e->v.owner == player) continue;
    const bool brush = e->v.solid == kSolidBsp && string(e->v.model)[0] == '*';
    const bool box = e->v.solid == kSolidBbox || e->v.solid == kSolidSlideBox;
    if (!brush && !box) continue;
    const int index = world.AddEntity(box && i <= globals_.max_clients, brush);
    world.AddEntityBox(e->v.origin + e->v.mins, e->v.origin + e->v.maxs, index);
    physents.push_back(e);
  }
  return physents;
}

// Brush entities with ladder contents (skin -16), as the movement code
// climbs them: their absolute boxes.
std::vector<std::pair<Vector, Vector>> Host::ladderBoxes() const {
  constexpr int kLadderContents = -16;
  std::vector<std::pair<Vector, Vector>> boxes;
  for (int i = 1; i < config_.max_entities; ++i) {
    const edict_t &e = edicts_[i];
    if (e.free || !e.private_data || e.v.skin != kLadderContents) continue;
    const char *model = string(e.v.model);
    if (model[0] != '*') continue;
    boxes.emplace_back(e.v.absmin, e.v.absmax);
  }
  return boxes;
}

// What the move ran into is touched, as the engine does after a player's move;
// the world is left out. The player moves as he did when he met it (the
// movement code keeps that velocity in the touch record), not as the wall he
// ran into left him: a creature he walks into feels the push, a crate the
// shove. A velocity the touch itself gave him stays.
void Host::touchMovedInto(const playermove_s &s, const std::vector<edict_t *> &physents, edict_t *player) {
  const Vector moved = player->v.velocity;
  for (int i = 0; i < s.touch_count && i < PM_MAX_TOUCHED; ++i) {
    const int index = s.touched[i].entity;
    if (index <= 0 || static_cast<size_t>(index) >= physents.size()) continue;
    const Vector met(s.touched[i].impact_velocity);
    player->v.velocity = met;
    impact(player, physents[static_cast<size_t>(index)]);
    if (player->v.velocity == met) player->v.velocity = moved;
  }
}

std::set<decltype(DLL_FUNCTIONS::PM_Init)> Host::movement_initialised_;

void Host::runCommand(int slot, const usercmd_s &cmd) {
  if (!clientConnected(slot) || !game_.PM_Move) return;
  edict_t *e = edict(slot);
  if (!move_world_) move_world_ = std::make_unique<MoveWorld>(worldBoxes);
  MoveWorld &world = *move_world_;
  world.Install();
  world.SetLadders(ladderBoxes());
  playermove_s &s = world.State();
  world.MoveVars().gravity = gravity();
  if (movement_initialised_.insert(game_.PM_Init).second) game_.PM_Init(&s);

  // The player's think sees the command's buttons and impulse, as on an engine.
  e->v.button = cmd.buttons;
  if (cmd.impulse) e->v.impulse = cmd.impulse;
  if (game_.CmdStart) game_.CmdStart(e, &cmd, static_cast<unsigned int>(randomLong(0, 0x7FFFFFFF)));
  game_.PlayerPreThink(e);

  ToState(e->v, s);
  world.indexed = indexedTraces;
  const std::vector<edict_t *> physents = addSolidEntities(world, e);
  for (size_t i = 1; i < physents.size() && s.ground_entity == 0; ++i)
    if (physents[i] == e->v.groundentity) s.ground_entity = static_cast<int>(i);
  s.player_index = slot - 1;
  s.is_server = 1;
  s.is_multiplayer = globals_.deathmatch != 0;
  s.frametime = cmd.msec / 1000.0f;
  if (const float maxspeed = cvarValue("sv_maxspeed"); maxspeed > 0) s.max_speed = maxspeed;
  std::snprintf(s.physics_info, sizeof(s.physics_info), "%s", clients_[static_cast<size_t>(slot)].physics);
  s.cmd = cmd;
  game_.PM_Move(&s, 1);
  world.ClearEntityBoxes();
  FromState(s, cmd, e->v);
  TakeView(s, cmd, e->v);
  const bool grounded = s.ground_entity >= 0 && static_cast<size_t>(s.ground_entity) < physents.size();
  e->v.groundentity = grounded ? physents[static_cast<size_t>(s.ground_entity)] : nullptr;
  linkEntity(e);
  touchTriggers(e);
  touchMovedInto(s, physents, e);

  game_.PlayerPostThink(e);
  if (game_.CmdEnd) game_.CmdEnd(e);
}

}  // namespace vt::host
