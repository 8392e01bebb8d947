/*
 * Answers the callbacks in a `playermove_s` from boxes held in memory and records what the
 * movement code does through them. `Install` fills the state's defaults and callback slots; the
 * static callbacks then find their world through `gWorld`, which must point at a live world
 * whenever one runs. Point queries go through `VisitBoxes` to `BoxInside`, sweeps through
 * `VisitBoxes` to `ClipToBrush`, which narrows one shared trace brush by brush. Ladders are kept
 * apart from the brushes: a model pointer's place in `m_models` gives the ladder's index, and that
 * index gives its box.
 */
#include "move_world.h"

#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>

namespace vt::host {

namespace {
// The engine-style callbacks carry no object, so they reach their world through this pointer.
// Constructing or installing a world makes it the current one. Destroying the current world leaves
// null and does not bring back an earlier one, which needs `Install` again before its callbacks
// run.
MoveWorld *gWorld = nullptr;

constexpr int MOVETYPE_WALK = 3;

// Sweeps stop this far (1/32 unit) in front of a face, so that rounding does not leave the next
// sweep starting inside the brush.
constexpr float kDistEpsilon = 0.03125f;
constexpr float kParallelSlack = 1e-3f;
// Slots in `m_models` serve only as distinct addresses: 0 is the world, 1 is shared by the
// entities that have a model, and ladder i takes slot 2 + i.
constexpr int kFirstLadderModel = 2;
// `SetLadders` tells ladders from other move entities by this bound alone, so other move entities
// must keep numbers below 100.
constexpr int kFirstLadderEntity = 100;  // move-entity numbers of ladders

// Indexed by the state's `hull` number, relative to the box's origin. Hull 0 reaches 36 below and
// 36 above the origin.
const float kHullMins[4][3] = {{-16, -16, -36}, {-16, -16, -18}, {0, 0, 0}, {-32, -32, -32}};
const float kHullMaxs[4][3] = {{16, 16, 36}, {16, 16, 18}, {0, 0, 0}, {32, 32, 32}};

float Dot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The solid side is where the dot product with `normal` is less than `distance`; a point exactly
// on the plane is not in the solid.
struct Plane {
  float normal[3];
  float distance;
};

// Writes six axis planes, and a seventh when the brush has a cut, so `planes` needs room for
// seven. The lower faces point along the negative axis: a box whose lowest x is 100 gets normal
// (-1, 0, 0) and distance -100. The brush is the space behind all of its planes.
int BrushPlanes(const WorldBox &b, Plane *planes) {
  int n = 0;
  for (int axis = 0; axis < 3; ++axis) {
    Plane up{{0, 0, 0}, b.maxs[axis]};
    up.normal[axis] = 1;
    Plane down{{0, 0, 0}, -b.mins[axis]};
    down.normal[axis] = -1;
    planes[n++] = up;
    planes[n++] = down;
  }
  if (b.has_cut) planes[n++] = Plane{{b.cut_normal[0], b.cut_normal[1], b.cut_normal[2]}, b.cut_distance};
  return n;
}

// The plane moved out by the box, so a point test of the box's origin tells
// whether the box touches the brush.
float ExpandedDistance(const Plane &p, const float *hmins, const float *hmaxs) {
  float offset[3];
  // Picks the corner of the box that reaches furthest against the normal, as it is the first to
  // touch the face. For a floor top at z 0 and hull 0 the offset is -36, so the distance becomes
  // 36: an origin at z 36 rests exactly on the floor.
  for (int i = 0; i < 3; ++i) offset[i] = p.normal[i] < 0 ? hmaxs[i] : hmins[i];
  return p.distance - Dot(offset, p.normal);
}

bool Finite3(const float *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The faces below are looked at first unless the world tests every brush in
// full (unindexed, the answer every shortcut is checked against).
bool FacesFirst() { return !gWorld || gWorld->indexed; }

// The distances of a point (or a sweep's ends) to the brush's six axis faces
// moved out by the box, as BrushPlanes, ExpandedDistance and Dot give them,
// without building the planes: for finite points and boxes the other axes
// add only zeros there. `visit(d1, d2)` is asked face by face (the face
// above, then below, axis by axis) and stops the walk by answering true.
template <class Visit>
bool AnyAxisFace(const WorldBox &b, const float *start, const float *end, const float *hmins, const float *hmaxs,
                 Visit &&visit) {
  for (int axis = 0; axis < 3; ++axis) {
    const float up = b.maxs[axis] - hmins[axis];
    // The same sum as for the lower plane in `ExpandedDistance`. With a lowest x of 100 and a hull
    // maximum of 16 it gives -84, so an origin at x 80 has distance -80 + 84 = 4 and is still
    // outside. Keep the order of operations in step with the plane path, whose answers this must
    // match.
    const float down = -b.mins[axis] - -hmaxs[axis];
    if (visit(start[axis] - up, end[axis] - up) || visit(-start[axis] - down, -end[axis] - down)) return true;
  }
  return false;
}

// Strictly inside: an origin whose box merely touches a face counts as outside. The quick axis
// test can only answer "outside"; a point it does not reject still goes through all the planes,
// because the cut plane is not among the axis faces.
bool BoxInside(const WorldBox &b, const float *point, const float *hmins, const float *hmaxs) {
  // A point in front of an axis face is outside, found cheaply: the
  // usual case of a box far from the point.
  if (FacesFirst() && Finite3(point) && Finite3(hmins) && Finite3(hmaxs) &&
      AnyAxisFace(b, point, point, hmins, hmaxs, [](float d, float) { return d >= 0; }))
    return false;
  Plane planes[7];
  const int n = BrushPlanes(b, planes);
  for (int i = 0; i < n; ++i)
    if (Dot(point, planes[i].normal) - ExpandedDistance(planes[i], hmins, hmaxs) >= 0) return false;
  return true;
}

// Sweeps the box from start to end against one brush, keeping the nearest hit.
void ClipToBrush(const WorldBox &b, const float *start, const float *end, const float *hmins, const float *hmaxs,
                 pmtrace_s &tr) {
  // A sweep outside an axis face and not closing in on it passes the brush,
  // whatever the other faces say: found cheaply, the usual case of a brush
  // away from the sweep.
  const auto passes = [](float d1, float d2) { return d1 >= 0 && d2 >= d1 - kParallelSlack; };
  if (FacesFirst() && Finite3(start) && Finite3(end) && Finite3(hmins) && Finite3(hmaxs) &&
      AnyAxisFace(b, start, end, hmins, hmaxs, passes))
    return;
  Plane planes[7];
  const int n = BrushPlanes(b, planes);
  // `enter` is the latest crossing into a plane's solid side and `leave` the earliest crossing
  // out, both as fractions of the sweep. The brush is hit only if the sweep is behind all planes
  // at once, that is if `enter` comes before `leave`. The start at -1 lets a small negative
  // `enter` count, which happens when the sweep begins within the gap of a face.
  float enter = -1.0f;
  float leave = 1.0f;
  bool starts_out = false;
  bool gets_out = false;
  const float *clip = nullptr;
  for (int i = 0; i < n; ++i) {
    const float dist = ExpandedDistance(planes[i], hmins, hmaxs);
    const float d1 = Dot(start, planes[i].normal) - dist;
    const float d2 = Dot(end, planes[i].normal) - dist;
    // Touching (0) counts as outside, so a player standing on a floor is free.
    if (d2 >= 0) gets_out = true;
    if (d1 >= 0) starts_out = true;
    // Outside and not coming closer; a sweep that slides along a face after
    // its velocity was clipped may close in by a rounding error only.
    if (d1 >= 0 && d2 >= d1 - kParallelSlack) return;
    // The whole sweep is behind this plane, so it bounds neither end. This and the return above
    // also keep equal distances away from the divisions below.
    if (d1 < 0 && d2 < 0) continue;
    if (d1 > d2) {
      // Pulls the hit back by the gap. From 10 in front to 10 behind, f = 9.96875 / 20 = 0.4984,
      // which stops 1/32 short of the face. If the sweep ends well in front, say from 10 to 5, f
      // is about 1.99, which is past `leave` and so gives no hit.
      const float f = (d1 - kDistEpsilon) / (d1 - d2);
      if (f > enter) {
        enter = f;
        clip = planes[i].normal;
      }
    } else {
      const float f = (d1 + kDistEpsilon) / (d1 - d2);
      if (f < leave) leave = f;
    }
  }
  // The start is behind every plane, so it is inside the brush. A sweep that gets out again keeps
  // its fraction and only has `start_solid` and the entity marked; one that ends inside as well is
  // stopped at 0. No plane normal is written in either case.
  if (!starts_out) {
    tr.start_solid = 1;
    if (!gets_out) {
      tr.all_solid = 1;
      tr.fraction = 0;
    }
    tr.entity = b.entity;
    return;
  }
  // The strict comparison with `tr.fraction` keeps the nearest hit over all brushes, and on a tie
  // the one visited first. A negative `enter` is clamped to 0, so a sweep starting 0.01 from a
  // face and heading into it does not move, rather than being pushed back.
  if (clip && enter < leave && enter > -1 && enter < tr.fraction) {
    tr.fraction = enter < 0 ? 0 : enter;
    std::memcpy(tr.plane_normal, clip, sizeof(tr.plane_normal));
    tr.entity = b.entity;
  }
}

// Text beyond 511 characters is cut off; `vsnprintf` still ends it with a NUL.
std::string Format(const char *format, va_list args) {
  char buffer[512];
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  return buffer;
}
}  // namespace

MoveWorld::MoveWorld() : m_brushes(m_own_boxes), m_state(new playermove_s()) { gWorld = this; }
MoveWorld::MoveWorld(WorldBoxes &boxes) : m_brushes(boxes), m_state(new playermove_s()) { gWorld = this; }
MoveWorld::~MoveWorld() {
  if (gWorld == this) gWorld = nullptr;
}

// Makes this world current and resets the movement variables, hull sizes and player defaults.
// Values set on these fields earlier are overwritten, so adjust them after this call. Entities
// already added are kept.
void MoveWorld::Install() {
  gWorld = this;
  playermove_s &s = *m_state;
  s.move_vars = &m_movevars;
  m_movevars.gravity = 800;
  m_movevars.stopspeed = 100;
  m_movevars.spectatormaxspeed = 500;
  m_movevars.accelerate = 10;
  m_movevars.airaccelerate = 10;
  m_movevars.friction = 4;
  m_movevars.edgefriction = 2;
  m_movevars.bounce = 1;
  m_movevars.stepsize = 18;
  m_movevars.maxvelocity = 2000;
  m_movevars.footsteps = 1;
  m_movevars.rollangle = 0;
  m_movevars.rollspeed = 0;

  std::memcpy(s.hull_mins, kHullMins, sizeof(kHullMins));
  std::memcpy(s.hull_maxs, kHullMaxs, sizeof(kHullMaxs));
  s.max_speed = 320;
  s.movetype = MOVETYPE_WALK;
  s.ground_entity = -1;
  s.friction = 1;
  s.view_ofs[2] = 28;
  s.run_effects = 1;
  // Entity 0 must be the world, because `AddEntity` numbers the others after it. The check keeps
  // entities that were added before `Install`.
  if (s.physics_entity_count == 0) {
    s.physics_entity_count = 1;
    s.physics_entities[0].model = reinterpret_cast<model_s *>(&m_models[0]);
  }

  s.info_value_for_key = InfoValueForKey;
  s.particle = Particle;
  s.test_player_position = TestPlayerPosition;
  s.print_diagnostic = PrintDiagnostic;
  s.print_message = PrintMessage;
  s.float_time = FloatTime;
  s.stuck_touch = StuckTouch;
  s.point_contents = PointContents;
  s.hull_point_contents = HullPointContents;
  s.player_trace = PlayerTrace;
  s.random_long = RandomLong;
  s.model_type = ModelType;
  s.model_bounds = ModelBounds;
  s.hull_for_brush_model = HullForBrushModel;
  s.trace_model = TraceModel;
  s.load_file = LoadFile;
  s.free_file = FreeFile;
  s.play_sound = PlaySound;
  s.trace_texture = TraceTexture;
}

// Returns the new entity's place in `physics_entities`, which is also its `entity_number`. The
// world entity is put in first if needed, so the first entity added gets 1. This adds no geometry;
// give the entity a box with `AddEntityBox` or `AddBox` under the same number.
int MoveWorld::AddEntity(bool is_player, bool has_model) {
  playermove_s &s = *m_state;
  if (s.physics_entity_count == 0) {
    s.physics_entity_count = 1;
    s.physics_entities[0].model = reinterpret_cast<model_s *>(&m_models[0]);
  }
  const int index = s.physics_entity_count++;
  physent_s &pe = s.physics_entities[index];
  pe.is_player = is_player ? 1 : 0;
  pe.model = has_model ? reinterpret_cast<model_s *>(&m_models[1]) : nullptr;
  pe.entity_number = index;
  return index;
}

// Contents of -2 make the box solid for player traces and position tests; other values are seen
// only by the queries that take all kinds, such as `ContentsAt`.
WorldBox &MoveWorld::AddBox(float x0, float y0, float z0, float x1, float y1, float z1, int contents, int entity,
                             const char *texture) {
  WorldBox b{};
  b.mins[0] = x0;
  b.mins[1] = y0;
  b.mins[2] = z0;
  b.maxs[0] = x1;
  b.maxs[1] = y1;
  b.maxs[2] = z1;
  b.contents = contents;
  b.entity = entity;
  b.texture = texture;
  m_brushes.push_back(b);
  return m_brushes.back();
}

// A box with one extra plane through `point`; what lies in front of that plane is cut away.
// `normal` may have any length but zero: (0, 3, 4) becomes (0, 0.6, 0.8), and with the point (0,
// 0, 10) the distance is 8.
WorldBox &MoveWorld::AddSlope(float x0, float y0, float z0, float x1, float y1, float z1, const float *normal,
                               const float *point) {
  WorldBox &b = AddBox(x0, y0, z0, x1, y1, z1);
  b.has_cut = true;
  const float length = std::sqrt(Dot(normal, normal));
  for (int i = 0; i < 3; ++i) b.cut_normal[i] = normal[i] / length;
  b.cut_distance = Dot(b.cut_normal, point);
  return b;
}

// The ladder's index ties together its entry in `m_ladders`, its model address and its entity
// number, so the three must be added together. Returns false and changes nothing when either the
// ladder slots or the move entities are full.
bool MoveWorld::AddLadder(float x0, float y0, float z0, float x1, float y1, float z1) {
  playermove_s &s = *m_state;
  const int index = static_cast<int>(m_ladders.size());
  if (index >= kMaxLadders || s.move_entity_count >= PM_MAX_MOVEENTS) return false;
  m_ladders.push_back(Ladder{{x0, y0, z0}, {x1, y1, z1}});
  physent_s &pe = s.move_entities[s.move_entity_count++];
  pe = physent_s{};
  pe.model = reinterpret_cast<model_s *>(&m_models[kFirstLadderModel + index]);
  pe.skin = -16;
  pe.entity_number = kFirstLadderEntity + index;
  return true;
}

// Replaces the ladders and leaves other move entities in their order: numbers 5, 100, 7, 101 are
// packed down to 5, 7. Clearing `m_ladders` restarts the indexes at 0 for the new ones. Boxes
// after the first that does not fit are dropped.
void MoveWorld::SetLadders(const std::vector<std::pair<Vector, Vector>> &boxes) {
  playermove_s &s = *m_state;
  int kept = 0;
  for (int i = 0; i < s.move_entity_count; ++i)
    if (s.move_entities[i].entity_number < kFirstLadderEntity) s.move_entities[kept++] = s.move_entities[i];
  s.move_entity_count = kept;
  m_ladders.clear();
  for (const auto &[mins, maxs] : boxes)
    if (!AddLadder(mins.x, mins.y, mins.z, maxs.x, maxs.y, maxs.z)) break;
}

// `z` is the top surface; the slab reaches 64 units down, so that a downward sweep has solid depth
// to hit.
void MoveWorld::AddFloor(float z, const char *texture) { AddBox(-4096, -4096, z - 64, 4096, 4096, z, -2, 0, texture); }

// These boxes are held outside the indexed list, so `VisitBoxes` goes through them in full, after
// the world's boxes.
void MoveWorld::AddEntityBox(const Vector &mins, const Vector &maxs, int entity) {
  WorldBox &b = m_entity_boxes.emplace_back();
  b.mins = mins;
  b.maxs = maxs;
  b.entity = entity;
}

// Calls `visit` for candidate boxes until it returns true, which also skips the entity boxes if a
// world box ended the walk. The index only narrows the candidates, so visitors must still test the
// geometry themselves. `m_near` is shared scratch space: a visitor must not call `VisitBoxes`
// again, or the list being walked would change.
template <class Visit>
void MoveWorld::VisitBoxes(const float *start, const float *end, const float *hmins, const float *hmaxs,
                           unsigned kinds, Visit &&visit) const {
  const WorldBoxes &boxes = m_brushes;
  // When the index is off or `near` answers false, every world box is visited instead.
  if (indexed && boxes.near(Vector(start), Vector(end), Vector(hmins), Vector(hmaxs), kinds, m_near)) {
    for (int i : m_near)
      if (visit(boxes[static_cast<size_t>(i)])) return;
  } else {
    for (const WorldBox &b : boxes.list())
      if (visit(b)) return;
  }
  for (const WorldBox &b : m_entity_boxes)
    if (visit(b)) return;
}

// Text longer than the state's field is cut to fit, with its closing NUL kept.
void MoveWorld::SetPhysicsInfo(const std::string &info) {
  std::snprintf(m_state->physics_info, sizeof(m_state->physics_info), "%s", info.c_str());
}

// Takes the height of the feet, while the state holds the centre of the standing hull. Hull,
// ground entity and flag are set together so that the player starts as already standing on entity
// 0.
void MoveWorld::PlaceStanding(float x, float y, float feet_z) {
  playermove_s &s = *m_state;
  s.origin[0] = x;
  s.origin[1] = y;
  s.origin[2] = feet_z + kStandingHalfHeight;
  s.hull = 0;
  s.ground_entity = 0;
  s.flags |= 512;
}

void MoveWorld::SetCommand(int msec, float forward_move, float side_move, float up_move, int buttons) {
  playermove_s &s = *m_state;
  // Only the low 8 bits are kept, so 300 becomes 44; longer times have to be split over several
  // commands.
  s.cmd.msec = static_cast<unsigned char>(msec);
  s.cmd.forward_move = forward_move;
  s.cmd.side_move = side_move;
  s.cmd.up_move = up_move;
  s.cmd.buttons = static_cast<unsigned short>(buttons);
}

// Finds the nearest hit of a box moved from `start` to `end`, skipping boxes of entity `ignore`.
// With nothing in the way the fraction stays 1 and the entity -1.
pmtrace_s MoveWorld::Sweep(const float *start, const float *end, const float *hmins, const float *hmaxs,
                             int ignore, bool solid_only) const {
  pmtrace_s tr{};
  tr.fraction = 1.0f;
  tr.entity = -1;
  VisitBoxes(start, end, hmins, hmaxs, solid_only ? WorldBoxes::kSolid : WorldBoxes::kAll, [&](const WorldBox &b) {
    if (b.entity != ignore && (!solid_only || b.contents == -2)) ClipToBrush(b, start, end, hmins, hmaxs, tr);
    // Never ends the walk early: the boxes come in no order of distance, so a later one may be
    // nearer.
    return false;
  });
  for (int i = 0; i < 3; ++i) tr.end_position[i] = start[i] + tr.fraction * (end[i] - start[i]);
  return tr;
}

pmtrace_s MoveWorld::PlayerTrace(const float *start, const float *end, int mode, int ignore) {
  const playermove_s &s = *gWorld->m_state;
  ++gWorld->trace_calls;
  // An out-of-range hull number falls back to the standing hull instead of reading past the four
  // entries.
  const int hull = s.hull >= 0 && s.hull < 4 ? s.hull : 0;
  return gWorld->Sweep(start, end, s.hull_mins[hull], s.hull_maxs[hull], ignore, true);
}

// Returns the entity of the first solid box that the current hull overlaps, or -1 when the
// position is free. `trace` may be null and is written only on an overlap, so a caller must not
// read it after -1. Resting against a surface is not an overlap.
int MoveWorld::TestPlayerPosition(const float *point, pmtrace_s *trace) {
  const playermove_s &s = *gWorld->m_state;
  const int hull = s.hull >= 0 && s.hull < 4 ? s.hull : 0;
  int entity = -1;
  gWorld->VisitBoxes(point, point, s.hull_mins[hull], s.hull_maxs[hull], WorldBoxes::kSolid, [&](const WorldBox &b) {
    if (b.contents != -2 || !BoxInside(b, point, s.hull_mins[hull], s.hull_maxs[hull])) return false;
    if (trace) {
      std::memset(trace, 0, sizeof(*trace));
      trace->start_solid = 1;
      trace->entity = b.entity;
    }
    entity = b.entity;
    return true;
  });
  return entity;
}

// The first box found holding the point decides, so where boxes overlap the visiting order matters
// and world boxes win over entity boxes. Outside all boxes the answer is -1.
int MoveWorld::ContentsAt(const float *point) const {
  const float zero[3] = {0, 0, 0};
  int contents = -1;
  VisitBoxes(point, point, zero, zero, WorldBoxes::kAll, [&](const WorldBox &b) {
    if (!BoxInside(b, point, zero, zero)) return false;
    contents = b.contents;
    return true;
  });
  return contents;
}

int MoveWorld::PointContents(const float *point, int *true_contents) {
  const int contents = gWorld->ContentsAt(point);
  if (true_contents) *true_contents = contents;
  return contents;
}

// The returned text lives in `m_info_value` and lasts only until the next call. The first matching
// key wins, and a key that is not found gives empty text.
const char *MoveWorld::InfoValueForKey(const char *info, const char *key) {
  // "\key\value\key\value"
  std::string text(info ? info : "");
  size_t pos = 0;
  gWorld->m_info_value.clear();
  while (pos < text.size() && text[pos] == '\\') {
    const size_t key_end = text.find('\\', pos + 1);
    if (key_end == std::string::npos) break;
    // In "\a\1\b\2" the first pair has its separators at 0, 2 and 4, giving key "a" and value "1";
    // the walk goes on from 4. The last pair has no closing separator, so its value "2" runs to
    // the end of the text.
    const size_t value_end = text.find('\\', key_end + 1);
    const std::string k = text.substr(pos + 1, key_end - pos - 1);
    const std::string v =
        text.substr(key_end + 1, (value_end == std::string::npos ? text.size() : value_end) - key_end - 1);
    if (k == key) {
      gWorld->m_info_value = v;
      break;
    }
    if (value_end == std::string::npos) break;
    pos = value_end;
  }
  return gWorld->m_info_value.c_str();
}

void MoveWorld::Particle(const float *point, int, float, int, int) {
  ++gWorld->particles;
  gWorld->particle_points.emplace_back(point);
}

void MoveWorld::PrintDiagnostic(const char *format, ...) {
  va_list args;
  va_start(args, format);
  gWorld->diagnostics.push_back(Format(format, args));
  va_end(args);
}

void MoveWorld::PrintMessage(const char *format, ...) {
  va_list args;
  va_start(args, format);
  gWorld->messages.push_back(Format(format, args));
  va_end(args);
}

double MoveWorld::FloatTime() { return gWorld->clock; }

void MoveWorld::StuckTouch(int entity, pmtrace_s *) { gWorld->stuck_touches.push_back(entity); }

// `node` is the ladder index that `HullForBrushModel` put into `first_clip_node`; the hull itself
// is not consulted. A ladder starting at x 0 already holds an origin at x -10, as the hull reaches
// 16 to each side.
int MoveWorld::HullPointContents(hull_s *hull, int node, const float *point) {
  if (node < 0 || node >= static_cast<int>(gWorld->m_ladders.size())) return -1;
  const Ladder &l = gWorld->m_ladders[static_cast<size_t>(node)];
  WorldBox box{};
  std::memcpy(box.mins, l.mins, sizeof(box.mins));
  std::memcpy(box.maxs, l.maxs, sizeof(box.maxs));
  // The ladder's clip hull is its box grown by the standing hull.
  return BoxInside(box, point, kHullMins[0], kHullMaxs[0]) ? -16 : -1;
}

// Hands out the queued values in order, without fitting them to the asked range; an empty queue
// gives `low`, which keeps runs repeatable.
int MoveWorld::RandomLong(int low, int high) {
  if (gWorld->m_random.empty()) return low;
  const int value = gWorld->m_random.front();
  gWorld->m_random.pop_front();
  return value;
}

int MoveWorld::ModelType(model_s *) { return 0; }

void MoveWorld::ModelBounds(model_s *model, float *mins, float *maxs) {
  const unsigned char *p = reinterpret_cast<unsigned char *>(model);
  // The distance from the first ladder slot is the ladder's index. The world's and the entities'
  // slots lie before it and come out as -2 and -1, so they get the default 16-unit cube below.
  const long index = p - &gWorld->m_models[kFirstLadderModel];
  if (index >= 0 && index < static_cast<long>(gWorld->m_ladders.size())) {
    std::memcpy(mins, gWorld->m_ladders[static_cast<size_t>(index)].mins, 3 * sizeof(float));
    std::memcpy(maxs, gWorld->m_ladders[static_cast<size_t>(index)].maxs, 3 * sizeof(float));
    return;
  }
  for (int i = 0; i < 3; ++i) {
    mins[i] = -8;
    maxs[i] = 8;
  }
}

// Every call returns the same hull object with a new node number, so use it before asking for
// another entity's. The offset is zero because ladder boxes are stored in world coordinates.
hull_s *MoveWorld::HullForBrushModel(physent_s *entity, float *offset) {
  offset[0] = offset[1] = offset[2] = 0;
  const unsigned char *p = reinterpret_cast<unsigned char *>(entity->model);
  gWorld->m_ladder_hull.first_clip_node = static_cast<int>(p - &gWorld->m_models[kFirstLadderModel]);
  return &gWorld->m_ladder_hull;
}

// Sweeps a bare point against the ladder's box, not grown by a hull. `trace` is written only on a
// hit, so the caller must set it up as a miss beforehand. A start inside the box whose end is
// outside counts as no hit.
void MoveWorld::TraceModel(physent_s *entity, const float *start, const float *end, pmtrace_s *trace) {
  const unsigned char *p = reinterpret_cast<unsigned char *>(entity->model);
  const long index = p - &gWorld->m_models[kFirstLadderModel];
  if (index < 0 || index >= static_cast<long>(gWorld->m_ladders.size())) return;
  const Ladder &l = gWorld->m_ladders[static_cast<size_t>(index)];
  WorldBox box{};
  std::memcpy(box.mins, l.mins, sizeof(box.mins));
  std::memcpy(box.maxs, l.maxs, sizeof(box.maxs));
  const float zero[3] = {0, 0, 0};
  pmtrace_s tr{};
  tr.fraction = 1.0f;
  tr.entity = -1;
  ClipToBrush(box, start, end, zero, zero, tr);
  if (tr.fraction < 1.0f) {
    trace->fraction = tr.fraction;
    trace->all_solid = 0;
    std::memcpy(trace->plane_normal, tr.plane_normal, sizeof(tr.plane_normal));
    for (int i = 0; i < 3; ++i) trace->end_position[i] = start[i] + tr.fraction * (end[i] - start[i]);
  }
}

unsigned char *MoveWorld::LoadFile(const char *path, int usage, int *length) {
  // Noted before the checks, so a request that gets no file still shows its usage.
  gWorld->load_usage = usage;
  if (!gWorld->m_has_materials || std::strcmp(path, "sound/materials.txt") != 0) return nullptr;
  ++gWorld->files_loaded;
  const size_t n = gWorld->m_materials.size();
  // The caller owns the buffer and must give it back through `FreeFile`, which matches this array
  // allocation. The extra zero byte lets it be read as a C string and is not counted in `length`.
  auto *buffer = new unsigned char[n + 1];
  std::memcpy(buffer, gWorld->m_materials.data(), n);
  buffer[n] = 0;
  *length = static_cast<int>(n);
  return buffer;
}

void MoveWorld::FreeFile(void *buffer) {
  // Counts every call, so comparing with `files_loaded` shows whether each loaded buffer was
  // returned.
  ++gWorld->files_freed;
  delete[] static_cast<unsigned char *>(buffer);
}

void MoveWorld::PlaySound(int channel, const char *sample, float volume, float attenuation, int, int) {
  gWorld->sounds.push_back(PmSound{channel, sample, volume, attenuation});
}

// Names the texture of the first solid surface between the points, or null when nothing is hit.
// The pointer refers to the box's own string, so it is valid only while that box exists unchanged.
const char *MoveWorld::TraceTexture(int, const float *start, const float *end) {
  const float zero[3] = {0, 0, 0};
  const pmtrace_s tr = gWorld->Sweep(start, end, zero, zero, -1, true);
  if (tr.fraction == 1.0f) return nullptr;
  float p[3];
  // The sweep stops 1/32 in front of the face, where no box holds the point. Half a unit against
  // the normal puts it about 0.47 behind the surface, so the search below can find the box that
  // was hit.
  for (int i = 0; i < 3; ++i) p[i] = tr.end_position[i] - tr.plane_normal[i] * 0.5f;
  const char *texture = nullptr;
  gWorld->VisitBoxes(p, p, zero, zero, WorldBoxes::kSolid, [&](const WorldBox &b) {
    if (b.contents != -2 || !BoxInside(b, p, zero, zero)) return false;
    texture = b.texture.c_str();
    return true;
  });
  return texture;
}

}  // namespace vt::host
