// Writes studio models field by field at the offsets the game code reads.
#include "studio_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vt::host {

namespace {

// Turns a StudioModelDesc into the bytes of a studio model or of a sequence group's file, and
// reads such a description from text. Building goes in two stages: the place of each table and
// animation block is worked out first, then a zeroed buffer of exactly that size is filled, so
// whatever is not written reads as zero. Both builders place animation through LayoutAnimations,
// which keeps the offsets stored in the model in step with the group files. Each write must lie
// inside the size given to the writer, and Take comes last because it moves the buffer out.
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
    // An empty table may sit at the very end of the buffer, where there is no byte to index.
    if (!bytes.empty()) std::memcpy(&m_bytes[at], bytes.data(), bytes.size());
  }
  void Short(size_t at, uint16_t value) { std::memcpy(&m_bytes[at], &value, sizeof(value)); }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

int32_t Count(size_t n) { return static_cast<int32_t>(n); }

// Fills one sequence record at `at` and its events at `events_at`, which the caller moves on from
// sequence to sequence. The animation offset at byte 124 is left to BuildStudioModel, which knows
// the layout.
void WriteSequence(Writer &w, size_t at, const StudioSequence &s, size_t events_at) {
  w.Text(at, s.label, 32);
  w.Float(at + 32, s.fps);
  // Looping is the lowest bit, added to the other flags: flags of 4 with loops set are written as
  // 5.
  w.Int(at + 36, s.flags | (s.loops ? 1 : 0));
  w.Int(at + 40, s.activity);
  w.Int(at + 44, s.weight);
  w.Int(at + 48, Count(s.events.size()));
  w.Int(at + 52, s.events.empty() ? 0 : static_cast<int32_t>(events_at));
  w.Int(at + 56, s.frames);
  w.Int(at + 68, s.motion_type);
  w.Int(at + 72, s.motion_bone);
  w.Int(at + 120, s.blends);
  w.Int(at + 156, s.group);
  w.Vec(at + 76, s.linear_movement);
  w.Vec(at + 96, s.bbmin);
  w.Vec(at + 108, s.bbmax);
  // Two blend axes side by side: types at 128 and 132, starts at 136 and 140, ends at 144 and 148.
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
    // Bytes 8 to 11 of the event record, between the event number and the text, stay zero.
    w.Text(e + 12, s.events[i].options, 64);
  }
}

// A sequence's animation block: the records of every blend and bone, then
// the channels' runs; record offsets count from each record.
std::vector<uint8_t> EncodeAnimation(const StudioSequence &s, size_t bones) {
  const size_t blends = static_cast<size_t>(std::max(1, s.blends));
  // All records come first and start as zero; a channel without runs keeps offset 0, which means
  // it has no data. With 2 blends and 3 bones the records take 72 bytes, and the one for blend 1,
  // bone 2 starts at (1 * 3 + 2) * 12 = 60.
  std::vector<uint8_t> out(blends * bones * kStudioAnimBytes, 0);
  // Looks up the address at each call, since the vector may move as runs are added.
  auto put = [&out](size_t at, const void *value, size_t size) { std::memcpy(&out[at], value, size); };
  for (size_t b = 0; b < blends && b < s.animation.size(); ++b)
    for (size_t i = 0; i < bones && i < s.animation[b].size(); ++i) {
      const size_t record = (b * bones + i) * kStudioAnimBytes;
      for (int c = 0; c < 6; ++c) {
        const StudioChannel &channel = s.animation[b][i].channels[c];
        if (channel.runs.empty()) continue;
        // With one blend and two bones the records end at byte 24, so the first runs of bone 1,
        // whose record is at 12, get offset 12. The field has 16 bits, so runs must start less
        // than 65536 bytes after their record.
        const uint16_t offset = static_cast<uint16_t>(out.size() - record);
        put(record + 2 * c, &offset, sizeof(offset));
        for (const StudioRun &run : channel.runs) {
          // The number of values and the number of frames take one byte each, which is why a run
          // holds at most 255.
          out.push_back(static_cast<uint8_t>(run.values.size()));
          out.push_back(static_cast<uint8_t>(run.total));
          for (int16_t value : run.values) {
            out.resize(out.size() + 2);
            put(out.size() - 2, &value, sizeof(value));
          }
        }
      }
    }
  // Padded to a multiple of four, 26 bytes becoming 28, so that the next block starts aligned.
  out.resize((out.size() + 3) & ~size_t{3}, 0);
  return out;
}

