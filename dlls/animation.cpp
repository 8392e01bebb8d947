// The model-level animation functions: they read the studio model data of
// the engine directly, field by field at the offsets of its layout.
#include "animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "studio_data.h"
#include "util.h"

// The stringizing operator takes the name from the enumerator itself, so number and text cannot
// drift apart.
#define ACTIVITY_ROW(a) {a, #a}
// The extra row is a terminator with a null name, so a reader can stop there without knowing the
// count.
const activity_map_t activity_map[ACTIVITY_COUNT + 1] = {
    ACTIVITY_ROW(ACT_IDLE),
    ACTIVITY_ROW(ACT_GUARD),
    ACTIVITY_ROW(ACT_WALK),
    ACTIVITY_ROW(ACT_RUN),
    ACTIVITY_ROW(ACT_FLY),
    ACTIVITY_ROW(ACT_SWIM),
    ACTIVITY_ROW(ACT_HOP),
    ACTIVITY_ROW(ACT_LEAP),
    ACTIVITY_ROW(ACT_FALL),
    ACTIVITY_ROW(ACT_LAND),
    ACTIVITY_ROW(ACT_STRAFE_LEFT),
    ACTIVITY_ROW(ACT_STRAFE_RIGHT),
    ACTIVITY_ROW(ACT_ROLL_LEFT),
    ACTIVITY_ROW(ACT_ROLL_RIGHT),
    ACTIVITY_ROW(ACT_TURN_LEFT),
    ACTIVITY_ROW(ACT_TURN_RIGHT),
    ACTIVITY_ROW(ACT_CROUCH),
    ACTIVITY_ROW(ACT_CROUCHIDLE),
    ACTIVITY_ROW(ACT_STAND),
    ACTIVITY_ROW(ACT_USE),
    ACTIVITY_ROW(ACT_SIGNAL1),
    ACTIVITY_ROW(ACT_SIGNAL2),
    ACTIVITY_ROW(ACT_SIGNAL3),
    ACTIVITY_ROW(ACT_TWITCH),
    ACTIVITY_ROW(ACT_COWER),
    ACTIVITY_ROW(ACT_SMALL_FLINCH),
    ACTIVITY_ROW(ACT_BIG_FLINCH),
    ACTIVITY_ROW(ACT_RANGE_ATTACK1),
    ACTIVITY_ROW(ACT_RANGE_ATTACK2),
    ACTIVITY_ROW(ACT_MELEE_ATTACK1),
    ACTIVITY_ROW(ACT_MELEE_ATTACK2),
    ACTIVITY_ROW(ACT_RELOAD),
    ACTIVITY_ROW(ACT_ARM),
    ACTIVITY_ROW(ACT_DISARM),
    ACTIVITY_ROW(ACT_EAT),
    ACTIVITY_ROW(ACT_DIESIMPLE),
    ACTIVITY_ROW(ACT_DIEBACKWARD),
    ACTIVITY_ROW(ACT_DIEFORWARD),
    ACTIVITY_ROW(ACT_DIEVIOLENT),
    ACTIVITY_ROW(ACT_BARNACLE_HIT),
    ACTIVITY_ROW(ACT_BARNACLE_PULL),
    ACTIVITY_ROW(ACT_BARNACLE_CHOMP),
    ACTIVITY_ROW(ACT_BARNACLE_CHEW),
    ACTIVITY_ROW(ACT_SLEEP),
    ACTIVITY_ROW(ACT_INSPECT_FLOOR),
    ACTIVITY_ROW(ACT_INSPECT_WALL),
    ACTIVITY_ROW(ACT_IDLE_ANGRY),
    ACTIVITY_ROW(ACT_WALK_HURT),
    ACTIVITY_ROW(ACT_RUN_HURT),
    ACTIVITY_ROW(ACT_HOVER),
    ACTIVITY_ROW(ACT_GLIDE),
    ACTIVITY_ROW(ACT_FLY_LEFT),
    ACTIVITY_ROW(ACT_FLY_RIGHT),
    ACTIVITY_ROW(ACT_DETECT_SCENT),
    ACTIVITY_ROW(ACT_SNIFF),
    ACTIVITY_ROW(ACT_BITE),
    ACTIVITY_ROW(ACT_THREAT_DISPLAY),
    ACTIVITY_ROW(ACT_FEAR_DISPLAY),
    ACTIVITY_ROW(ACT_EXCITED),
    ACTIVITY_ROW(ACT_SPECIAL_ATTACK1),
    ACTIVITY_ROW(ACT_SPECIAL_ATTACK2),
    ACTIVITY_ROW(ACT_COMBAT_IDLE),
    ACTIVITY_ROW(ACT_WALK_SCARED),
    ACTIVITY_ROW(ACT_RUN_SCARED),
    ACTIVITY_ROW(ACT_VICTORY_DANCE),
    ACTIVITY_ROW(ACT_DIE_HEADSHOT),
    ACTIVITY_ROW(ACT_DIE_CHESTSHOT),
    ACTIVITY_ROW(ACT_DIE_GUTSHOT),
    ACTIVITY_ROW(ACT_DIE_BACKSHOT),
    ACTIVITY_ROW(ACT_FLINCH_HEAD),
    ACTIVITY_ROW(ACT_FLINCH_CHEST),
    ACTIVITY_ROW(ACT_FLINCH_STOMACH),
    ACTIVITY_ROW(ACT_FLINCH_LEFTARM),
    ACTIVITY_ROW(ACT_FLINCH_RIGHTARM),
    ACTIVITY_ROW(ACT_FLINCH_LEFTLEG),
    ACTIVITY_ROW(ACT_FLINCH_RIGHTLEG),
    {0, nullptr},
};

