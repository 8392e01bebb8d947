#pragma once
// The boxes of the world, with an index of where they lie: traces, point
// contents and the movement world ask it for the boxes near a sweep or a
// point instead of testing every box. The list is used as a vector of boxes;
// any access that can change it (a non-const element, iterator or back(), an
// insertion, a removal) drops the index, which is built again on the next
// query, so a box changed through a reference must be changed before the
// next trace or contents query, not after it.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "area_grid.h"
#include "vector.h"

namespace vt::host {

// A box of the world. Solid boxes stop traces; liquid ones (water -3, slime -4,
// lava -5) only give their contents to points and trace ends. For the
// movement code a box also names the physics entity it belongs to, its
// surface texture, and may be cut by one more plane (a slope: points with
// dot(cut_normal, p) > cut_distance lie outside); the game's own traces see
// the whole box.
struct WorldBox {
  Vector mins;
  Vector maxs;
  int contents = -2;
  int entity = 0;
  std::string texture = "concrete";
  bool has_cut = false;
  Vector cut_normal{0, 0, 0};
  float cut_distance = 0;
};

class WorldBoxes {
 public:
  using iterator = std::vector<WorldBox>::iterator;
  using const_iterator = std::vector<WorldBox>::const_iterator;

  // The kinds of box a query asks for: solid boxes, every other one.
  static constexpr unsigned kSolid = AreaGrid::kBrushes, kNotSolid = AreaGrid::kOthers;
  static constexpr unsigned kAll = kSolid | kNotSolid;

  WorldBoxes() = default;
  WorldBoxes(std::initializer_list<WorldBox> boxes) : boxes_(boxes) {}
  WorldBoxes(const WorldBoxes &other) : boxes_(other.boxes_) {}
  WorldBoxes &operator=(const WorldBoxes &other) {
    boxes_ = other.boxes_;
    changed();
    return *this;
  }
  WorldBoxes &operator=(std::initializer_list<WorldBox> boxes) {
    boxes_ = boxes;
    changed();
    return *this;
  }

  const std::vector<WorldBox> &list() const { return boxes_; }
  size_t size() const { return boxes_.size(); }
  bool empty() const { return boxes_.empty(); }
  const WorldBox &operator[](size_t i) const { return boxes_[i]; }
  WorldBox &operator[](size_t i) {
    changed();
    return boxes_[i];
  }
  const WorldBox &back() const { return boxes_.back(); }
  WorldBox &back() {
    changed();
    return boxes_.back();
  }
  const_iterator begin() const { return boxes_.begin(); }
  const_iterator end() const { return boxes_.end(); }
  iterator begin() {
    changed();
    return boxes_.begin();
  }
  iterator end() {
    changed();
    return boxes_.end();
  }
  void push_back(const WorldBox &box) {
    changed();
    boxes_.push_back(box);
  }
  template <class... Args>
  WorldBox &emplace_back(Args &&...args) {
    changed();
    return boxes_.emplace_back(std::forward<Args>(args)...);
  }
  void pop_back() {
    changed();
    boxes_.pop_back();
  }
  void clear() {
    changed();
    boxes_.clear();
  }
  void resize(size_t n) {
    changed();
    boxes_.resize(n);
  }
  iterator erase(const_iterator at) {
    changed();
    return boxes_.erase(at);
  }
  iterator erase(const_iterator from, const_iterator to) {
    changed();
    return boxes_.erase(from, to);
  }

  // Calls visit(i) for every box i of the kinds asked for that a box of
  // extent mins..maxs swept from start to end may meet (a superset of those
  // it meets; a point is a sweep from a place to itself), nearest first,
  // leaving out what lies beyond `limit` (a fraction of the sweep the visits
  // may lower). False when the index cannot answer (a small list, a sweep it
  // cannot place): nothing was visited and the caller tests every box.
  template <class Visit>
  bool query(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, unsigned kinds,
             const float &limit, Visit &&visit) const {
    if (boxes_.size() < kIndexFrom) return false;
    if (!indexed_) build();
    return grid_.query(start, end, mins, maxs, kinds, limit, visit);
  }
  // The same boxes in list order, into `near`: for answers that depend on the
  // order the boxes are tested in. False as above.
  bool near(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, unsigned kinds,
            std::vector<int> &near) const;

 private:
  // Fewer boxes than this are tested one by one.
  static constexpr size_t kIndexFrom = 8;

  void changed() { indexed_ = false; }
  void build() const;

  // The world's boxes do not move: a box may take many cells, so that the
  // floors of a level do not fill the list every query sees.
  static constexpr int kMostCellsPerSide = 64;

  std::vector<WorldBox> boxes_;
  mutable AreaGrid grid_{kMostCellsPerSide};
  mutable bool indexed_ = false;
};

}  // namespace vt::host
