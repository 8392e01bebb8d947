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

using vt::host::AreaGrid;
using vt::host::Host;
using vt::host::HostConfig;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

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
    for (int i = 0; i < 6; ++i) {
      const Vector at = Point();
      host_.worldBoxes.push_back({at, at + Size()});
    }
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
    switch (Pick(6)) {
      case 0: c.end = c.start + Vector(Coordinate() / 16, Coordinate() / 16, Coordinate() / 64); break;
      case 1: c.end = c.start + Vector(Coordinate(), 0, 0); break;
      case 2: c.end = c.start; break;
      case 3: c.end = Point(); break;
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

TEST(TraceIndex, AnswersAsATestOfEveryBox) {
  int hits = 0, compared = 0;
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
      }
    }
  }
  EXPECT_GT(hits, compared / 20) << "the scenes should put entities in the way";
}