// Where each sequence of `group` keeps its animation in that group's data,
// starting at `start`; the data's size after them.
size_t LayoutAnimations(const StudioModelDesc &desc, int group, size_t start, std::vector<size_t> &anim_at,
                        std::vector<std::vector<uint8_t>> &blocks) {
  // Both lists are indexed by the sequence's place in the whole model, not in the group. Sequences
  // of other groups keep offset 0 and an empty block.
  anim_at.resize(desc.sequences.size(), 0);
  blocks.resize(desc.sequences.size());
  for (size_t i = 0; i < desc.sequences.size(); ++i) {
    if (desc.sequences[i].group != group) continue;
    blocks[i] = EncodeAnimation(desc.sequences[i], desc.bones.size());
    // From a start of 244, blocks of 28 and 40 bytes land at 244 and 272, and 312 is returned.
    anim_at[i] = start;
    start += blocks[i].size();
  }
  return start;
}

}  // namespace

// 600 frames become runs of 255, 255 and 90. Each run's total equals its number of values, so
// nothing is repeated; no frames give no runs.
StudioChannel ChannelOfFrames(const std::vector<int16_t> &frames) {
  StudioChannel channel;
  for (size_t at = 0; at < frames.size(); at += 255) {
    StudioRun run;
    run.values.assign(frames.begin() + static_cast<std::ptrdiff_t>(at),
                      frames.begin() + static_cast<std::ptrdiff_t>(std::min(frames.size(), at + 255)));
    run.total = static_cast<int>(run.values.size());
    channel.runs.push_back(std::move(run));
  }
  return channel;
}

std::vector<uint8_t> BuildStudioGroupFile(const StudioModelDesc &desc, int group) {
  std::vector<size_t> anim_at;
  std::vector<std::vector<uint8_t>> blocks;
  // BuildStudioModel lays out each group from this same start. Changing one without the other
  // would make the model's offsets miss the animation in this file.
  const size_t size = LayoutAnimations(desc, group, kStudioHeaderBytes, anim_at, blocks);
  Writer w(size);
  w.Int(72, static_cast<int32_t>(size));
  for (size_t i = 0; i < blocks.size(); ++i)
    if (desc.sequences[i].group == group) w.Bytes(anim_at[i], blocks[i]);
  return w.Take();
}

