#pragma once
// The studio model data as the engine lays them out: the offsets of the
// fields the game reads, and readers that copy each field out (the data carry
// no alignment promise of their own).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vector.h"

namespace studio_data {

// Offsets into the studio model data.
enum {
  kHeaderName = 8, kHeaderNameBytes = 64,
  kHeaderEyePosition = 76,
  kHeaderBoneControllerCount = 148, kHeaderBoneControllerIndex = 152,
  kHeaderSequenceCount = 164, kHeaderSequenceIndex = 168,
  kHeaderBodyPartCount = 204, kHeaderBodyPartIndex = 208,
  kHeaderTransitionCount = 236, kHeaderTransitionIndex = 240,

  kControllerSize = 24, kControllerType = 4, kControllerStart = 8, kControllerEnd = 12, kControllerIndex = 20,

  kSequenceSize = 176, kSequenceLabelBytes = 32,
  kSequenceFps = 32, kSequenceFlags = 36, kSequenceActivity = 40, kSequenceWeight = 44,
  kSequenceEventCount = 48, kSequenceEventIndex = 52, kSequenceFrameCount = 56,
  kSequenceLinearMovement = 76, kSequenceBBMin = 96, kSequenceBBMax = 108,
  kSequenceBlendType = 128, kSequenceBlendStart = 136, kSequenceBlendEnd = 144,
  kSequenceEntryNode = 160, kSequenceExitNode = 164, kSequenceNodeFlags = 168,

  kEventSize = 76, kEventFrame = 0, kEventNumber = 4, kEventOptions = 12,

  kBodyPartSize = 76, kBodyPartModelCount = 64, kBodyPartBase = 68,

  kHeaderLength = 72, kHeaderBoneCount = 140, kHeaderBoneIndex = 144, kHeaderSize = 244,
  kBoneSize = 112, kBoneDefaultPosition = 64,
};

// Fields are copied out rather than read through casts: the data carry no
// alignment promise of their own.
class StudioRecord {
 public:
  explicit StudioRecord(const void *at) : m_at(static_cast<const unsigned char *>(at)) {}
  int Int(int offset) const {
    int32_t value;
    std::memcpy(&value, m_at + offset, sizeof(value));
    return value;
  }
  float Float(int offset) const {
    float value;
    std::memcpy(&value, m_at + offset, sizeof(value));
    return value;
  }
  Vector Vec(int offset) const { return Vector(Float(offset), Float(offset + 4), Float(offset + 8)); }
  const char *Bytes(int offset) const { return reinterpret_cast<const char *>(m_at + offset); }
  // A text field of `size` bytes, ended within its field even when the data
  // leave it unterminated.
  template <size_t N>
  void Text(int offset, char (&out)[N]) const {
    static_assert(N > 0);
    const size_t size = N - 1;
    const char *text = Bytes(offset);
    size_t length = 0;
    while (length < size && text[length]) ++length;
    std::memcpy(out, text, length);
    out[length] = '\0';
  }
  StudioRecord At(int offset) const { return StudioRecord(m_at + offset); }

 private:
  const unsigned char *m_at;
};

class StudioModel {
 public:
  explicit StudioModel(const void *header) : m_header(header) {}

  int SequenceCount() const { return std::max(m_header.Int(kHeaderSequenceCount), 0); }
  bool HasSequence(int sequence) const { return sequence >= 0 && sequence < SequenceCount(); }
  StudioRecord Sequence(int sequence) const {
    return m_header.At(m_header.Int(kHeaderSequenceIndex) + sequence * kSequenceSize);
  }
  int ControllerCount() const { return m_header.Int(kHeaderBoneControllerCount); }
  StudioRecord Controller(int i) const {
    return m_header.At(m_header.Int(kHeaderBoneControllerIndex) + i * kControllerSize);
  }
  int BodyPartCount() const { return m_header.Int(kHeaderBodyPartCount); }
  StudioRecord BodyPart(int i) const { return m_header.At(m_header.Int(kHeaderBodyPartIndex) + i * kBodyPartSize); }
  int TransitionCount() const { return m_header.Int(kHeaderTransitionCount); }
  int Transition(int from, int to) const {
    const unsigned char *table =
        reinterpret_cast<const unsigned char *>(m_header.Bytes(m_header.Int(kHeaderTransitionIndex)));
    return table[static_cast<size_t>(from) * static_cast<size_t>(TransitionCount()) + static_cast<size_t>(to)];
  }
  const StudioRecord &Header() const { return m_header; }

 private:
  StudioRecord m_header;
};

}  // namespace studio_data
