// Traces through the grid of entities answer exactly what a test of every
// box answers, and the grid hands a trace only what lies near it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "area_grid.h"
#include "host.h"
#include "move_world.h"

using vt::host::AreaGrid;
using vt::host::Host;
using vt::host::HostConfig;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool SameBits(const void *a, const void *b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Every field, floats by their bits (a -0 fraction is not a 0 one).
std::string Difference(const TraceResult &a, const TraceResult &b) {
  std::string out;
  auto field = [&](const char *name, const void *x, const void *y, size_t size) {
    if (!SameBits(x, y, size)) out += std::string(name) + " ";
  };
  field("all_solid", &a.all_solid, &b.all_solid, sizeof(a.all_solid));
  field("start_solid", &a.start_solid, &b.start_solid, sizeof(a.start_solid));
  field("in_open", &a.in_open, &b.in_open, sizeof(a.in_open));
  field("in_water", &a.in_water, &b.in_water, sizeof(a.in_water));
  field("fraction", &a.fraction, &b.fraction, sizeof(a.fraction));
  field("end_position", &a.end_position, &b.end_position, sizeof(a.end_position));
  field("plane_dist", &a.plane_dist, &b.plane_dist, sizeof(a.plane_dist));
  field("plane_normal", &a.plane_normal, &b.plane_normal, sizeof(a.plane_normal));
  field("hit", &a.hit, &b.hit, sizeof(a.hit));
  field("hit_group", &a.hit_group, &b.hit_group, sizeof(a.hit_group));
  return out;
}

// A level of random boxes on coordinates that often fall on cell edges and
// on each other's faces, so ties and touching faces are common.
class RandomLevel {
 public:
  explicit RandomLevel(unsigned seed) : random_(seed), host_(Config()) {
    host_.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0)});
    host_.worldBoxes.push_back({Vector(-256, -256, 0), Vector(256, 256, 48), -3});  // water
    host_.worldBoxes.push_back({Vector(-128, -128, 16), Vector(384, 384, 32), -4});  // slime, partly in it
    for (int i = 0; i < 40; ++i) addWorldBox();
    host_.hitGroup = [this](const edict_t *hit, const Vector &) { return host_.indexOf(hit) % 7; };
    for (int i = 0; i < 150; ++i) spawn();
  }

  Host &host() { return host_; }

  // Moves, resizes, removes, spawns and retypes entities through the
  // engine's own services, and now and then writes fields directly and lets
  // a frame pass.
  void change() {
    for (int n = 0; n < 20; ++n) {
      edict_t *e = anyEntity();
      switch (Pick(8)) {
        case 0: host_.engine().set_origin(e, Point()); break;
        case 1: host_.engine().set_origin(e, e->v.origin + Vector(Coordinate() / 8, Coordinate() / 8, 0)); break;
        case 2: {
          const Vector size = Size();
          host_.engine().set_size(e, size * -0.5f, size * 0.5f);
          break;
        }
        case 3: host_.engine().remove_entity(e); break;
        case 4: spawn(); break;
        case 5: e->v.solid = Pick(5); host_.engine().set_origin(e, e->v.origin); break;
        case 6: e->v.owner = anyEntity(); break;
        default: e->v.rendermode = Pick(2); break;
      }
    }
    if (Pick(3) == 0) {
      for (int n = 0; n < 5; ++n) anyEntity()->v.origin = Point();
      host_.runFrame();
    }
    // The world changes now and then: a box added, one moved in place, the
    // last one taken away.
    switch (Pick(6)) {
      case 0: addWorldBox(); break;
      case 1: {
        const Vector at = Point();
        host_.worldBoxes[static_cast<size_t>(Pick(static_cast<int>(host_.worldBoxes.size())))].maxs = at + Size();
        break;
      }
      case 2: host_.worldBoxes.pop_back(); break;
      default: break;
    }
  }

  // Solid boxes and liquids of every kind, some without contents of their own.
  void addWorldBox() {
    static const int kContents[] = {-2, -2, -2, -3, -4, -5, -1};
    const Vector at = Point();
    host_.worldBoxes.push_back({at, at + Size(), kContents[Pick(7)]});
  }

  // One trace of each kind the game asks for, with random flags and skip:
  // short steps, long sights, sweeps along an axis and sweeps in place.
  struct Call {
    int kind, ignore, hull;
    edict_t *skip, *mover;
    Vector start, end;
  };
  Call drawCall() {
    Call c{Pick(3), Pick(2) | (Pick(2) ? 256 : 0), Pick(5), Pick(3) == 0 ? nullptr : anyEntity(), anyEntity(),
           Point(), Vector()};
    switch (Pick(7)) {
      case 0: c.end = c.start + Vector(Coordinate() / 16, Coordinate() / 16, Coordinate() / 64); break;
      case 1: c.end = c.start + Vector(Coordinate(), 0, 0); break;
      case 2: c.end = c.start; break;
      case 3: c.end = Point(); break;
      case 4: {  // toward what no grid places: beyond every float, or nowhere
        static const float kFar[] = {kInfinity, -kInfinity, kNaN, 3e38f};
        c.end = c.start;
        c.end[Pick(3)] = kFar[Pick(4)];
        break;
      }
      default: {  // at an entity, along an axis or slanted, from near or far
        const edict_t *target = anyEntity();
        auto step = [&] { return static_cast<float>(Pick(9) - 4) * 8; };
        c.end = target->v.origin + Vector(step(), step(), step());
        const float reach = static_cast<float>(1 + Pick(3)) * static_cast<float>(Pick(2) ? 40 : 700);
        const Vector away = Pick(2) ? Vector(Pick(2) ? reach : -reach, step(), 0)
                                    : Vector(step(), Pick(2) ? reach : -reach, step());
        c.start = c.end + (Pick(3) == 0 ? Vector(away.y, away.x, away.z) * 0.5f + away : away);
        break;
      }
    }
    return c;
  }
  TraceResult trace(const Call &c) {
    TraceResult tr{};
    switch (c.kind) {
      case 0: host_.engine().trace_line(c.start, c.end, c.ignore, c.skip, &tr); break;
      case 1: host_.engine().trace_hull(c.start, c.end, c.ignore & 1, c.hull, c.skip, &tr); break;
      default: host_.engine().trace_monster_hull(c.mover, c.start, c.end, c.ignore, c.skip, &tr); break;
    }
    return tr;
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  float Coordinate() {
    switch (Pick(4)) {
      case 0: return static_cast<float>(Pick(33) - 16) * AreaGrid::kCellSize;  // on cell edges
      case 1: return static_cast<float>(Pick(33) - 16) * 64;  // boxes side by side
      case 2: return std::uniform_real_distribution<float>(-2200, 2200)(random_);
      default: {  // about the grid's outer edge, where the border cells hold all beyond
        const float edge = AreaGrid::kCells / 2 * AreaGrid::kCellSize;
        return (Pick(2) ? edge : -edge) + static_cast<float>(Pick(9) - 4) * 48;
      }
    }
  }
  Vector Point() { return Vector(Coordinate(), Coordinate(), static_cast<float>(Pick(9) - 2) * 16); }

 private:
  static HostConfig Config() {
    HostConfig config;
    config.max_entities = 256;
    config.max_clients = 1;
    return config;
  }

  Vector Size() {
    if (Pick(100) == 0) return Vector(1e30f, 1e30f, 1e30f);  // beyond what the grid places
    switch (Pick(12)) {
      case 0: return Vector(4000, 64, 64);     // longer than a few cells
      case 1: return Vector(1e6f, 1e6f, 16);   // a thin slab across the whole level
      case 2: return Vector(0, 0, 0);
      default: {
        auto side = [&] { return Pick(2) ? 64.0f : static_cast<float>(1 + Pick(4)) * 16; };
        return Vector(side(), side(), side());
      }
    }
  }

  void spawn() {
    edict_t *e = host_.createEntity();
    if (!e) return;
    e->v.solid = Pick(5);  // unsolid, trigger, box, slide box, brush
    e->v.rendermode = Pick(3) == 0 ? 1 : 0;
    e->v.group_info = Pick(4) == 0 ? 1 << Pick(3) : 0;
    const Vector size = Size();
    const Vector origin = Pick(40) == 0 ? Vector(kNaN, 0, 0) : Point();
    host_.engine().set_size(e, size * -0.5f, size * 0.5f);
    host_.engine().set_origin(e, origin);
  }

  edict_t *anyEntity() {
    for (;;) {
      edict_t *e = host_.edict(1 + Pick(host_.globals().max_entities - 1));
      if (!e->free) return e;
    }
  }

  std::mt19937 random_;
  Host host_;
};

}  // namespace