namespace {

using namespace studio_data;

// These bound the indices into pev->controller and pev->blending before SetController and
// SetBlending write there.
enum { kControllerSlots = 4, kBlendSlots = 2 };

// Frames of a sequence as the frame clock uses them: anything below two is a
// single frame.
int FrameCount(const StudioRecord &sequence) { return sequence.Int(kSequenceFrameCount); }

bool IsRotation(int type) { return (type & STUDIO_TYPES_ROTATION) != 0; }

// Brings a rotation to within half a turn of the middle of its range.
float NearMiddle(float value, float start, float end) {
  // For a range of -60 to 60 the middle is 0, so 350 becomes -10. Just one turn is added or
  // removed, so a value several turns away stays outside and is clamped later by StoreSetting.
  const float middle = (start + end) * 0.5f;
  if (value > middle + 180) value -= 360;
  if (value < middle - 180) value += 360;
  return value;
}

// Maps a value of [start, end] onto 0..255 and answers the value that the
// setting stands for. An empty range has only its start.
float StoreSetting(uint8_t *slot, float value, float start, float end) {
  // The range may be negative when start lies above end; the division below still gives 0 at start
  // and 255 at end.
  const float range = end - start;
  int setting = 0;
  if (range != 0) {
    const float scaled = 255 * (value - start) / range;
    // Compared in floats first: a wild value must not overflow the int.
    setting = scaled >= 255 ? 255 : (scaled > 0 ? static_cast<int>(scaled) : 0);
  }
  *slot = static_cast<uint8_t>(setting);
  // The answer can differ slightly from the request, because the setting is cut to a whole step: 0
  // in a range of -60 to 60 is stored as 127 and comes back as about -0.24.
  return setting / 255.0f * range + start;
}

// The end is excluded so that an event on the border of two adjoining windows fires in the second
// one only.
bool FrameInWindow(int frame, float start, float end) { return frame >= start && frame < end; }

}  // namespace

int ExtractBbox(void *model, int sequence, float *mins, float *maxs) {
  if (!model) return 0;
  const StudioModel studio(model);
  // On failure mins and maxs are left unwritten, so callers must test the result before using
  // them.
  if (!studio.HasSequence(sequence)) return 0;
  const StudioRecord seq = studio.Sequence(sequence);
  for (int i = 0; i < 3; ++i) {
    mins[i] = seq.Float(kSequenceBBMin + 4 * i);
    maxs[i] = seq.Float(kSequenceBBMax + 4 * i);
  }
  return 1;
}

