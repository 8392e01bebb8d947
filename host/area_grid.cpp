// The horizontal grid of the entities' boxes (see area_grid.h).
#include "area_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt::host {

namespace {

// Beyond this distance from the middle float sums lose the precision the
// margin below relies on; such boxes go to the large list, such sweeps to a
// test of every entity.
constexpr double kReach = 1 << 20;
// Widens every query so that the rounding of the exact test (done in float)
// can never reach an entity the query left out.
constexpr double kMargin = 2;
// A sweep over more cells than this is answered by testing every entity.
constexpr long kMostQueryCells = 4096;

// Neither too far nor infinite nor NaN (which fails every comparison).
bool Placeable(double v) { return std::fabs(v) <= kReach; }

// The edges of a column or row of cells; the border ones reach to infinity,
// as they hold everything beyond them.
double LowEdge(int c) {
  return c == 0 ? -INFINITY : static_cast<double>(c - AreaGrid::kCells / 2) * AreaGrid::kCellSize;
}
double HighEdge(int c) {
  return c == AreaGrid::kCells - 1 ? INFINITY : static_cast<double>(c + 1 - AreaGrid::kCells / 2) * AreaGrid::kCellSize;
}

}  // namespace

void AreaGrid::reset(int entity_count) {
  if (cells_.empty()) cells_.resize(2u * kCells * kCells);
  for (std::vector<int> &c : cells_) c.clear();
  for (std::vector<int> &l : large_) l.clear();
  linked_[0] = linked_[1] = 0;
  places_.assign(static_cast<size_t>(entity_count), Place{});
  seen_.assign(static_cast<size_t>(entity_count), 0);
  query_ = 0;
  ++changes_;
}

void AreaGrid::addTo(int index, const Place &place) {
  const int layer = LayerIndex(place.layer);
  ++linked_[layer];
  if (place.large) {
    large_[layer].push_back(index);
    return;
  }
  for (int y = place.y0; y <= place.y1; ++y)
    for (int x = place.x0; x <= place.x1; ++x) cell(layer, x, y).push_back(index);
}

void AreaGrid::removeFrom(int index, const Place &place) {
  auto drop = [index](std::vector<int> &list) {
    const auto found = std::find(list.begin(), list.end(), index);
    if (found == list.end()) return;
    *found = list.back();
    list.pop_back();
  };
  const int layer = LayerIndex(place.layer);
  --linked_[layer];
  if (place.large) {
    drop(large_[layer]);
    return;
  }
  for (int y = place.y0; y <= place.y1; ++y)
    for (int x = place.x0; x <= place.x1; ++x) drop(cell(layer, x, y));
}

void AreaGrid::link(int index, const Vector &origin, const Vector &mins, const Vector &maxs, unsigned layer,
                    const Vector *reach_min, const Vector *reach_max) {
  if (index < 0 || static_cast<size_t>(index) >= places_.size()) return;
  ++changes_;
  const bool reaches = reach_min && reach_max;
  // The box as the trace computes it, in float; a box turned inside out is
  // met over the range its corners span. A NaN corner makes the range NaN.
  const Vector a = origin + mins, b = origin + maxs;
  double lo_x = std::min(a.x, b.x), hi_x = std::max(a.x, b.x);
  double lo_y = std::min(a.y, b.y), hi_y = std::max(a.y, b.y);
  if (reaches) {
    const auto widen = [](double &lo, double &hi, float p, float q) {
      if (std::isnan(p) || std::isnan(q)) {
        lo = hi = NAN;
        return;
      }
      lo = std::min({lo, static_cast<double>(p), static_cast<double>(q)});
      hi = std::max({hi, static_cast<double>(p), static_cast<double>(q)});
    };
    widen(lo_x, hi_x, reach_min->x, reach_max->x);
    widen(lo_y, hi_y, reach_min->y, reach_max->y);
  }
  bool large = true;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  if (Placeable(lo_x) && Placeable(hi_x) && Placeable(lo_y) && Placeable(hi_y)) {
    x0 = CellOf(lo_x);
    x1 = CellOf(hi_x);
    y0 = CellOf(lo_y);
    y1 = CellOf(hi_y);
    large = x1 - x0 >= most_cells_per_side_ || y1 - y0 >= most_cells_per_side_;
  }
  // Moved within its cells (most moves are), the entity stays in their lists.
  Place &place = places_[static_cast<size_t>(index)];
  const bool same_cells = place.linked && place.layer == layer && place.large == large &&
                          (large || (place.x0 == x0 && place.x1 == x1 && place.y0 == y0 && place.y1 == y1));
  if (!same_cells && place.linked) removeFrom(index, place);
  place.linked = true;
  place.layer = layer;
  place.large = large;
  place.x0 = x0;
  place.x1 = x1;
  place.y0 = y0;
  place.y1 = y1;
  if (!same_cells) addTo(index, place);
  place.origin = origin;
  place.mins = mins;
  place.maxs = maxs;
  place.reaches = reaches;
  if (reaches) {
    place.reach_min = *reach_min;
    place.reach_max = *reach_max;
  }
}