std::vector<uint8_t> BuildStudioModel(const StudioModelDesc &desc) {
  size_t event_count = 0;
  // The events of all sequences share one table, so its size needs the sum.
  for (const StudioSequence &s : desc.sequences) event_count += s.events.size();

  // Each table starts where the one before it ends. With one controller and two sequences,
  // sequences start at 244 + 24 = 268 and events at 268 + 2 * 176 = 620.
  const size_t controllers_at = kStudioHeaderBytes;
  const size_t sequences_at = controllers_at + desc.controllers.size() * kStudioControllerBytes;
  const size_t events_at = sequences_at + desc.sequences.size() * kStudioSequenceBytes;
  const size_t parts_at = events_at + event_count * kStudioEventBytes;
  const size_t transitions_at = parts_at + desc.body_parts.size() * kStudioBodyPartBytes;
  // The transition table is made of single bytes, so its end is rounded up to four for the records
  // after it: 1009 becomes 1012.
  const size_t bones_at = (transitions_at + desc.transitions.size() + 3) & ~size_t{3};
  const size_t attachments_at = bones_at + desc.bones.size() * kStudioBoneBytes;
  const size_t groups_at = attachments_at + desc.bone_attachments.size() * kStudioAttachmentBytes;
  // Group 0 is the model itself, so two group files make three groups, numbered 0 to 2.
  const size_t group_count = 1 + desc.group_files.size();
  std::vector<size_t> anim_at;
  std::vector<std::vector<uint8_t>> blocks;
  // Group 0's animation follows the group table and comes last, so the end of its layout is the
  // size of the whole model.
  const size_t size = LayoutAnimations(desc, 0, groups_at + group_count * kStudioGroupBytes, anim_at, blocks);
  for (size_t g = 1; g < group_count; ++g) {
    std::vector<size_t> group_at;
    std::vector<std::vector<uint8_t>> group_blocks;
    // Only the offsets are wanted here; the bytes themselves are written by BuildStudioGroupFile.
    LayoutAnimations(desc, static_cast<int>(g), kStudioHeaderBytes, group_at, group_blocks);
    for (size_t i = 0; i < desc.sequences.size(); ++i)
      if (desc.sequences[i].group == static_cast<int>(g)) anim_at[i] = group_at[i];
  }
  Writer w(size);
  w.Int(72, static_cast<int32_t>(size));
  w.Int(140, Count(desc.bones.size()));
  w.Int(144, static_cast<int32_t>(bones_at));
  w.Int(172, Count(group_count));
  w.Int(176, static_cast<int32_t>(groups_at));
  w.Int(212, Count(desc.bone_attachments.size()));
  w.Int(216, static_cast<int32_t>(attachments_at));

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
    w.Int(at, desc.controllers[i].bone);
  }
  // Moves past each sequence's events in turn: after a sequence with two events, the next one's
  // start 152 bytes further on.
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
  for (size_t i = 0; i < desc.bones.size(); ++i) {
    const StudioBone &bone = desc.bones[i];
    const size_t at = bones_at + i * kStudioBoneBytes;
    w.Text(at, bone.name, 32);
    w.Int(at + 32, bone.parent);
    // Six axes, position then rotation: controllers from byte 40, default values from 64 and
    // scales from 88, which ends the record at 112.
    for (int j = 0; j < 6; ++j) {
      w.Int(at + 40 + 4 * j, bone.controllers[j]);
      w.Float(at + 64 + 4 * j, bone.value[j]);
      w.Float(at + 88 + 4 * j, bone.scale[j]);
    }
  }
  for (size_t i = 0; i < desc.bone_attachments.size(); ++i) {
    const size_t at = attachments_at + i * kStudioAttachmentBytes;
    w.Int(at + 36, desc.bone_attachments[i].bone);
    w.Vec(at + 40, desc.bone_attachments[i].offset);
  }
  // Starts at 1, so the row of group 0 stays zero; group g takes its name from group_files[g - 1].
  for (size_t g = 1; g < group_count; ++g) w.Text(groups_at + g * kStudioGroupBytes + 32, desc.group_files[g - 1], 64);
  for (size_t i = 0; i < blocks.size(); ++i) {
    // For group 0 the offset counts from the start of this model, for other groups from the start
    // of their own file, so only group 0's blocks are written here.
    w.Int(sequences_at + i * kStudioSequenceBytes + 124, static_cast<int32_t>(anim_at[i]));
    if (desc.sequences[i].group == 0) w.Bytes(anim_at[i], blocks[i]);
  }
  return w.Take();
}