// Picks at random among the sequences of an activity, in proportion to weight, in a single pass.
// Each candidate replaces the earlier choice with a chance of its weight over the total so far:
// with weights 1 and 3 the second wins three times in four. No match gives -1, but a missing model
// gives 0, which is also a valid sequence number.
int LookupActivity(void *model, entvars_t *pev, int activity) {
  if (!model) return 0;
  const StudioModel studio(model);
  int64_t total = 0;  // wide: weights come from the model
  int chosen = -1;
  for (int i = 0; i < studio.SequenceCount(); ++i) {
    const StudioRecord seq = studio.Sequence(i);
    if (seq.Int(kSequenceActivity) != activity) continue;
    const int weight = seq.Int(kSequenceWeight);
    total += weight;
    // While the weights add up to zero there is nothing to draw from, so the latest match is kept.
    // The first positive weight after that replaces it for certain, since the draw is then always
    // below that weight.
    if (total == 0) {
      chosen = i;
      continue;
    }
    // The sum is 64 bits wide but the random call takes an int, so the upper bound is capped.
    const int32_t high = static_cast<int32_t>(std::min<int64_t>(total - 1, INT32_MAX));
    if (RANDOM_LONG(0, high) < weight) chosen = i;
  }
  return chosen;
}

int LookupActivityHeaviest(void *model, entvars_t *pev, int activity) {
  if (!model) return 0;
  const StudioModel studio(model);
  // Starting at zero with a strict comparison means a sequence of weight 0 is never chosen, and
  // the first of equal weights wins.
  int heaviest = 0;
  int chosen = -1;
  for (int i = 0; i < studio.SequenceCount(); ++i) {
    const StudioRecord seq = studio.Sequence(i);
    if (seq.Int(kSequenceActivity) != activity) continue;
    if (seq.Int(kSequenceWeight) > heaviest) {
      heaviest = seq.Int(kSequenceWeight);
      chosen = i;
    }
  }
  return chosen;
}

int LookupSequence(void *model, const char *label) {
  if (!model) return 0;
  if (!label) return -1;
  const StudioModel studio(model);
  for (int i = 0; i < studio.SequenceCount(); ++i) {
    // The extra byte leaves room for a terminator when the label fills its whole field. The
    // comparison ignores case, and the first match wins.
    char name[kSequenceLabelBytes + 1];
    studio.Sequence(i).Text(0, name);
    if (strcasecmp(name, label) == 0) return i;
  }
  return -1;
}

void GetEyePosition(void *model, float *out) {
  if (!model) {
    ALERT(at_console, "GetEyePosition() Can't get pstudiohdr ptr!\n");
    return;
  }
  const Vector eye = StudioRecord(model).Vec(kHeaderEyePosition);
  out[0] = eye.x;
  out[1] = eye.y;
  out[2] = eye.z;
}

// SequencePrecache treats the options text as a sound name for these two event numbers alone.
int IsSoundEvent(int eventNumber) { return eventNumber == 1004 || eventNumber == 1008; }

void SequencePrecache(void *model, const char *sequenceName) {
  const int index = LookupSequence(model, sequenceName);
  // The model has to be tested as well as the index, because LookupSequence answers 0, not -1,
  // when there is no model.
  if (!model || index < 0) return;
  const StudioModel studio(model);
  const StudioRecord seq = studio.Sequence(index);
  // The event index is a byte offset from the start of the model header, not from the sequence
  // record.
  const StudioRecord events = studio.Header().At(seq.Int(kSequenceEventIndex));
  for (int i = 0; i < seq.Int(kSequenceEventCount); ++i) {
    const StudioRecord event = events.At(i * kEventSize);
    const int number = event.Int(kEventNumber);
    if (number >= EVENT_CLIENT || !IsSoundEvent(number)) continue;
    char sound[STUDIO_EVENT_OPTIONS + 1];
    event.Text(kEventOptions, sound);
    if (!sound[0]) {
      char modelName[kHeaderNameBytes + 1];
      studio.Header().Text(kHeaderName, modelName);
      ALERT(at_error, "Bad sound event %d in sequence %s :: %s (sound is \"%s\")\n", number, modelName,
            sequenceName, sound);
    }
    // The engine keeps the pointer it is given, so the name is copied out of this local buffer
    // into the string pool first.
    g_engfuncs.precache_sound(STRING(ALLOC_STRING(sound)));
  }
}

