// The index of the world's boxes (see world_boxes.h).
#include "world_boxes.h"

#include <algorithm>

namespace vt::host {

namespace {
constexpr int kContentsSolid = -2;
}  // namespace

// Const because query() builds the index lazily; each box is linked under its list position, so
// the number a visit receives indexes boxes_ directly.
void WorldBoxes::build() const {
  grid_.reset(static_cast<int>(boxes_.size()));
  const Vector at(0, 0, 0);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const WorldBox &box = boxes_[i];
    grid_.link(static_cast<int>(i), at, box.mins, box.maxs, box.contents == kContentsSolid ? kSolid : kNotSolid);
  }
  indexed_ = true;
}

bool WorldBoxes::near(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, unsigned kinds,
                      std::vector<int> &near) const {
  near.clear();
  // The limit stays at the full sweep, since these visits only collect indices and never lower it.
  constexpr float kWhole = 1;
  if (!query(start, end, mins, maxs, kinds, kWhole, [&near](int i) { near.push_back(i); })) return false;
  // Visits come nearest first, so ascending indices bring back list order.
  std::sort(near.begin(), near.end());
  return true;
}

}  // namespace vt::host
