// The world as the host's traces see it: axis-aligned boxes of the world
// plus the boxes of solid entities, swept by a point or a hull box.
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "clients.h"
#include "host.h"

namespace vt::host {

namespace {

constexpr int kContentsEmpty = -1;
constexpr int kContentsSolid = -2;
constexpr int kIgnoreMonsters = 1;
constexpr int kIgnoreGlass = 256;
// The host's own: a trace that meets the world's boxes and no entity at all.
constexpr int kWorldAlone = 1 << 30;
constexpr int kSolidBBox = 2;
constexpr int kSolidSlideBox = 3;
constexpr int kSolidBsp = 4;
constexpr int kMoveTypeFly = 5;
constexpr int kGroupOpNand = 1;
// Vector services compute in float: the PowerPC emulator runs the C library's
// float trigonometry but not its double sin, cos and atan2.
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

Host &H() { return *Host::current(); }

struct Extent {
  Vector mins;
  Vector maxs;
};

// Hull 0 is a point; the others are the sizes the movement code uses.
const Extent kHulls[] = {
    {{0, 0, 0}, {0, 0, 0}},
    {{-16, -16, -36}, {16, 16, 36}},
    {{-32, -32, -32}, {32, 32, 32}},
    {{-16, -16, -18}, {16, 16, 18}},
};

Extent HullExtent(int hull) {
  if (hull < 0 || hull >= static_cast<int>(sizeof(kHulls) / sizeof(kHulls[0]))) return kHulls[0];
  return kHulls[hull];
}

// Where a segment meets one box: the entry fraction and face, or a start
// inside the box.
struct Crossing {
  bool hits = false;
  bool starts_inside = false;
  bool ends_inside = false;
  float fraction = 1.0f;
  Vector normal{0, 0, 0};
};

// Slab test of the segment a..b against [mins, maxs]. Touching a face or
// sliding along it is not a hit: only a path that enters the box's interior
// counts, so an end position left on a face never blocks the next move.
Crossing Cross(const Vector &a, const Vector &b, const Vector &mins, const Vector &maxs) {
  Crossing c;
  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    const float d = b[i] - a[i];
    if (d == 0) {
      if (a[i] <= mins[i] || a[i] >= maxs[i]) return c;
      continue;
    }
    float t1 = (mins[i] - a[i]) / d;
    float t2 = (maxs[i] - a[i]) / d;
    const float face = d > 0 ? -1.0f : 1.0f;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      enter = t1;
      axis = i;
      sign = face;
    }
    leave = std::min(leave, t2);
  }
  if (enter >= leave || leave <= 0) return c;
  if (enter < 0) {
    c.starts_inside = true;
    c.ends_inside = leave > 1;
    return c;
  }
  if (enter >= 1) return c;
  c.hits = true;
  c.fraction = enter;
  c.normal[axis] = sign;
  return c;
}

struct Sweep {
  Vector start;
  Vector end;
  Extent hull;
};

// Keeps the nearest hit of a sweep over many boxes. Each box comes with its
// place in the order the world lists them (world boxes first, then entities
// by slot): the answer is that of testing them in that order, stopping at the
// first box that holds the whole sweep, whatever order they come in.
struct TraceBuilder {
  static constexpr int kNone = std::numeric_limits<int>::max();
  const Sweep &sweep;
  TraceResult result{};
  int nearest = kNone;   // the place of the box hit first
  int holding = kNone;   // the place of the first box holding the whole sweep
  edict_t *holder = nullptr;
  // How far along the sweep a box must be met to change the answer.
  float limit = 1.0f;

  // The sweep's reach along each axis, when its ends and its length are
  // finite (the test of the box's slabs can then tell a box it stays clear of)
  // and the caller lets boxes be passed so.
  bool finite = true;
  float low[3], high[3];