void AreaGrid::unlink(int index) {
  if (index < 0 || static_cast<size_t>(index) >= places_.size()) return;
  Place &place = places_[static_cast<size_t>(index)];
  if (place.linked) removeFrom(index, place);
  place = Place{};
  ++changes_;
}

bool AreaGrid::linkedAs(int index, const Vector &origin, const Vector &mins, const Vector &maxs, unsigned layer,
                        const Vector *reach_min, const Vector *reach_max) const {
  if (index < 0 || static_cast<size_t>(index) >= places_.size()) return false;
  const Place &place = places_[static_cast<size_t>(index)];
  // Compared by bits: a NaN coordinate is as linked when it was linked so.
  auto same = [](const Vector &p, const Vector &q) { return std::memcmp(&p, &q, sizeof(Vector)) == 0; };
  const bool reaches = reach_min && reach_max;
  if (place.reaches != reaches || (reaches && !(same(place.reach_min, *reach_min) && same(place.reach_max, *reach_max))))
    return false;
  return place.linked && place.layer == layer && same(place.origin, origin) && same(place.mins, mins) && same(place.maxs, maxs);
}

bool AreaGrid::begin(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, PlaneSweep &w) {
  int from[2], to[2];
  for (int i = 0; i < 2; ++i) {
    const double s = start[i], e = end[i];
    const double lo = std::min<double>(mins[i], maxs[i]) - kMargin, hi = std::max<double>(mins[i], maxs[i]) + kMargin;
    const double d = e - s, near = std::min(s, e) + lo, far = std::max(s, e) + hi;
    if (!(Placeable(s) && Placeable(d) && Placeable(near) && Placeable(far))) return false;
    w.s[i] = s;
    w.d[i] = d;
    w.lo[i] = lo;
    w.hi[i] = hi;
    from[i] = CellOf(near);
    to[i] = CellOf(far);
  }
  w.x0 = from[0];
  w.x1 = to[0];
  w.y0 = from[1];
  w.y1 = to[1];
  if (static_cast<long>(w.x1 - w.x0 + 1) * (w.y1 - w.y0 + 1) > kMostQueryCells) return false;
  if (++query_ == 0) {  // the stamps wrapped: none may look taken
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  return true;
}

bool AreaGrid::PointCell(const Vector &p, int &x, int &y) {
  if (!Placeable(p.x) || !Placeable(p.y)) return false;
  x = CellOf(p.x);
  y = CellOf(p.y);
  return true;
}

// The swept box reaches into the slab [low, high] of the axis while
// s + t d + lo <= high and s + t d + hi >= low.
bool AreaGrid::Span(const PlaneSweep &w, int axis, int c, double &t0, double &t1) {
  const double from = LowEdge(c) - w.hi[axis] - w.s[axis], to = HighEdge(c) - w.lo[axis] - w.s[axis];
  t0 = 0;
  t1 = 1;
  const double d = w.d[axis];
  if (d == 0) return from <= 0 && to >= 0;
  double a = from / d, b = to / d;
  if (a > b) std::swap(a, b);
  t0 = std::max(t0, a);
  t1 = std::min(t1, b);
  return t0 <= t1;
}

}  // namespace vt::host
