#pragma once
// Where the entities lie, for traces: a uniform grid of square cells over the
// horizontal plane. An entity is kept in every cell its box (origin + mins ..
// origin + maxs, as last linked) reaches; a box too large for a few cells, or
// with coordinates the grid cannot place, is kept in a list every query sees.
// Entities are kept in one of two layers by what they are when linked, so a
// trace that passes through monsters never looks at them. A query answers a
// superset of the entities whose boxes a sweep can meet, so the exact test
// that follows gives the same answer as a test of every box.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vector.h"

namespace vt::host {

class AreaGrid {
 public:
  // Cells are kCellSize units wide; kCells per side cover the middle of the
  // plane, boxes beyond it fall into the border cells.
  static constexpr float kCellSize = 128;
  static constexpr int kCells = 128;
  // A box reaching more cells than this on a side is kept with the large ones
  // (by default; boxes that never move may take more cells).
  static constexpr int kMostCellsPerSide = 8;
  explicit AreaGrid(int most_cells_per_side = kMostCellsPerSide) : most_cells_per_side_(most_cells_per_side) {}
  // The layers: brush entities (solid as the map's brushes), everything else.
  static constexpr unsigned kBrushes = 1, kOthers = 2;

  // Forgets every entity; slots 0 .. entity_count - 1 may then be linked.
  void reset(int entity_count);
  // Puts the entity at its box, moving it from where it was. An entity may
  // reach beyond its box (the absolute box the game keeps for touching, `reach`
  // absmin..absmax): it is then kept in the cells of both.
  void link(int index, const Vector &origin, const Vector &mins, const Vector &maxs, unsigned layer,
            const Vector *reach_min = nullptr, const Vector *reach_max = nullptr);
  void unlink(int index);
  // Whether the entity is linked with exactly this box and reach, in this layer.
  bool linkedAs(int index, const Vector &origin, const Vector &mins, const Vector &maxs, unsigned layer,
                const Vector *reach_min = nullptr, const Vector *reach_max = nullptr) const;
  // Counts every link, unlink and reset: a caller that let other code run
  // between queries sees whether anything moved meanwhile.
  uint32_t changes() const { return changes_; }

  // Calls visit(index) once for every entity of the layers whose linked box
  // a box of extent mins..maxs swept from start to end may meet, nearest
  // cells first, leaving out cells the sweep enters only after `limit` (a
  // fraction of the sweep the visits may lower; a sweep over a few cells
  // visits them all, in no order). False when the sweep lies
  // beyond what the grid can answer exactly: nothing was visited, the caller
  // tests every entity.
  template <class Visit>
  bool query(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, unsigned layers,
             const float &limit, Visit &&visit);

 private:
  // Sweeps over no more cells than this look into each of them.
  static constexpr int kFewCells = 4;
  // The sweep across the plane in double, its extent widened by the margin,
  // and the cells its bounds cover.
  struct PlaneSweep {
    double s[2], d[2], lo[2], hi[2];
    int x0, x1, y0, y1;
  };
  bool begin(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, PlaneSweep &w);
  // The cell holding a point; false for one the grid cannot place.
  static bool PointCell(const Vector &p, int &x, int &y);
  // The fractions of the sweep whose box reaches into cell column (axis 0)
  // or row (axis 1) c; false when it never does.
  static bool Span(const PlaneSweep &w, int axis, int c, double &t0, double &t1);
  // The column or row holding a coordinate (a finite one); the border ones
  // hold all beyond.
  static int CellOf(double v) {
    const double c = v * (1.0 / kCellSize) + kCells / 2;
    if (c < 0) return 0;
    if (c >= kCells) return kCells - 1;
    return static_cast<int>(c);
  }
  bool fresh(int index) {
    uint32_t &seen = seen_[static_cast<size_t>(index)];
    if (seen == query_) return false;
    seen = query_;
    return true;
  }

  struct Place {
    bool linked = false;
    bool large = false;
    unsigned layer = kOthers;
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // cell range, inclusive
    Vector origin, mins, maxs;               // as linked
    bool reaches = false;
    Vector reach_min, reach_max;
  };
  static int LayerIndex(unsigned layer) { return layer == kBrushes ? 0 : 1; }
  std::vector<int> &cell(int layer, int x, int y) {
    return cells_[(static_cast<size_t>(layer) * kCells + static_cast<size_t>(y)) * kCells + static_cast<size_t>(x)];
  }
  void addTo(int index, const Place &place);
  void removeFrom(int index, const Place &place);