  explicit TraceBuilder(const Sweep &s, bool pass_clear_boxes = true) : sweep(s), finite(pass_clear_boxes) {
    result.fraction = 1.0f;
    for (int i = 0; i < 3; ++i) {
      const float a = s.start[i], b = s.end[i];
      // b - a is finite only when both ends are.
      finite = finite && std::isfinite(b - a);
      low[i] = std::min(a, b);
      high[i] = std::max(a, b);
    }
  }

  // Whether the sweep stays on one side of the box along an axis (touching
  // it at most): then the box neither stops it nor holds its start. A NaN
  // face never counts as a side.
  bool clear(const Vector &mins, const Vector &maxs) const {
    if (!finite) return false;
    for (int i = 0; i < 3; ++i)
      if ((high[i] <= mins[i] && high[i] <= maxs[i]) || (low[i] >= mins[i] && low[i] >= maxs[i])) return true;
    return false;
  }

  void consider(const Vector &box_mins, const Vector &box_maxs, edict_t *owner, int place) {
    const Vector mins = box_mins - sweep.hull.maxs, maxs = box_maxs - sweep.hull.mins;
    if (clear(mins, maxs)) return;
    const Crossing c = Cross(sweep.start, sweep.end, mins, maxs);
    if (c.starts_inside) {
      result.start_solid = 1;
      if (c.ends_inside && place < holding) {  // no way out: the whole sweep lies in this box
        holding = place;
        holder = owner;
        limit = 0;
      }
      return;
    }
    if (c.hits && (c.fraction < result.fraction || (c.fraction == result.fraction && place < nearest))) {
      result.fraction = c.fraction;
      result.plane_normal = c.normal;
      result.hit = owner;
      nearest = place;
      if (holding == kNone) limit = c.fraction;
    }
  }

  TraceResult &answer() {
    if (holding != kNone) {
      result.all_solid = 1;
      result.fraction = 0;
      result.plane_normal = Vector(0, 0, 0);
      result.hit = holder;
    }
    return result;
  }
};

// Monsters passed through are not looked for.
unsigned AreaLayers(int ignore) {
  return ignore & kIgnoreMonsters ? AreaGrid::kBrushes : AreaGrid::kBrushes | AreaGrid::kOthers;
}

bool IsSolidEntityFor(const edict_t &e, int ignore) {
  if (e.v.solid == kSolidBsp) return !((ignore & kIgnoreGlass) && e.v.rendermode != 0);
  if (e.v.solid == kSolidBBox || e.v.solid == kSolidSlideBox) return !(ignore & kIgnoreMonsters);
  return false;
}

// The skipped entity, what it owns and its owner never stop its own traces.
bool Skipped(const edict_t &e, const edict_t *skip) {
  if (!skip) return false;
  return &e == skip || e.v.owner == skip || skip->v.owner == &e;
}

bool FilteredByGroup(const edict_t &e) {
  const Host &host = H();
  if (!host.groupMask || !e.v.group_info) return false;
  const bool shares = (e.v.group_info & host.groupMask) != 0;
  return host.groupOp == kGroupOpNand ? shares : !shares;
}

// The face of a solid box is open, as for traces (an end left on a face is
// not in solid); liquid boxes hold their faces.
bool Holds(const WorldBox &box, const Vector &p) {
  const bool solid = box.contents == kContentsSolid;
  for (int i = 0; i < 3; ++i) {
    if (solid ? (p[i] <= box.mins[i] || p[i] >= box.maxs[i]) : (p[i] < box.mins[i] || p[i] > box.maxs[i]))
      return false;
  }
  return true;
}