// Indexed or not, the same answer: the bits of a trace, the contents at a point.
TEST(TraceIndex, AnswersAsATestOfEveryBox) {
  int hits = 0, compared = 0, liquids = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    RandomLevel level(seed);
    Host &host = level.host();
    for (int round = 0; round < 25; ++round) {
      level.change();
      host.engine().set_group_mask(level.Pick(3) == 0 ? 1 << level.Pick(3) : 0, level.Pick(2));
      for (int n = 0; n < 60; ++n) {
        const RandomLevel::Call call = level.drawCall();
        host.indexedTraces = false;
        const TraceResult every = level.trace(call);
        host.indexedTraces = true;
        const TraceResult near = level.trace(call);
        const std::string difference = Difference(every, near);
        EXPECT_EQ(difference, "") << "seed " << seed << " round " << round << " trace " << n;
        if (!difference.empty()) return;
        hits += every.hit != nullptr && every.hit != host.edict(0);
        ++compared;
        const vt::host::WorldBox &box = host.worldBoxes.list()[static_cast<size_t>(level.Pick(static_cast<int>(host.worldBoxes.size())))];
        // The contents at the sweep's start, on a box's faces and corner,
        // and where the grid places nothing.
        const Vector far(n % 3 == 0 ? kNaN : 9000.0f, n % 2 == 0 ? -1e30f : call.start.y, 0);
        for (const Vector &p : {call.start, Vector(box.mins.x, call.start.y, box.maxs.z), box.maxs, far}) {
          host.indexedTraces = false;
          const int all = host.engine().point_contents(p);
          host.indexedTraces = true;
          EXPECT_EQ(host.engine().point_contents(p), all) << "seed " << seed << " round " << round << " trace " << n;
          liquids += all < -2;
        }
      }
    }
  }
  EXPECT_GT(hits, compared / 20) << "the scenes should put entities in the way";
  EXPECT_GT(liquids, compared / 50) << "the points should fall in liquids";
}