namespace {

constexpr int kMostBodies = 1 << 16;

bool TextFloat(const std::string &word, float *out) {
  char *end = nullptr;
  *out = std::strtof(word.c_str(), &end);
  // The whole word must be a number: "1.5x" is refused, and so are "inf", "nan" and values too
  // large for a float. The output is written even when the answer is false.
  return end != word.c_str() && *end == '\0' && std::isfinite(*out);
}

// A whole number from `least` to a bound no model comes near.
bool TextInt(const std::string &word, int least, int *out) {
  constexpr long kMost = 1 << 20;
  char *end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 10);
  // A number too large for long comes back from strtol as the largest long, which is over the
  // bound and so refused.
  if (end == word.c_str() || *end != '\0' || n < least || n > kMost) return false;
  *out = static_cast<int>(n);
  return true;
}

bool TextVector(const std::vector<std::string> &w, Vector *out) {
  return w.size() == 4 && TextFloat(w[1], &out->x) && TextFloat(w[2], &out->y) && TextFloat(w[3], &out->z);
}

// "sequence <label> <activity> <frames>" and its optional words.
bool TextSequence(const std::vector<std::string> &w, StudioSequence *out) {
  if (w.size() < 4 || !TextInt(w[2], 0, &out->activity) || !TextInt(w[3], 1, &out->frames)) return false;
  out->label = w[1];
  // The struct's own default weight is 0; a sequence from text gets 1.
  out->weight = 1;
  float speed = 0;
  for (size_t i = 4; i < w.size(); ++i) {
    if (w[i] == "loop") {
      out->loops = true;
    } else if (w[i] == "fps" && i + 1 < w.size() && TextFloat(w[i + 1], &out->fps) && out->fps > 0) {
      ++i;
    } else if (w[i] == "speed" && i + 1 < w.size() && TextFloat(w[i + 1], &speed)) {
      ++i;
    } else if (w[i] == "event" && i + 2 < w.size()) {
      StudioEvent event;
      if (!TextInt(w[i + 1], 0, &event.frame) || !TextInt(w[i + 2], 0, &event.event)) return false;
      out->events.push_back(event);
      i += 2;
    } else {
      // Also reached by a known word whose value is absent or unreadable, and by an fps of zero or
      // less, which keeps the division below from dividing by zero.
      return false;
    }
  }
  // Worked out after all words are read, so speed and fps may come in either order. N frames span
  // N - 1 steps: speed 100 with 31 frames at 10 fps moves 100 * 30 / 10 = 300, and a single frame
  // moves 0.
  out->linear_movement = Vector(speed * static_cast<float>(out->frames - 1) / out->fps, 0, 0);
  return true;
}

}  // namespace

// Adds to what the description already holds and stops at the first line it cannot read. After
// false, the description keeps the items read so far and may include the failed one, so it should
// not be built from.
bool ParseStudioModelText(const std::string &text, StudioModelDesc *desc, std::string *error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t comment = line.find("//");
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    // Stays false for an unknown first word or a wrong number of words, so both end in the same
    // error.
    bool read = false;
    if (w[0] == "eyes") {
      read = TextVector(w, &desc->eye_position);
    } else if (w[0] == "bodygroup" && w.size() == 2) {
      StudioBodyPart part;
      part.base = 1;
      // The base is the product of the model counts of the parts before: after parts of 2 and 3 it
      // is 6, and the new part may have at most 65536 / 6 = 10922 models.
      for (const StudioBodyPart &before : desc->body_parts) part.base *= before.models;
      // Every body's number (the product of the parts' counts) stays an int.
      read = TextInt(w[1], 1, &part.models) && part.models <= kMostBodies / part.base;
      desc->body_parts.push_back(part);
    } else if (w[0] == "attachment") {
      Vector at;
      read = TextVector(w, &at);
      // These are the points the host answers itself; BuildStudioModel writes bone_attachments,
      // not these.
      desc->attachments.push_back(at);
    } else if (w[0] == "sequence") {
      StudioSequence sequence;
      read = TextSequence(w, &sequence);
      desc->sequences.push_back(sequence);
    }
    if (!read) {
      *error = "line " + std::to_string(number) + ": cannot read \"" + w[0] + "\" with these words";
      return false;
    }
  }
  return true;
}

}  // namespace vt::host