// As ContentsOfBoxes, asking the index for the boxes at the point.
int ContentsAt(const Vector &p) {
  const Host &host = H();
  const WorldBoxes &boxes = host.worldBoxes;
  bool solid = false;
  size_t first = boxes.size();  // the first box listed that holds the point and gives contents
  const auto test = [&](int i) {
    const size_t at = static_cast<size_t>(i);
    const WorldBox &box = boxes[at];
    if (!Holds(box, p)) return;
    if (box.contents == kContentsSolid)
      solid = true;
    else if (box.contents != kContentsEmpty && at < first)
      first = at;
  };
  constexpr float kWhole = 1;
  const Vector point(0, 0, 0);
  if (!host.indexedTraces || !boxes.query(p, p, point, point, WorldBoxes::kAll, kWhole, test))
    return ContentsOfBoxes(boxes.list(), p);
  if (solid) return kContentsSolid;
  return first < boxes.size() ? boxes[first].contents : kContentsEmpty;
}

// How much of a trace's answer is filled in: the whole of it, or only where
// it ends, for a walk's inner sweep whose answer only the walk reads (the
// next sweep's answer replaces it in the globals; a sweep that stops the walk
// is finished whole then).
enum class Answer { kWhole, kEndOnly };

// Fills the end point and the contents there, and mirrors the result into
// the globals, where touch handlers read how a move ended.
void Finish(const Sweep &sweep, TraceResult &tr, Answer answer = Answer::kWhole) {
  tr.end_position = sweep.start + (sweep.end - sweep.start) * tr.fraction;
  if (answer == Answer::kEndOnly) return;
  tr.plane_dist = DotProduct(tr.plane_normal, tr.end_position);
  const int contents = ContentsAt(tr.end_position);
  tr.in_open = contents == kContentsEmpty;
  tr.in_water = contents < kContentsSolid;
  Host &host = H();
  tr.hit_group = tr.hit && host.hitGroup ? host.hitGroup(tr.hit, tr.end_position) : 0;

  globalvars_t &g = host.globals();
  g.trace_all_solid = static_cast<float>(tr.all_solid);
  g.trace_start_solid = static_cast<float>(tr.start_solid);
  g.trace_fraction = tr.fraction;
  g.trace_end = tr.end_position;
  g.trace_plane_normal = tr.plane_normal;
  g.trace_plane_dist = tr.plane_dist;
  g.trace_entity = tr.hit;
  g.trace_in_open = static_cast<float>(tr.in_open);
  g.trace_in_water = static_cast<float>(tr.in_water);
  g.trace_hit_group = tr.hit_group;
}

void EntityBox(const edict_t &e, Vector &mins, Vector &maxs) {
  mins = e.v.origin + e.v.mins;
  maxs = e.v.origin + e.v.maxs;
}

// `near_boxes`, when given, holds every solid world box the sweep may meet
// (a superset, in any order), found by the caller for several sweeps at once.
void TraceWorld(const Sweep &sweep, int ignore, edict_t *skip, TraceResult *out,
                Answer answer = Answer::kWhole, const std::vector<int> *near_boxes = nullptr) {
  Host &host = H();
  // Unindexed, every box is put to the whole test.
  TraceBuilder builder(sweep, host.indexedTraces);
  edict_t *world = host.edict(0);
  // World boxes take the places before the entities' slots.
  const WorldBoxes &boxes = host.worldBoxes;
  const int box_count = static_cast<int>(boxes.size());
  auto consider_box = [&](int i) {
    const WorldBox &box = boxes[static_cast<size_t>(i)];
    if (box.contents == kContentsSolid) builder.consider(box.mins, box.maxs, world, i - box_count);
  };
  if (near_boxes) {
    for (int i : *near_boxes) consider_box(i);
  } else if (!host.indexedTraces || !boxes.query(sweep.start, sweep.end, sweep.hull.mins, sweep.hull.maxs,
                                                 WorldBoxes::kSolid, builder.limit, consider_box)) {
    for (int i = 0; i < box_count; ++i) consider_box(i);
  }
  auto consider = [&](int i) {
    edict_t *e = host.edict(i);
    if (!e || e->free || !IsSolidEntityFor(*e, ignore) || Skipped(*e, skip) || FilteredByGroup(*e)) return;
    Vector mins, maxs;
    EntityBox(*e, mins, maxs);
    builder.consider(mins, maxs, e, i);
  };
  const bool meets_entities = !(ignore & kWorldAlone);
  if (meets_entities &&
      (!host.indexedTraces || !host.areas.query(sweep.start, sweep.end, sweep.hull.mins, sweep.hull.maxs,
                                                AreaLayers(ignore), builder.limit, consider))) {
    for (int i = 1; i < host.globals().max_entities; ++i) consider(i);
  }
  builder.answer();
  Finish(sweep, builder.result, answer);
  *out = builder.result;
}

}  // namespace