namespace {

// A game of the test's own for the touch comparison: absolute boxes padded
// as rotated brushes pad theirs, and touches that are recorded and now and
// then teleport the mover, switch a trigger off or on, free one or make one.
struct TouchGame {
  static inline std::vector<std::string> log;
  static inline std::mt19937 random;
  static inline enginefuncs_t engine;

  static int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  static Host &H() { return *Host::current(); }

  static void Give(enginefuncs_t *e, globalvars_t *) { engine = *e; }
  static int Api(DLL_FUNCTIONS *table, int *) {
    *table = DLL_FUNCTIONS{};
    table->DispatchTouch = Touch;
    table->DispatchObjectCollsionBox = CollisionBox;
    return 1;
  }
  static void CollisionBox(edict_t *e) {
    const float pad = static_cast<float>(H().indexOf(e) % 4 == 0 ? 40 : 1);
    e->v.absmin = e->v.origin + e->v.mins - Vector(pad, pad, pad);
    e->v.absmax = e->v.origin + e->v.maxs + Vector(pad, pad, pad);
  }
  static void Touch(edict_t *touched, edict_t *other) {
    Host &host = H();
    log.push_back(std::to_string(host.indexOf(touched)) + ">" + std::to_string(host.indexOf(other)));
    switch (Pick(12)) {
      case 0: engine.set_origin(other, touched->v.origin); break;  // a teleport onto another trigger
      case 1: touched->v.solid = 0; break;
      case 2: engine.remove_entity(touched); break;
      case 3: Spawn(other->v.origin, 1); break;
      default: break;
    }
  }
  static edict_t *Spawn(const Vector &at, int solid) {
    edict_t *e = H().createEntity();
    if (!e) return nullptr;
    engine.alloc_private_data(e, 16);
    e->v.solid = solid;
    const Vector half(static_cast<float>(8 + Pick(5) * 40), static_cast<float>(8 + Pick(5) * 40), 32);
    engine.set_size(e, half * -1.0f, half);
    engine.set_origin(e, at);
    return e;
  }
};

// Plays the same moves in a level of triggers, with the index or without it,
// and answers the touches in order.
std::vector<std::string> PlayTouches(bool indexed) {
  TouchGame::log.clear();
  TouchGame::random.seed(7);
  HostConfig config;
  config.max_entities = 300;
  Host host(config);
  std::string error;
  EXPECT_TRUE(host.attachLinkedGame(TouchGame::Give, TouchGame::Api, &error)) << error;
  host.indexedTraces = indexed;
  auto point = [] {
    return Vector(static_cast<float>(TouchGame::Pick(41) - 20) * 64, static_cast<float>(TouchGame::Pick(41) - 20) * 64,
                  0);
  };
  for (int i = 0; i < 200; ++i) TouchGame::Spawn(point(), TouchGame::Pick(3) == 0 ? 2 : 1);
  for (int n = 0; n < 3000; ++n) {
    edict_t *mover = host.edict(2 + TouchGame::Pick(config.max_entities - 2));
    if (mover->free) continue;
    if (TouchGame::Pick(20) == 0) {
      mover->v.origin = point();  // moved by a write: placed again at the next frame's start
      host.relinkMoved();
      continue;
    }
    mover->v.solid = TouchGame::Pick(4) == 0 ? 1 : 2;
    host.engine().set_origin(mover, point() + Vector(static_cast<float>(TouchGame::Pick(64)), 0, 0));
    host.touchTriggers(mover);
  }
  return TouchGame::log;
}

}  // namespace