void GetSequenceInfo(void *model, entvars_t *pev, float *frameRate, float *groundSpeed) {
  // Without a model the outputs keep their old values, whereas a sequence outside the model sets
  // both to zero and so stops the frame clock.
  if (!model) return;
  const StudioModel studio(model);
  if (!studio.HasSequence(pev->sequence)) {
    *frameRate = 0;
    *groundSpeed = 0;
    return;
  }
  const StudioRecord seq = studio.Sequence(pev->sequence);
  const int frames = FrameCount(seq);
  if (frames > 1) {
    // A sequence of N frames has N - 1 steps between them. With 31 frames at 15 fps the frame rate
    // is 256 * 15 / 30 = 128 units a second, and a linear movement of 60 units gives a ground
    // speed of 30. A single frame would divide by zero, so it takes the fixed values below: one
    // pass a second, no movement.
    const float span = static_cast<float>(frames - 1);
    const float fps = seq.Float(kSequenceFps);
    *frameRate = 256 * fps / span;
    *groundSpeed = seq.Vec(kSequenceLinearMovement).Length() * fps / span;
  } else {
    *frameRate = 256;
    *groundSpeed = 0;
  }
}

int GetSequenceFlags(void *model, entvars_t *pev) {
  if (!model) return 0;
  const StudioModel studio(model);
  if (!studio.HasSequence(pev->sequence)) return 0;
  return studio.Sequence(pev->sequence).Int(kSequenceFlags);
}

// Finds the next server event at or after index whose frame lies in the window, fills in event,
// and answers the index to continue from, or 0 when none is left. The caller must pass the same
// start and end on each call, as they arrive on the 0 to 256 scale and are converted afresh.
int GetAnimationEvent(void *model, entvars_t *pev, MonsterEvent_t *event, float start, float end, int index) {
  if (!model || !event || index < 0) return 0;
  const StudioModel studio(model);
  if (!studio.HasSequence(pev->sequence)) return 0;
  const StudioRecord seq = studio.Sequence(pev->sequence);
  const int count = seq.Int(kSequenceEventCount);
  if (seq.Int(kSequenceEventIndex) == 0 || count <= 0 || index >= count) return 0;

  const int frames = FrameCount(seq);
  if (frames > 1) {
    // Converts the window to real frames. With 31 frames the scale is 30 / 256, so 93.6 to 112.8
    // becomes about 10.97 to 13.2 and events on frames 11, 12 and 13 match.
    const float scale = static_cast<float>(frames - 1) / 256.0f;
    start *= scale;
    end *= scale;
  } else {
    // A single frame has no progress to measure, so an event on frame 0 matches whatever window
    // the caller gave.
    start = 0;
    end = 1;
  }
  // A loop's window can run past the last frame and into the next pass. With 31 frames and an end
  // of 32, wrapped_end is 2, so events on frames 0 and 1 are found now; the next window opens
  // after them.
  const bool wraps = (seq.Int(kSequenceFlags) & STUDIO_LOOPING) && end >= static_cast<float>(frames - 1);
  const float wrapped_end = end - static_cast<float>(frames) + 1;

  const StudioRecord events = studio.Header().At(seq.Int(kSequenceEventIndex));
  for (; index < count; ++index) {
    const StudioRecord candidate = events.At(index * kEventSize);
    // Numbers from EVENT_CLIENT up belong to the client and are not handed to the entity's
    // HandleAnimEvent.
    if (candidate.Int(kEventNumber) >= EVENT_CLIENT) continue;
    const int frame = candidate.Int(kEventFrame);
    if (!FrameInWindow(frame, start, end) && !(wraps && frame < wrapped_end)) continue;
    event->event = candidate.Int(kEventNumber);
    event->options = candidate.Bytes(kEventOptions);
    // A text that fills its whole field is unterminated: hand out a bounded
    // copy instead, valid until the next such event.
    if (std::memchr(event->options, '\0', STUDIO_EVENT_OPTIONS) == nullptr) {
      static char bounded[STUDIO_EVENT_OPTIONS + 1];
      candidate.Text(kEventOptions, bounded);
      event->options = bounded;
    }
    // Adding one serves two ends: the search resumes after this event, and a match at index 0
    // stays distinct from the 0 that means none.
    return index + 1;
  }
  return 0;
}