const WorldBox *TexturedBoxOnLine(const std::vector<WorldBox> &boxes, int entity, const Vector &start,
                                  const Vector &end) {
  const WorldBox *nearest = nullptr;
  float fraction = 1.0f;
  for (const WorldBox &box : boxes) {
    if (box.contents != kContentsSolid || box.entity != entity) continue;
    const Crossing c = Cross(start, end, box.mins, box.maxs);
    if (c.hits && c.fraction <= fraction) {
      fraction = c.fraction;
      nearest = &box;
    }
  }
  return nearest && !nearest->texture.empty() ? nearest : nullptr;
}

// Solid wins over liquids; among liquids the first box listed.
int ContentsOfBoxes(const std::vector<WorldBox> &boxes, const Vector &p) {
  int contents = kContentsEmpty;
  for (const WorldBox &box : boxes) {
    if (!Holds(box, p)) continue;
    if (box.contents == kContentsSolid) return kContentsSolid;
    if (contents == kContentsEmpty) contents = box.contents;
  }
  return contents;
}

BoxSweep SweepSolidBoxes(const std::vector<WorldBox> &boxes, const Vector &start, const Vector &end, int hull) {
  const Sweep sweep{start, end, HullExtent(hull)};
  TraceBuilder builder(sweep);
  int place = 0;
  for (const WorldBox &box : boxes)
    if (box.contents == kContentsSolid) builder.consider(box.mins, box.maxs, nullptr, place++);
  builder.answer();
  BoxSweep result;
  result.fraction = builder.result.fraction;
  result.normal = builder.result.plane_normal;
  result.start_solid = builder.result.start_solid != 0;
  result.all_solid = builder.result.all_solid != 0;
  return result;
}

