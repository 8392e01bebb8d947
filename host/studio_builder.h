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
};

struct StudioBoneController {
  int type = 0;  // 0x38: rotation
  float start = 0;
  float end = 0;
  int index = 0;  // the controller number (0..3) that selects it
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
};

// Byte sizes of the records, as the game code reads them.
enum {
  kStudioHeaderBytes = 244,
  kStudioControllerBytes = 24,
  kStudioSequenceBytes = 176,
  kStudioEventBytes = 76,
  kStudioBodyPartBytes = 76,
};

std::vector<uint8_t> BuildStudioModel(const StudioModelDesc &desc);

}  // namespace vt::host