// Sets one of the entity's controllers and answers the value actually stored. If the model has no
// such controller the request comes back unchanged, so the result alone does not show whether
// anything was written.
float SetController(void *model, entvars_t *pev, int controller, float value) {
  if (!model || controller < 0 || controller >= kControllerSlots) return value;
  const StudioModel studio(model);
  int found = -1;
  for (int i = 0; i < studio.ControllerCount(); ++i) {
    // The slot number is matched against each record's own index, not its position in the list,
    // and only the first match supplies the range.
    if (studio.Controller(i).Int(kControllerIndex) == controller) {
      found = i;
      break;
    }
  }
  if (found < 0) return value;

  const StudioRecord bone = studio.Controller(found);
  const float start = bone.Float(kControllerStart);
  const float end = bone.Float(kControllerEnd);
  if (IsRotation(bone.Int(kControllerType))) {
    // A rotation range stored from high to low turns the other way, so the sign is flipped before
    // fitting the value.
    if (start > end) value = -value;
    // Ranges of up to 359 degrees bring the value near their middle. Wider ones wrap whole turns
    // into 0 to 360 instead: 750 becomes 30, and -90 becomes 270.
    if (start + 359.0f >= end) {
      value = NearMiddle(value, start, end);
    } else if (value > 360) {
      value -= std::trunc(value / 360.0f) * 360.0f;
    } else if (value < 0) {
      value += std::trunc(value / -360.0f + 1) * 360.0f;
    }
  }
  return StoreSetting(&pev->controller[controller], value, start, end);
}

float SetBlending(void *model, entvars_t *pev, int blender, float value) {
  if (!model || blender < 0 || blender >= kBlendSlots) return value;
  const StudioModel studio(model);
  if (!studio.HasSequence(pev->sequence)) return value;
  const StudioRecord seq = studio.Sequence(pev->sequence);
  const int type = seq.Int(kSequenceBlendType + 4 * blender);
  // A type of zero means the sequence does not use this blender, so the stored setting is left as
  // it was.
  if (type == 0) return value;
  const float start = seq.Float(kSequenceBlendStart + 4 * blender);
  const float end = seq.Float(kSequenceBlendEnd + 4 * blender);
  if (IsRotation(type)) {
    if (start > end) value = -value;
    // Ranges wider than 359 degrees get no wrapping here, unlike in SetController; StoreSetting
    // just clamps the value.
    if (start + 359.0f >= end) value = NearMiddle(value, start, end);
  }
  return StoreSetting(&pev->blending[blender], value, start, end);
}