namespace {

void TraceLine(const float *start, const float *end, int ignore, edict_t *skip, TraceResult *tr) {
  TraceWorld({Vector(start), Vector(end), kHulls[0]}, ignore, skip, tr);
}

void TraceHull(const float *start, const float *end, int ignore_monsters, int hull, edict_t *skip,
               TraceResult *tr) {
  TraceWorld({Vector(start), Vector(end), HullExtent(hull)}, ignore_monsters ? kIgnoreMonsters : 0, skip, tr);
}

int TraceMonsterHull(edict_t *e, const float *start, const float *end, int ignore, edict_t *skip,
                     TraceResult *tr) {
  const Extent own = e ? Extent{e->v.mins, e->v.maxs} : kHulls[0];
  TraceWorld({Vector(start), Vector(end), own}, ignore, skip, tr);
  return tr->all_solid || tr->start_solid || tr->fraction < 1.0f;
}

void TraceModel(const float *start, const float *end, int hull, edict_t *e, TraceResult *tr) {
  const Sweep sweep{Vector(start), Vector(end), HullExtent(hull)};
  TraceBuilder builder(sweep);
  if (e && !e->free) {
    Vector mins, maxs;
    EntityBox(*e, mins, maxs);
    builder.consider(mins, maxs, e, 0);
  }
  Finish(sweep, builder.answer());
  *tr = builder.result;
}

int PointContents(const float *point) { return ContentsAt(Vector(point)); }

// The texture of the nearest solid box of the entity that the line from start
// to end enters; null when it enters none or the box has no texture.
const char *TraceTexture(edict_t *e, const float *start, const float *end) {
  Host &host = H();
  const WorldBox *box = TexturedBoxOnLine(host.worldBoxes.list(), e ? host.indexOf(e) : 0, Vector(start), Vector(end));
  return box ? box->texture.c_str() : nullptr;
}

// --- walking --------------------------------------------------------------------------

constexpr float kStepHeight = 18;
constexpr float kFloorSearch = 256;
constexpr int kFlagsFlyOrSwim = 1 | 2;
constexpr int kFlagOnGround = 512;
constexpr int kWalkWorldOnly = 1;
constexpr int kWalkCheckOnly = 2;

void SweepOwnBox(edict_t *e, const Vector &start, const Vector &end, int ignore, TraceResult *tr,
                 Answer answer = Answer::kWhole, const std::vector<int> *near_boxes = nullptr) {
  TraceWorld({start, end, Extent{e->v.mins, e->v.maxs}}, ignore, e, tr, answer, near_boxes);
}

void SetOnGround(edict_t *e, const TraceResult &tr) {
  e->v.flags |= kFlagOnGround;
  e->v.groundentity = tr.hit;
}

// -1 stuck in solid, 0 nothing below within reach, 1 dropped onto a floor.
int DropToFloor(edict_t *e) {
  if (!H().scriptedDropToFloor.empty()) {
    const int answer = H().scriptedDropToFloor.front();
    H().scriptedDropToFloor.pop_front();
    return answer;
  }
  TraceResult tr;
  SweepOwnBox(e, e->v.origin, e->v.origin - Vector(0, 0, kFloorSearch), 0, &tr);
  if (tr.all_solid || tr.start_solid) return -1;
  if (tr.fraction == 1.0f) return 0;
  H().engine().set_origin(e, tr.end_position);
  SetOnGround(e, tr);
  return 1;
}

// Steps up to a stair's height, across, and down onto the floor; walkers do
// not step off a ledge higher than a stair. A blocked step leaves what
// stopped it in the globals' trace entity.
int WalkMove(edict_t *e, float yaw, float dist, int mode) {
  // Walks go on in one direction: the direction of the last yaw is kept.
  static float last_yaw = 0, last_cos = 1, last_sin = 0;
  if (std::memcmp(&yaw, &last_yaw, sizeof(yaw)) != 0) {
    const float radians = yaw * kDegreesToRadians;
    last_cos = std::cos(radians);
    last_sin = std::sin(radians);
    last_yaw = yaw;
  }
  const Vector move(last_cos * dist, last_sin * dist, 0);
  // The graph builder's world-only walk passes doors and lifts, which it
  // records on the link instead.
  const int ignore = mode == kWalkWorldOnly ? kWorldAlone : 0;
  TraceResult tr;
  Vector end;
  if (e->v.flags & kFlagsFlyOrSwim) {
    SweepOwnBox(e, e->v.origin, e->v.origin + move, ignore, &tr);
    if (tr.start_solid || tr.fraction < 1.0f) return 0;
    end = tr.end_position;
  } else {
    // The world's boxes near the step are found once for its three sweeps:
    // the index places boxes over the plane, and the sweeps up and down
    // stand over the ends of the one across (its margin covers their
    // rounding).
    static std::vector<int> near;
    near.clear();
    constexpr float kWhole = 1;
    const bool found = H().indexedTraces &&
                       H().worldBoxes.query(e->v.origin, e->v.origin + move, e->v.mins, e->v.maxs, WorldBoxes::kSolid,
                                            kWhole, [](int i) { near.push_back(i); });
    const std::vector<int> *near_boxes = found ? &near : nullptr;
    // The globals tell the last sweep: the first two are answered whole only
    // where the walk stops.
    SweepOwnBox(e, e->v.origin, e->v.origin + Vector(0, 0, kStepHeight), ignore, &tr, Answer::kEndOnly,
                near_boxes);
    const Vector raised = tr.all_solid ? e->v.origin : tr.end_position;
    SweepOwnBox(e, raised, raised + move, ignore, &tr, Answer::kEndOnly, near_boxes);
    if (tr.start_solid || tr.fraction < 1.0f) {
      Finish({raised, raised + move, Extent{e->v.mins, e->v.maxs}}, tr);
      return 0;
    }
    const Vector across = tr.end_position;
    TraceResult down;
    SweepOwnBox(e, across, Vector(across.x, across.y, e->v.origin.z - kStepHeight), ignore, &down, Answer::kWhole,
                near_boxes);
    if (down.all_solid) return 0;
    if (down.fraction == 1.0f && (e->v.flags & kFlagOnGround)) {
      H().globals().trace_entity = nullptr;
      return 0;
    }
    end = down.fraction == 1.0f ? across : down.end_position;
    tr = down;
  }
  if (mode == kWalkCheckOnly) {
    // A test walks on from where the last test step ended, unlinked and
    // touching nothing; the game puts the entity back itself.
    e->v.origin = end;
    return 1;
  }
  H().engine().set_origin(e, end);
  if (!(e->v.flags & kFlagsFlyOrSwim) && tr.fraction < 1.0f) SetOnGround(e, tr);
  // A world-only walk has nothing to do with entities: it touches no trigger
  // either.
  if (mode != kWalkWorldOnly) H().touchTriggers(e);
  return 1;
}

void SetGroupMask(int mask, int operation) {
  H().groupMask = mask;
  H().groupOp = operation;
}

// --- searches by place ---------------------------------------------------------

float DistanceSquaredToBox(const Vector &p, const entvars_t &v) {
  float sum = 0;
  for (int i = 0; i < 3; ++i) {
    const float below = v.absmin[i] - p[i];
    const float above = p[i] - v.absmax[i];
    const float gap = std::max({below, above, 0.0f});
    sum += gap * gap;
  }
  return sum;
}

edict_t *FindEntityInSphere(edict_t *start, const float *centre, float radius) {
  Host &host = H();
  const Vector c(centre);
  const int first = start ? host.indexOf(start) + 1 : 1;
  for (int i = std::max(first, 1); i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e || e->free) continue;
    if (DistanceSquaredToBox(c, e->v) <= radius * radius) return e;
  }
  return nullptr;
}

