// The framework's bones: a model's bone count and default positions, and the
// sub-models of its body parts, read where the model data hold them; and the
// same for the model an animated entity shows.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "animation.h"
#include "studio_data.h"
#include "util.h"

namespace {

using namespace studio_data;

// A table of `count` records of `size` bytes at `offset`, inside the model
// data as long as the header says they are.
bool TableInside(void *model, int count, int offset, int size) {
  const int64_t length = StudioRecord(model).Int(kHeaderLength);
  return length >= kHeaderSize && count >= 0 && offset >= kHeaderSize &&
         static_cast<int64_t>(offset) + static_cast<int64_t>(count) * size <= length;
}

// The bone count when the bone table lies inside the model data, else -1
// with an alert.
int CheckedBoneCount(void *model) {
  if (!model) {
    ALERT(at_error, "Bad header in SetBones!\n");
    return -1;
  }
  const StudioRecord header(model);
  const int count = header.Int(kHeaderBoneCount);
  if (!TableInside(model, count, header.Int(kHeaderBoneIndex), kBoneSize)) {
    ALERT(at_error, "Bad bone table in SetBones!\n");
    return -1;
  }
  return count;
}

}  // namespace

int GetBoneCount(void *model) { return std::max(CheckedBoneCount(model), 0); }

void SetBones(void *model, const float (*positions)[3], int count) {
  const int bones = CheckedBoneCount(model);
  if (bones <= 0 || !positions) return;
  unsigned char *table = static_cast<unsigned char *>(model) + StudioRecord(model).Int(kHeaderBoneIndex);
  for (int i = 0; i < std::min(count, bones); ++i)
    std::memcpy(table + static_cast<size_t>(i) * kBoneSize + kBoneDefaultPosition, positions[i], sizeof(float) * 3);
}

int GetBodyPartModelCount(void *model, int part) {
  if (!model) return 0;
  const StudioModel studio(model);
  const int parts = studio.BodyPartCount();
  if (part < 0 || part >= parts || !TableInside(model, parts, studio.Header().Int(kHeaderBodyPartIndex), kBodyPartSize))
    return 0;
  return std::max(studio.BodyPart(part).Int(kBodyPartModelCount), 0);
}

int CBaseAnimating::GetBoneCount() { return ::GetBoneCount(ModelHeader()); }
void CBaseAnimating::SetBones(const float (*positions)[3], int count) { ::SetBones(ModelHeader(), positions, count); }
