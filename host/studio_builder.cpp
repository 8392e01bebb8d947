// Writes studio models field by field at the offsets the game code reads.
#include "studio_builder.h"

#include <algorithm>
#include <cstring>

namespace vt::host {

namespace {

class Writer {
 public:
  explicit Writer(size_t bytes) : m_bytes(bytes, 0) {}
  void Int(size_t at, int32_t value) { std::memcpy(&m_bytes[at], &value, sizeof(value)); }
  void Float(size_t at, float value) { std::memcpy(&m_bytes[at], &value, sizeof(value)); }
  void Vec(size_t at, const Vector &v) {
    Float(at, v.x);
    Float(at + 4, v.y);
    Float(at + 8, v.z);
  }
  // Copies at most `field` bytes; the rest of the field stays zero.
  void Text(size_t at, const std::string &text, size_t field) {
    std::memcpy(&m_bytes[at], text.data(), std::min(text.size(), field));
  }
  void Bytes(size_t at, const std::vector<uint8_t> &bytes) {
    if (!bytes.empty()) std::memcpy(&m_bytes[at], bytes.data(), bytes.size());
  }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

int32_t Count(size_t n) { return static_cast<int32_t>(n); }

void WriteSequence(Writer &w, size_t at, const StudioSequence &s, size_t events_at) {
  w.Text(at, s.label, 32);
  w.Float(at + 32, s.fps);
  w.Int(at + 36, s.flags | (s.loops ? 1 : 0));
  w.Int(at + 40, s.activity);
  w.Int(at + 44, s.weight);
  w.Int(at + 48, Count(s.events.size()));
  w.Int(at + 52, s.events.empty() ? 0 : static_cast<int32_t>(events_at));
  w.Int(at + 56, s.frames);
  w.Vec(at + 76, s.linear_movement);
  w.Vec(at + 96, s.bbmin);
  w.Vec(at + 108, s.bbmax);
  for (int i = 0; i < 2; ++i) {
    w.Int(at + 128 + 4 * i, s.blend_type[i]);
    w.Float(at + 136 + 4 * i, s.blend_start[i]);
    w.Float(at + 144 + 4 * i, s.blend_end[i]);
  }
  w.Int(at + 160, s.entry_node);
  w.Int(at + 164, s.exit_node);
  w.Int(at + 168, s.node_flags);
  for (size_t i = 0; i < s.events.size(); ++i) {
    const size_t e = events_at + i * kStudioEventBytes;
    w.Int(e, s.events[i].frame);
    w.Int(e + 4, s.events[i].event);
    w.Text(e + 12, s.events[i].options, 64);
  }
}

}  // namespace

std::vector<uint8_t> BuildStudioModel(const StudioModelDesc &desc) {
  size_t event_count = 0;
  for (const StudioSequence &s : desc.sequences) event_count += s.events.size();

  const size_t controllers_at = kStudioHeaderBytes;
  const size_t sequences_at = controllers_at + desc.controllers.size() * kStudioControllerBytes;
  const size_t events_at = sequences_at + desc.sequences.size() * kStudioSequenceBytes;
  const size_t parts_at = events_at + event_count * kStudioEventBytes;
  const size_t transitions_at = parts_at + desc.body_parts.size() * kStudioBodyPartBytes;
  Writer w(transitions_at + desc.transitions.size());

  w.Text(8, desc.name, 64);
  w.Vec(76, desc.eye_position);
  w.Int(148, Count(desc.controllers.size()));
  w.Int(152, static_cast<int32_t>(controllers_at));
  w.Int(164, Count(desc.sequences.size()));
  w.Int(168, static_cast<int32_t>(sequences_at));
  w.Int(204, Count(desc.body_parts.size()));
  w.Int(208, static_cast<int32_t>(parts_at));
  w.Int(236, desc.transition_nodes);
  w.Int(240, static_cast<int32_t>(transitions_at));

  for (size_t i = 0; i < desc.controllers.size(); ++i) {
    const size_t at = controllers_at + i * kStudioControllerBytes;
    w.Int(at + 4, desc.controllers[i].type);
    w.Float(at + 8, desc.controllers[i].start);
    w.Float(at + 12, desc.controllers[i].end);
    w.Int(at + 20, desc.controllers[i].index);
  }
  size_t next_event = events_at;
  for (size_t i = 0; i < desc.sequences.size(); ++i) {
    WriteSequence(w, sequences_at + i * kStudioSequenceBytes, desc.sequences[i], next_event);
    next_event += desc.sequences[i].events.size() * kStudioEventBytes;
  }
  for (size_t i = 0; i < desc.body_parts.size(); ++i) {
    const size_t at = parts_at + i * kStudioBodyPartBytes;
    w.Int(at + 64, desc.body_parts[i].models);
    w.Int(at + 68, desc.body_parts[i].base);
  }
  w.Bytes(transitions_at, desc.transitions);
  return w.Take();
}

}  // namespace vt::host