Vector EyeOf(const edict_t *e) { return e->v.origin + e->v.view_ofs; }

edict_t *FindClientInPvs(edict_t *e) {
  Host &host = H();
  for (int i = 1; i <= host.globals().max_clients; ++i) {
    edict_t *client = host.edict(i);
    if (!client || client->free || !client->private_data || ClientLeft(host, i)) continue;
    if (host.canSee(EyeOf(client), e)) return client;
  }
  return host.edict(0);
}

edict_t *EntitiesInPvs(edict_t *viewer) {
  Host &host = H();
  edict_t *world = host.edict(0);
  const Vector from = EyeOf(viewer);
  edict_t *first = world;
  edict_t *last = nullptr;
  for (int i = 1; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e || e->free || !host.canSee(from, e)) continue;
    e->v.chain = world;  // the world ends the chain
    if (last) {
      last->v.chain = e;
    } else {
      first = e;
    }
    last = e;
  }
  return first;
}

// One host-owned set: what it holds is the place it was asked for.
unsigned char gVisibilitySet[32];

unsigned char *SetFatPvs(const float *origin) {
  H().pvsOrigin = Vector(origin);
  return gVisibilitySet;
}

int CheckVisibility(const edict_t *e, unsigned char *set) {
  if (!set) return 1;
  return H().canSee(H().pvsOrigin, e) ? 1 : 0;
}

// --- vectors -----------------------------------------------------------------------

float Degrees(float radians) { return radians / kDegreesToRadians; }

