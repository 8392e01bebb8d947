#pragma once
// Small studio models for tests, written in the byte layout the game code
// reads: a header, then bone controllers, sequences, events, body parts and
// the transition table. Values are written in the machine's own order, as the
// engine's model loader leaves a model in memory. A test declares only what
// it needs; everything else reads as zero.

#include <cstdint>
#include <string>
#include <vector>

#include "vector.h"

namespace vt::host {

struct StudioEvent {
  int frame = 0;
  int event = 0;
  std::string options;  // at most 64 bytes are kept; exactly 64 leaves the text unterminated
};

// One run of a channel's animation data: `total` frames, the first
// `values.size()` with values of their own, the rest repeating the last.
struct StudioRun {
  int total = 0;
  std::vector<int16_t> values;
};

// One animated value of a bone (a position or rotation axis); no runs keep
// the bone's default value.
struct StudioChannel {
  std::vector<StudioRun> runs;
};
// A channel with one value per frame (runs of at most 255 frames).
StudioChannel ChannelOfFrames(const std::vector<int16_t> &frames);

// X, Y, Z position then X, Y, Z rotation.
struct StudioBoneAnim {
  StudioChannel channels[6];
};

struct StudioSequence {
  std::string label;  // at most 32 bytes are kept
  float fps = 10;
  int frames = 1;
  bool loops = false;
  int flags = 0;  // further flag bits, besides looping
  int activity = 0;
  int weight = 0;
  Vector linear_movement{0, 0, 0};
  Vector bbmin{0, 0, 0};
  Vector bbmax{0, 0, 0};
  int blend_type[2] = {0, 0};
  float blend_start[2] = {0, 0};
  float blend_end[2] = {0, 0};
  int entry_node = 0;
  int exit_node = 0;
  int node_flags = 0;
  std::vector<StudioEvent> events;
  int motion_type = 0;
  int motion_bone = 0;
  int group = 0;  // sequence group: 0 the model's own data, else a group file
  // Animation: per blend (1, 2 or 4), one record per bone of the model;
  // missing records keep every bone at its defaults.
  int blends = 1;
  std::vector<std::vector<StudioBoneAnim>> animation;
};

struct StudioBone {
  std::string name;  // at most 32 bytes are kept
  int parent = -1;
  int controllers[6] = {-1, -1, -1, -1, -1, -1};
  float value[6] = {0, 0, 0, 0, 0, 0};
  float scale[6] = {1, 1, 1, 1, 1, 1};
};

struct StudioAttachment {
  int bone = 0;
  Vector offset{0, 0, 0};
};

struct StudioBoneController {
  int type = 0;  // 0x38: rotation
  float start = 0;
  float end = 0;
  int index = 0;  // the controller number (0..3) that selects it; 4 the mouth
  int bone = 0;
};

struct StudioBodyPart {
  int models = 1;
  int base = 1;
};

struct StudioModelDesc {
  std::string name;  // at most 64 bytes are kept
  Vector eye_position{0, 0, 0};
  std::vector<StudioBoneController> controllers;
  std::vector<StudioSequence> sequences;
  std::vector<StudioBodyPart> body_parts;
  int transition_nodes = 0;
  std::vector<uint8_t> transitions;  // nodes x nodes, row = from node - 1, column = to node - 1
  // Points the host answers for attachment_position, relative to the entity's
  // origin; they are not part of the bytes the game reads.
  std::vector<Vector> attachments;
  // What the client's renderer reads besides: bones, attachment records and
  // the sequence groups' file names (group 0, the model itself, has none).
  std::vector<StudioBone> bones;
  std::vector<StudioAttachment> bone_attachments;
  std::vector<std::string> group_files;
};

// Byte sizes of the records, as the game code reads them.
enum {
  kStudioHeaderBytes = 244,
  kStudioControllerBytes = 24,
  kStudioSequenceBytes = 176,
  kStudioEventBytes = 76,
  kStudioBodyPartBytes = 76,
  kStudioBoneBytes = 112,
  kStudioAttachmentBytes = 88,
  kStudioGroupBytes = 104,
  kStudioAnimBytes = 12,
};

// The model data; it declares its length at byte 72.
std::vector<uint8_t> BuildStudioModel(const StudioModelDesc &desc);

// A model described in the host's text form, one item a line ("//" starts a
// comment), as a game folder keeps the models its creatures need:
//   eyes <x y z>                   the eye position
//   bodygroup <models>             a body part with that many models (in order)
//   attachment <x y z>             a point attachment_position answers
//   sequence <label> <activity> <frames> [loop] [fps <n>] [speed <units a second>]
//            [event <frame> <event>]...
// A sequence's speed is its ground speed along +x at its frame rate (10 unless
// said). False with *error naming the line on anything else.
bool ParseStudioModelText(const std::string &text, StudioModelDesc *desc, std::string *error);
// The file of sequence group `group` (1..): a header declaring its length at
// byte 72, then the animation of the group's sequences.
std::vector<uint8_t> BuildStudioGroupFile(const StudioModelDesc &desc, int group);

}  // namespace vt::host
