// Motion of the entities that the host moves itself (everything but players
// and pushers): falling, flying, bouncing and stepping monsters, with the
// touches their moves cause.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host.h"

namespace vt::host {

namespace {

constexpr int kMoveTypeNone = 0;
constexpr int kMoveTypeWalk = 3;
constexpr int kMoveTypeStep = 4;
constexpr int kMoveTypeFly = 5;
constexpr int kMoveTypeToss = 6;
constexpr int kMoveTypeNoclip = 8;
constexpr int kMoveTypeFlyMissile = 9;
constexpr int kMoveTypeBounce = 10;
constexpr int kMoveTypeBounceMissile = 11;
constexpr int kMoveTypePushStep = 13;

constexpr int kSolidNot = 0;
constexpr int kSolidTrigger = 1;
constexpr int kFlagsFlyOrSwim = 1 | 2;
constexpr int kFlagOnGround = 512;
constexpr int kFlagKillMe = 0x40000000;
constexpr int kIgnoreMonsters = 1;

constexpr float kGroundFriction = 4;
constexpr float kStopSpeed = 100;
constexpr float kFloorNormal = 0.7f;     // steeper faces are walls
constexpr float kBounceRestSpeed = 60;   // a bouncer landing slower than this stays down
constexpr float kStillVelocity = 0.1f;   // components this small are zero
constexpr float kSlideRestSpeed = 30;    // a bouncer on the ground slower than this lies still
constexpr float kSlideShare = 0.9f;      // of the frame's rest of the move a landing bouncer slides

bool Gone(const edict_t *e) { return e->free || !e->private_data || (e->v.flags & kFlagKillMe); }

// Takes the part of the velocity that runs into the plane away, scaled by
// overbounce (1 slides along it, more bounces off it).
Vector ClipVelocity(const Vector &velocity, const Vector &normal, float overbounce) {
  const float into = DotProduct(velocity, normal) * overbounce;
  Vector out = velocity - normal * into;
  for (int i = 0; i < 3; ++i)
    if (out[i] > -kStillVelocity && out[i] < kStillVelocity) out[i] = 0;
  return out;
}

float Overbounce(int movetype) {
  if (movetype == kMoveTypeBounce) return 1.5f;
  if (movetype == kMoveTypeBounceMissile) return 2.0f;
  return 1.0f;
}

bool Overlap(const entvars_t &a, const entvars_t &b) {
  for (int i = 0; i < 3; ++i)
    if (a.absmin[i] > b.absmax[i] || b.absmin[i] > a.absmax[i]) return false;
  return true;
}

constexpr float kDefaultGravity = 800;

}  // namespace

// The console's gravity as it stands (0 is a level without gravity), the
// default without a console.
float Host::gravity() const {
  if (reinterpret_cast<void (*)()>(engine_.cvar_float) == trap_cvar_float_) return kDefaultGravity;
  return cvarValue("sv_gravity");
}

// Triggers are touched in slot order. The index hands over the entities whose
// absolute boxes may reach the mover's; a touch that links, frees or creates
// an entity (the mover teleported, a trigger switched on) has the rest looked
// up again, so the touches are those of a test of every slot.
void Host::touchTriggers(edict_t *e) {
  if (!game_.DispatchTouch || Gone(e) || e->v.solid == kSolidNot || e->v.solid == kSolidTrigger) return;
  // Whether the entity in slot i is a trigger the mover overlaps.
  const auto touches = [&](int i) {
    const edict_t *trigger = &edicts_[i];
    return trigger != e && !Gone(trigger) && trigger->v.solid == kSolidTrigger && Overlap(trigger->v, e->v);
  };
  // Touches it if so; answers whether the game ran.
  const auto touch = [&](int i) {
    if (!touches(i)) return false;
    game_.DispatchTouch(&edicts_[i], e);
    return true;
  };
  int from = 1;
  if (indexedTraces) {
    // Most moves touch nothing: a look that runs no game code tells, and
    // only a move that touches has its triggers put in slot order.
    bool any = false;
    const Vector at(0, 0, 0);
    constexpr float kWhole = 1;
    if (areas.query(at, at, e->v.absmin, e->v.absmax, AreaGrid::kBrushes | AreaGrid::kOthers, kWhole,
                    [&](int i) { any = any || touches(i); }) &&
        !any)
      return;
    std::vector<int> near;
    bool placed = true;
    for (bool again = true; again && placed && !Gone(e);) {
      again = false;
      near.clear();
      placed = areas.query(at, at, e->v.absmin, e->v.absmax, AreaGrid::kBrushes | AreaGrid::kOthers, kWhole,
                           [&](int i) {
                             if (i >= from) near.push_back(i);
                           });
      if (!placed) break;
      std::sort(near.begin(), near.end());
      const uint32_t changes = areas.changes();
      for (int i : near) {
        if (Gone(e)) return;
        if (touch(i) && areas.changes() != changes) {
          from = i + 1;
          again = true;
          break;
        }
      }
    }
    if (placed) return;
  }
  for (int i = from; i < config_.max_entities && !Gone(e); ++i) touch(i);
}

void Host::impact(edict_t *e, edict_t *other) {
  if (!game_.DispatchTouch || !other) return;
  if (e->v.solid != kSolidNot && !Gone(e) && !other->free) game_.DispatchTouch(e, other);
  if (other->v.solid != kSolidNot && !Gone(e) && !Gone(other)) game_.DispatchTouch(other, e);
}

// Sweeps the entity's own box along its velocity for the frame; answers the
// trace. Unsolid and trigger entities pass through monsters. A move that
// lies wholly inside another entity's box is not held by it (a soldier
// dropped inside the aircraft that carries him slides out of it); the world
// holds what it has inside it.
TraceResult Host::moveAlongVelocity(edict_t *e, float frame_time) {
  const int ignore = (e->v.solid == kSolidNot || e->v.solid == kSolidTrigger) ? kIgnoreMonsters : 0;
  const Vector start = e->v.origin;
  const Vector end = start + e->v.velocity * frame_time;
  TraceResult tr{};
  engine_.trace_monster_hull(e, start, end, ignore, e, &tr);
  if (!tr.all_solid) {
    engine_.set_origin(e, tr.end_position);
  } else if (tr.hit && tr.hit != edicts_) {
    engine_.set_origin(e, end);
  }
  return tr;
}

void Host::landOn(edict_t *e, edict_t *ground) {
  e->v.flags |= kFlagOnGround;
  e->v.groundentity = ground;
}

// A lying entity stays put; anything else falls (toss, bounce), flies
// (fly, missiles), turns by its angular velocity and stops, slides or bounces
// off what it hits. Landing on a floor ends the fall.
void Host::runToss(edict_t *e, float frame_time) {
  entvars_t &v = e->v;
  if (v.flags & kFlagOnGround) {
    const bool ground_gone = v.groundentity && v.groundentity->free;
    if (v.velocity.z > 0 || ground_gone) v.flags &= ~kFlagOnGround;
  }
  if ((v.flags & kFlagOnGround) && v.velocity == Vector(0, 0, 0)) return;

  const bool falls = v.movetype == kMoveTypeToss || v.movetype == kMoveTypeBounce;
  if (falls) v.velocity.z -= (v.gravity != 0 ? v.gravity : 1.0f) * gravity() * frame_time;
  v.angles = v.angles + v.avelocity * frame_time;

  // A plain flyer (a monster sliding down a rope, not a flying creature)
  // comes to rest on a floor as a tossed entity does.
  const bool rests = v.movetype == kMoveTypeFly && !(v.flags & kFlagsFlyOrSwim);
  const TraceResult tr = moveAlongVelocity(e, frame_time);
  if (tr.fraction < 1.0f && tr.hit && !tr.all_solid) {
    // The touch comes first and feels the velocity the mover arrived with (a
    // contact grenade or a spit traces its way on into the wall it hit, not
    // back out through a thin one); whatever the touch leaves of the velocity
    // is then clipped, and a faller lands only after it.
    impact(e, tr.hit);
    if (Gone(e)) return;
    v.velocity = ClipVelocity(v.velocity, tr.plane_normal, Overbounce(v.movetype));
    if (tr.plane_normal.z > kFloorNormal) settleOnFloor(e, tr, frame_time, rests || v.movetype == kMoveTypeToss);
  }
  touchTriggers(e);
}

// A faller that met a floor: a tossed entity (or a resting flyer) lies down
// at once; a bouncer that would rebound too slowly stays down and slides on,
// touching the floor on the ground in the frames after (a gib or a grenade
// slows itself there), until it is too slow to slide.
void Host::settleOnFloor(edict_t *e, const TraceResult &tr, float frame_time, bool lies_down) {
  entvars_t &v = e->v;
  if (!lies_down && (v.movetype != kMoveTypeBounce || v.velocity.z >= kBounceRestSpeed)) return;
  landOn(e, tr.hit);
  v.velocity.z = 0;
  if (lies_down || DotProduct(v.velocity, v.velocity) < kSlideRestSpeed * kSlideRestSpeed) {
    v.velocity = Vector(0, 0, 0);
    v.avelocity = Vector(0, 0, 0);
    return;
  }
  const TraceResult slide = moveAlongVelocity(e, frame_time * (1.0f - tr.fraction) * kSlideShare);
  if (slide.fraction < 1.0f && slide.hit && !slide.all_solid) impact(e, slide.hit);
}

// Monsters: they fall when nothing holds them up (fliers and swimmers do
// not), slow down on the ground, and land on floors.
void Host::runStep(edict_t *e, float frame_time) {
  entvars_t &v = e->v;
  if ((v.flags & kFlagOnGround) && v.groundentity && v.groundentity->free) v.flags &= ~kFlagOnGround;
  if ((v.flags & kFlagOnGround) && v.velocity.z > 0) v.flags &= ~kFlagOnGround;
  if (!(v.flags & (kFlagOnGround | kFlagsFlyOrSwim)))
    v.velocity.z -= (v.gravity != 0 ? v.gravity : 1.0f) * gravity() * frame_time;

  if (v.flags & kFlagOnGround) {
    const float speed = std::sqrt(v.velocity.x * v.velocity.x + v.velocity.y * v.velocity.y);
    if (speed > 0) {
      const float slowed = std::max(speed - frame_time * std::max(speed, kStopSpeed) * kGroundFriction, 0.0f);
      v.velocity.x *= slowed / speed;
      v.velocity.y *= slowed / speed;
    }
  }
  if (v.velocity == Vector(0, 0, 0)) return;

  const TraceResult tr = moveAlongVelocity(e, frame_time);
  if (tr.fraction < 1.0f && tr.hit && !tr.all_solid) {
    v.velocity = ClipVelocity(v.velocity, tr.plane_normal, 1.0f);
    if (tr.plane_normal.z > kFloorNormal && !(v.flags & kFlagsFlyOrSwim)) {
      landOn(e, tr.hit);
      v.velocity.z = 0;
    }
    impact(e, tr.hit);
  }
  touchTriggers(e);
}

// How deep in a liquid the entity is, as the engine tells the game after a
// move: 0 dry, 1 at its feet (the bottom of its box), 2 at its waist (the
// box's middle), 3 at its eyes; `watertype` the liquid, or empty (-1). The
// derived framework's float, swim and walk volumes (-17 to -19) are as deep
// as water; what they hold is the game's question.
void Host::checkWater(edict_t *e) {
  constexpr int kContentsEmpty = -1;
  constexpr int kContentsWater = -3;
  constexpr int kContentsLava = -5;
  constexpr int kContentsFloat = -17;
  constexpr int kContentsWalk = -19;
  const auto liquid = [](int contents) {
    return (contents <= kContentsWater && contents >= kContentsLava) ||
           (contents <= kContentsFloat && contents >= kContentsWalk);
  };
  entvars_t &v = e->v;
  v.waterlevel = 0;
  v.watertype = kContentsEmpty;
  Vector point = v.origin;
  point.z += v.mins.z + 1;
  const int contents = engine_.point_contents(point);
  if (!liquid(contents)) return;
  v.watertype = contents;
  v.waterlevel = 1;
  point.z = v.origin.z + (v.mins.z + v.maxs.z) * 0.5f;
  if (!liquid(engine_.point_contents(point))) return;
  v.waterlevel = 2;
  point.z = v.origin.z + v.view_ofs.z;
  if (liquid(engine_.point_contents(point))) v.waterlevel = 3;
}

void Host::runMotion(edict_t *e, float frame_time) {
  switch (e->v.movetype) {
    case kMoveTypeToss:
    case kMoveTypeBounce:
    case kMoveTypeFly:
    case kMoveTypeFlyMissile:
    case kMoveTypeBounceMissile:
      runToss(e, frame_time);
      if (!Gone(e)) checkWater(e);
      break;
    case kMoveTypeStep:
    case kMoveTypePushStep:
      runStep(e, frame_time);
      if (!Gone(e)) checkWater(e);
      break;
    case kMoveTypeNoclip:
      e->v.angles = e->v.angles + e->v.avelocity * frame_time;
      engine_.set_origin(e, e->v.origin + e->v.velocity * frame_time);
      break;
    case kMoveTypeNone:
    case kMoveTypeWalk:  // players move by their commands
    default:
      break;
  }
}

}  // namespace vt::host