// Triggers are touched in the same order through the index as by a test of
// every slot, while touches move the mover and make, free and switch triggers.
TEST(TraceIndex, TouchesTriggersAsATestOfEverySlot) {
  const std::vector<std::string> every = PlayTouches(false);
  const std::vector<std::string> near = PlayTouches(true);
  EXPECT_GT(every.size(), 1000u) << "the movers should land on triggers";
  ASSERT_EQ(near.size(), every.size());
  for (size_t i = 0; i < every.size(); ++i) ASSERT_EQ(near[i], every[i]) << "touch " << i;
}

// The movement world asks the world's index for the boxes near a sweep or a
// point and tests them in list order: the same traces, stuck tests and
// contents as a test of every box, entities' boxes, slopes and liquids among
// them.
TEST(TraceIndex, MovementWorldAnswersAsATestOfEveryBox) {
  std::mt19937 random(11);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto coordinate = [&] {
    return pick(2) ? static_cast<float>(pick(33) - 16) * 64 : std::uniform_real_distribution<float>(-1100, 1100)(random);
  };
  vt::host::MoveWorld world;
  world.AddFloor(0);
  for (int i = 0; i < 80; ++i) {
    const float x = coordinate(), y = coordinate(), z = static_cast<float>(pick(6)) * 16;
    const float w = static_cast<float>(16 + pick(8) * 32), d = static_cast<float>(16 + pick(8) * 32);
    if (pick(8) == 0) {
      const float normal[3] = {0.5f, 0, 1}, at[3] = {x, y, z + 24};
      world.AddSlope(x, y, z, x + w, y + d, z + 48, normal, at);
    } else {
      static const int kContents[] = {-2, -2, -2, -3, -4, -5};
      world.AddBox(x, y, z, x + w, y + d, z + static_cast<float>(16 + pick(4) * 32), kContents[pick(6)], pick(3));
    }
  }
  for (int i = 0; i < 12; ++i) {
    const Vector at(coordinate(), coordinate(), 0);
    world.AddEntityBox(at, at + Vector(32, 32, 72), 1 + i);
  }
  world.Install();
  int hits = 0;
  for (int n = 0; n < 4000; ++n) {
    world.State().hull = pick(4);
    const Vector start(coordinate(), coordinate(), static_cast<float>(pick(10)) * 12);
    Vector end = pick(3) == 0 ? start : start + Vector(coordinate() / 4, coordinate() / 4, coordinate() / 16);
    if (pick(40) == 0) end[pick(3)] = pick(2) ? kInfinity : kNaN;
    const int ignore = pick(3) - 1;
    world.indexed = false;
    const pmtrace_s every = vt::host::MoveWorld::PlayerTrace(start, end, 0, ignore);
    pmtrace_s every_stuck{}, near_stuck{};
    const int every_entity = vt::host::MoveWorld::TestPlayerPosition(start, &every_stuck);
    int every_true = 0, near_true = 0;
    const int every_contents = vt::host::MoveWorld::PointContents(end, &every_true);
    world.indexed = true;
    const pmtrace_s near = vt::host::MoveWorld::PlayerTrace(start, end, 0, ignore);
    ASSERT_EQ(std::memcmp(&near, &every, sizeof(every)), 0) << "trace " << n;
    ASSERT_EQ(vt::host::MoveWorld::TestPlayerPosition(start, &near_stuck), every_entity) << "trace " << n;
    ASSERT_EQ(std::memcmp(&near_stuck, &every_stuck, sizeof(every_stuck)), 0) << "trace " << n;
    ASSERT_EQ(vt::host::MoveWorld::PointContents(end, &near_true), every_contents) << "trace " << n;
    ASSERT_EQ(near_true, every_true) << "trace " << n;
    hits += every.fraction < 1 || every.start_solid;
  }
  EXPECT_GT(hits, 400) << "the sweeps should meet boxes";
}