  std::vector<std::vector<int>> cells_;
  std::vector<int> large_[2];
  int linked_[2] = {0, 0};  // entities linked in each layer
  std::vector<Place> places_;
  std::vector<uint32_t> seen_;  // the query that last took each entity
  uint32_t query_ = 0;
  uint32_t changes_ = 0;
  int most_cells_per_side_;
};

template <class Visit>
bool AreaGrid::query(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
                     unsigned layers, const float &limit, Visit &&visit) {
  // A layer that holds nobody needs no walk (monsters passing through an
  // empty brush layer, the common case of a line of sight).
  const int first_layer = layers & kBrushes && linked_[0] ? 0 : 1;
  const int last_layer = layers & kOthers && linked_[1] ? 1 : 0;
  if (first_layer > last_layer) return true;
  // A point (a sweep from a place to itself, without extent) lies in one
  // cell, and every box that holds it reaches that cell: cells are placed by
  // the box's own coordinates, which order as the point's do. That cell's
  // entities and the large ones, each listed once.
  if (start == end && mins == Vector(0, 0, 0) && maxs == Vector(0, 0, 0)) {
    int x, y;
    if (!PointCell(start, x, y)) return false;
    for (int layer = first_layer; layer <= last_layer; ++layer) {
      for (int index : large_[layer]) visit(index);
      for (int index : cell(layer, x, y)) visit(index);
    }
    return true;
  }
  PlaneSweep w;
  if (!begin(start, end, mins, maxs, w)) return false;
  // A sweep within one cell (a short step, a point) meets that cell's
  // entities and the large ones, each listed once.
  if (w.x0 == w.x1 && w.y0 == w.y1) {
    for (int layer = first_layer; layer <= last_layer; ++layer) {
      for (int index : large_[layer]) visit(index);
      for (int index : cell(layer, w.x0, w.y0)) visit(index);
    }
    return true;
  }
  for (int layer = first_layer; layer <= last_layer; ++layer)
    for (int index : large_[layer])
      if (fresh(index)) visit(index);
  // A sweep over a few cells (a step across a cell's edge) meets them all:
  // finding the ones it passes would cost more than looking into each.
  if ((w.x1 - w.x0 + 1) * (w.y1 - w.y0 + 1) <= kFewCells) {
    for (int layer = first_layer; layer <= last_layer; ++layer)
      for (int y = w.y0; y <= w.y1; ++y)
        for (int x = w.x0; x <= w.x1; ++x)
          for (int index : cell(layer, x, y))
            if (fresh(index)) visit(index);
    return true;
  }
  // Along the axis the sweep travels most, in its direction: once a line of
  // cells starts beyond the limit, so do all after it. Across it, the cells
  // the part of the sweep in that line reaches.
  const int along = std::fabs(w.d[1]) > std::fabs(w.d[0]) ? 1 : 0, across = 1 - along;
  const int first = along == 0 ? w.x0 : w.y0, last = along == 0 ? w.x1 : w.y1;
  const int low = along == 0 ? w.y0 : w.x0, high = along == 0 ? w.y1 : w.x1;
  const int step = w.d[along] < 0 ? -1 : 1;
  for (int c = step > 0 ? first : last; c >= first && c <= last; c += step) {
    double t0, t1;
    if (!Span(w, along, c, t0, t1)) continue;
    if (t0 > limit) break;
    const double a = w.s[across] + t0 * w.d[across], b = w.s[across] + t1 * w.d[across];
    const int from = std::max(low, CellOf(std::min(a, b) + w.lo[across]));
    const int to = std::min(high, CellOf(std::max(a, b) + w.hi[across]));
    for (int layer = first_layer; layer <= last_layer; ++layer)
      for (int k = from; k <= to; ++k)
        for (int index : along == 0 ? cell(layer, c, k) : cell(layer, k, c))
          if (fresh(index)) visit(index);
  }
  return true;
}

}  // namespace vt::host