float VecToYaw(const float *v) {
  if (v[0] == 0 && v[1] == 0) return 0;
  float yaw = Degrees(std::atan2(static_cast<float>(v[1]), static_cast<float>(v[0])));
  if (yaw < 0) yaw += 360;
  return yaw;
}

void VecToAngles(const float *v, float *angles) {
  float pitch;
  if (v[0] == 0 && v[1] == 0) {
    pitch = v[2] > 0 ? 90.0f : 270.0f;
  } else {
    pitch = Degrees(std::atan2(static_cast<float>(v[2]), std::sqrt(v[0] * v[0] + v[1] * v[1])));
    if (pitch < 0) pitch += 360;
  }
  angles[0] = pitch;
  angles[1] = VecToYaw(v);
  angles[2] = 0;
}

void MakeVectors(const float *angles) {
  globalvars_t &g = H().globals();
  AngleVectors(angles, g.forward, g.right, g.up);
}

// No auto-aim: the direction the entity looks in.
void AimVector(edict_t *e, float, float *direction) {
  AngleVectors(e->v.v_angle, direction, nullptr, nullptr);
}

// A step toward the goal, no further than it, that stops at what is in the
// way: walkers take it as a walk (up stairs, never off a ledge), flyers
// sweep their box straight at the goal.
void MoveToOrigin(edict_t *e, const float *goal, float dist, int) {
  Vector delta = Vector(goal) - e->v.origin;
  const bool flies = e->v.movetype == kMoveTypeFly;
  if (!flies) delta.z = 0;
  const float length = delta.Length();
  if (length == 0 || dist <= 0) return;
  const float step = std::min(dist, length);
  if (!flies) {
    WalkMove(e, VecToYaw(delta), step, 0);
    return;
  }
  TraceResult tr;
  SweepOwnBox(e, e->v.origin, e->v.origin + delta * (step / length), 0, &tr);
  if (tr.start_solid || tr.fraction < 1.0f) return;
  H().engine().set_origin(e, tr.end_position);
  H().touchTriggers(e);
}

}  // namespace

void AngleVectors(const float *angles, float *forward, float *right, float *up) {
  const float pitch = angles[0] * kDegreesToRadians;
  const float yaw = angles[1] * kDegreesToRadians;
  const float roll = angles[2] * kDegreesToRadians;
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float sr = std::sin(roll), cr = std::cos(roll);
  if (forward) {
    forward[0] = cp * cy;
    forward[1] = cp * sy;
    forward[2] = -sp;
  }
  if (right) {
    right[0] = -sr * sp * cy + cr * sy;
    right[1] = -sr * sp * sy - cr * cy;
    right[2] = -sr * cp;
  }
  if (up) {
    up[0] = cr * sp * cy + sr * sy;
    up[1] = cr * sp * sy - sr * cy;
    up[2] = cr * cp;
  }
}

void InstallWorldServices(enginefuncs_t &engine) {
  engine.vec_to_yaw = VecToYaw;
  engine.vec_to_angles = VecToAngles;
  engine.move_to_origin = MoveToOrigin;
  engine.find_entity_in_sphere = FindEntityInSphere;
  engine.find_client_in_pvs = FindClientInPvs;
  engine.entities_in_pvs = EntitiesInPvs;
  engine.make_vectors = MakeVectors;
  engine.angle_vectors = AngleVectors;
  engine.trace_line = TraceLine;
  engine.trace_monster_hull = TraceMonsterHull;
  engine.trace_hull = TraceHull;
  engine.trace_model = TraceModel;
  engine.trace_texture = TraceTexture;
  engine.aim_vector = AimVector;
  engine.point_contents = PointContents;
  engine.drop_to_floor = DropToFloor;
  engine.walk_move = WalkMove;
  engine.set_fat_pvs = SetFatPvs;
  engine.check_visibility = CheckVisibility;
  engine.set_group_mask = SetGroupMask;
}

}  // namespace vt::host