// Answers the sequence to play next on the way from one sequence to another. Sequences join
// numbered nodes, and each call yields a single hop, so the caller asks again when that one ends.
// The goal itself is answered when no hop is needed or no path exists. *direction is read as the
// way the ending sequence was played and is rewritten as 1 or -1 only on a direct join or a found
// hop.
int FindTransition(void *model, int endingSequence, int goalSequence, int *direction) {
  if (!model) return goalSequence;
  const StudioModel studio(model);
  // Sequence numbers may come from a map or a save: play the goal directly
  // rather than read past the sequences.
  if (!studio.HasSequence(endingSequence) || !studio.HasSequence(goalSequence)) return goalSequence;
  const StudioRecord ending = studio.Sequence(endingSequence);
  const StudioRecord goal = studio.Sequence(goalSequence);
  const int goalEntry = goal.Int(kSequenceEntryNode);
  // Node 0 marks a sequence outside the graph, which can be entered or left without a transition.
  if (ending.Int(kSequenceEntryNode) == 0 || goalEntry == 0) return goalSequence;

  int forward = 1;
  if (!direction) direction = &forward;
  // A sequence played backwards finishes at its entry node, so that is where the search starts.
  const int endNode = *direction > 0 ? ending.Int(kSequenceExitNode) : ending.Int(kSequenceEntryNode);
  if (endNode == goalEntry) {
    *direction = 1;
    return goalSequence;
  }
  // Node numbers index the transition table: outside it there is no path.
  const int nodes = studio.TransitionCount();
  if (endNode < 1 || endNode > nodes || goalEntry < 1 || goalEntry > nodes) return goalSequence;
  // Nodes are numbered from 1 but the table from 0. The entry is the next node on the way to the
  // goal, not the sequence to play, and 0 means there is no path.
  const int middle = studio.Transition(endNode - 1, goalEntry - 1);
  if (middle == 0) return goalSequence;

  for (int i = 0; i < studio.SequenceCount(); ++i) {
    const StudioRecord seq = studio.Sequence(i);
    const int entry = seq.Int(kSequenceEntryNode);
    const int exit = seq.Int(kSequenceExitNode);
    if (entry == endNode && exit == middle) {
      *direction = 1;
      return i;
    }
    // With node flags set, a sequence may also serve in reverse. If one leads from node 1 to node
    // 2, then going from 2 to 1 can find the same sequence with direction -1.
    if (seq.Int(kSequenceNodeFlags) && exit == endNode && entry == middle) {
      *direction = -1;
      return i;
    }
  }
  // The table named a next node that no sequence leads to, so the goal is played directly and
  // *direction stays as the caller set it.
  ALERT(at_console, "error in transition graph\n");
  return goalSequence;
}

namespace {

// A body group usable for packing: inside the model, with a positive base
// (the divisor of the packed value).
bool ReadBodyGroup(void *model, int group, int *count, int *base) {
  if (!model) return false;
  const StudioModel studio(model);
  if (group < 0 || group >= studio.BodyPartCount()) return false;
  const StudioRecord part = studio.BodyPart(group);
  *count = part.Int(kBodyPartModelCount);
  *base = part.Int(kBodyPartBase);
  // The outputs are already filled in when this fails, so they count only if the answer is true.
  return *base > 0;
}

}  // namespace

// pev->body packs the choices of all groups into one number, each group being a digit with its own
// base and count. With base 2 and count 3, body 5 holds choice 2; changing it to 1 gives 5 - 4 + 2
// = 3, and the other digits are untouched.
void SetBodygroup(void *model, entvars_t *pev, int group, int value) {
  int count = 0;
  int base = 0;
  // A group without sub-models has nothing to choose (and nothing to divide by).
  if (!ReadBodyGroup(model, group, &count, &base) || count <= 0) return;
  // A choice beyond the group's last sub-model is ignored rather than clamped, as it would spill
  // into the next group's digit.
  if (value >= count) return;
  const int current = (pev->body / base) % count;
  // Model data supplies the base, so the products are computed in 64 bits to keep them from
  // overflowing an int.
  const int64_t body = static_cast<int64_t>(pev->body) - static_cast<int64_t>(current) * base +
                       static_cast<int64_t>(value) * base;
  pev->body = static_cast<int32_t>(body);
}

int GetBodygroup(void *model, entvars_t *pev, int group) {
  int count = 0;
  int base = 0;
  // A group with fewer than two sub-models can only hold choice 0, the same answer as for an
  // unusable group.
  if (!ReadBodyGroup(model, group, &count, &base) || count < 2) return 0;
  return (pev->body / base) % count;
}

