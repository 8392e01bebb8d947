// The animation half of the studio renderer: frame estimation, run-length
// decoding of bone channels, controllers, blends, sequence cross-fades, the
// player's legs and torso, and composing bones into the engine's matrices.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "pm_math.h"
#include "studio_model_renderer.h"

namespace {

// Scratch sets of bone set-up and of bone merging; every set-up overwrites them.
float g_setupPos[MAXSTUDIOBONES][3], g_setupPos2[MAXSTUDIOBONES][3], g_setupPos3[MAXSTUDIOBONES][3],
    g_setupPos4[MAXSTUDIOBONES][3], g_setupPos1b[MAXSTUDIOBONES][3];
// The first set holds the running result. Sets 2 to 4 take the other blends of a sequence, set 2
// later the gait as well, and 1b the previous sequence during a cross-fade.
vec4_t g_setupQ[MAXSTUDIOBONES], g_setupQ2[MAXSTUDIOBONES], g_setupQ3[MAXSTUDIOBONES], g_setupQ4[MAXSTUDIOBONES],
    g_setupQ1b[MAXSTUDIOBONES];
float g_mergePos[MAXSTUDIOBONES][3];
vec4_t g_mergeQ[MAXSTUDIOBONES];

// The bones a player's gait sequence drives.
const char *const kLegsBones[] = {"Bip01",        "Bip01 Pelvis", "Bip01 L Leg",  "Bip01 L Leg1",
                                  "Bip01 L Foot", "Bip01 R Leg",  "Bip01 R Leg1", "Bip01 R Foot"};

// Only adds a byte offset and casts. Nothing is checked, so the caller answers for the offset
// lying inside the data.
template <typename T>
T *At(void *base, int offset) {
  return reinterpret_cast<T *>(static_cast<uint8_t *>(base) + offset);
}

// Copying the bytes lets the value sit at any address, which a direct 16-bit read would not allow.
int16_t ReadShort(const uint8_t *p) {
  int16_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

// The run of a channel that holds frame `k`, and the frame's place in it.
// Null when the data ends before the run does.
const uint8_t *FindRun(const uint8_t *run, const uint8_t *end, int *k) {
  // A run is a byte with the number of stored values, a byte with the number of frames covered,
  // then the 16-bit values. For runs of 2 values over 5 frames and 3 over 3, frame 6 passes the
  // first run and is place 1 in the second.
  for (;;) {
    if (end - run < 2) return nullptr;
    const int valid = run[0], total = run[1];
    if (total < valid) *k = 0;
    if (total > *k) return run;
    *k -= total;
    // Each step moves on by at least the two header bytes, so the walk ends even over runs that
    // cover no frames.
    if (end - run < 2 + 2 * valid) return nullptr;
    run += 2 + 2 * valid;
  }
}

// The two stored values a frame and the next one read from a channel.
struct ChannelSample {
  int value1;
  int value2;
  bool same;  // the second value is the first one repeated, with no blending
};

// Reads value `index` of a run; -1 reads the run's header word (as a run
// without stored values does) and `valid` + 1 the next run's first value.
// False when it lies past the data.
bool RunValue(const uint8_t *run, const uint8_t *end, int index, int *value) {
  // Values follow a two-byte header, so index -1 gives offset 0, the header itself, and index
  // valid + 1 skips the next run's header.
  const ptrdiff_t at = 2 + 2 * static_cast<ptrdiff_t>(index);
  if (end - run < at + 2) return false;
  *value = ReadShort(run + at);
  return true;
}

// Rotations read the next run's first value at a run's end; positions do
// only where a run's repeated tail ends too (`position`).
bool SampleChannel(const mstudioanim_t *anim, int channel, const uint8_t *end, int frame, bool position,
                   ChannelSample *out) {
  const uint8_t *record = reinterpret_cast<const uint8_t *>(anim);
  // Channel offsets count from the bone's own animation record, not from the start of the file.
  if (end - record < anim->offset[channel]) return false;
  int k = frame;
  const uint8_t *run = FindRun(record + anim->offset[channel], end, &k);
  if (!run) return false;
  const int valid = run[0], total = run[1];
  out->same = false;
  // With 3 values over 5 frames, place 0 blends values 0 and 1, place 2 holds value 2 because the
  // tail repeats it, and place 4 blends value 2 with the next run's first.
  if (valid > k) {
    if (!RunValue(run, end, k, &out->value1)) return false;
    if (valid > k + 1) return RunValue(run, end, k + 1, &out->value2);
    if (position || total > k + 1) {
      out->value2 = out->value1;
      out->same = position;
      return true;
    }
    return RunValue(run, end, valid + 1, &out->value2);
  }
  // Places past the stored values repeat the last one; a run that stores none has index -1 here.
  if (!RunValue(run, end, valid - 1, &out->value1)) return false;
  if (total > k + 1) {
    out->value2 = out->value1;
    out->same = position;
    return true;
  }
  return RunValue(run, end, valid + 1, &out->value2);
}

// Whole turns off an angle, truncating toward zero.
float WrapTurns(float degrees) { return degrees - std::trunc(degrees / 360.0f) * 360.0f; }

// Gives the short way round, within -180 to 180: 350 becomes -10 and -200 becomes 160.
float IntoHalfTurn(float degrees) {
  degrees = WrapTurns(degrees);
  if (degrees > 180) degrees -= 360;
  if (degrees < -180) degrees += 360;
  return degrees;
}

// A value truncated into 0..255 (nothing for no number).
uint8_t TruncatedByte(float value) {
  // Written as a negated test so that a NaN also gives 0. Both limits come before the cast, since
  // converting a float outside the byte's range is undefined.
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return static_cast<uint8_t>(value);
}

bool SequenceInRange(int sequence, const studiohdr_t *header) {
  return sequence >= 0 && sequence < header->numseq;
}

}  // namespace

// The weight of the newest controller and blending values against the previous ones: 1 means the
// newest alone.
float CStudioModelRenderer::StudioEstimateInterpolant() {
  float weight = 1.0f;
  if (m_bInterpolate && m_pEntity->curstate.animtime >= m_pEntity->latched.prevanimtime + 0.01f) {
    // Updates are taken to be 0.1 s apart, so 0.05 s after the last one the weight is 0.5. Up to 2
    // it runs on past the newest value, which is why callers clamp their results.
    weight = static_cast<float>((m_flCurrentTime - m_pEntity->curstate.animtime) / 0.1);
    if (weight > 2.0f) weight = 2.0f;
  }
  return weight;
}

// Turns the entity's stored frame, a fraction of 256, into a frame of the sequence and adds the
// time passed since the last update.
float CStudioModelRenderer::StudioEstimateFrame(mstudioseqdesc_t *seq) {
  const entity_state_s &state = m_pEntity->curstate;
  double advance = 0;
  if (m_bInterpolate && m_flCurrentTime >= state.animtime)
    advance = (m_flCurrentTime - state.animtime) * state.framerate * seq->fps;
  const int frames = seq->numframes;
  const double last = frames - 1.0;
  // With 31 frames a stored 128 is 128 * 30 / 256 = frame 15. A sequence of one frame or none
  // starts at 0.
  double f = frames <= 1 ? 0.0 : state.frame * last / 256.0;
  f += advance;
  if (seq->flags & STUDIO_LOOPING) {
    // Loops wrap at the last frame rather than at the frame count: with 31 frames, 32.5 becomes
    // 2.5. The test avoids dividing by zero for a single frame.
    if (frames > 1) f -= std::trunc(f / last) * last;
    if (f < 0) f += last;
  } else {
    // A sequence that does not loop holds just short of its last frame, so the whole part still
    // has a next frame to blend towards.
    if (f >= last - 0.001) f = last - 0.001;
    if (f < 0.0) f = 0.0;
  }
  // Past any frame a float can name (a file's absurd rate): the first.
  if (!(std::fabs(f) < 1e30)) f = 0;
  return static_cast<float>(f);
}

// Finds the animation records of a sequence, in the model itself or in a group file that is loaded
// on demand. It also sets m_pAnimEnd, the limit for decoding, so it must be called for a sequence
// right before its rotations are calculated. On unusable data it sets m_bAnimFault and returns
// null.
mstudioanim_t *CStudioModelRenderer::StudioGetAnim(model_s *model, mstudioseqdesc_t *seq) {
  uint8_t *base = reinterpret_cast<uint8_t *>(m_pHeader);
  int32_t length = m_pHeader->length;
  if (seq->seqgroup != 0) {
    mstudioseqgroup_t *group = At<mstudioseqgroup_t>(m_pHeader, m_pHeader->seqgroupindex) + seq->seqgroup;
    // Eight bytes a slot on every engine: room for a cache slot of either width.
    static_assert(sizeof(cache_user_s) <= 8);
    if (!model->submodels)
      model->submodels = static_cast<cache_user_s *>(IEngineStudio.allocCleared(MAXSTUDIOGROUPS, 8));
    cache_user_s *slot = model->submodels ? &model->submodels[seq->seqgroup] : nullptr;
    // A null here means the group file is not in the cache at present, so it is loaded again
    // below.
    void *data = slot ? IEngineStudio.cacheData(slot) : nullptr;
    if (slot && !data) {
      char file[sizeof(group->name) + 1];
      // The name may fill its field without a terminator, so it is copied into a buffer one byte
      // longer.
      std::memcpy(file, group->name, sizeof(group->name));
      file[sizeof(group->name)] = '\0';
      gEngfuncs.con_dprintf("loading %s\n", file);
      IEngineStudio.loadCache(file, slot);
      data = slot->data;
    }
    // A group file begins with a header of its own that gives its length.
    if (!data || static_cast<const studiohdr_t *>(data)->length < static_cast<int32_t>(sizeof(studiohdr_t))) {
      m_bAnimFault = true;
      return nullptr;
    }
    base = static_cast<uint8_t *>(data);
    // The limit must be that of the file holding the records, so the group's length replaces the
    // model's.
    length = static_cast<const studiohdr_t *>(data)->length;
  }
  // There is one record for each bone in each blend. The product is taken in 64 bits so that large
  // counts cannot wrap around and pass the check below.
  const int64_t records = static_cast<int64_t>(seq->numblends) * m_pHeader->numbones * sizeof(mstudioanim_t);
  if (seq->animindex < 0 || (seq->animindex & 1) || seq->animindex + records > length) {
    m_bAnimFault = true;
    return nullptr;
  }
  m_pAnimEnd = base + length;
  return At<mstudioanim_t>(base, seq->animindex);
}

// Works out one adjustment for each bone controller, in radians for rotations and in model units
// for movements. Bones refer to the results by controller number.
void CStudioModelRenderer::StudioCalcBoneAdj(float weight, float *adj, const uint8_t *controller1,
                                             const uint8_t *controller2, uint8_t mouth) {
  const mstudiobonecontroller_t *controllers =
      At<mstudiobonecontroller_t>(m_pHeader, m_pHeader->bonecontrollerindex);
  for (int j = 0; j < m_pHeader->numbonecontrollers; ++j) {
    const mstudiobonecontroller_t &c = controllers[j];
    const int i = c.index;
    float value;
    // Indices 0 to 3 pick one of the entity's controller bytes; higher ones follow the mouth.
    if (i <= 3) {
      if (c.type & STUDIO_RLOOP) {
        // A gap of more than half the range means the short way crosses zero. Both values are
        // shifted by half a turn before mixing: 250 and 10 become 122 and 138, and at equal weight
        // 130 - 128 = 2, not 130.
        if (std::abs(controller1[i] - controller2[i]) > 128) {
          const int a = (controller1[i] + 128) % 256;
          const int b = (controller2[i] + 128) % 256;
          value = ((a * weight) + (b * (1.0f - weight)) - 128) * (360.0f / 256.0f) + c.start;
        } else {
          value = (controller1[i] * weight + controller2[i] * (1.0f - weight)) * (360.0f / 256.0f) + c.start;
        }
      } else {
        value = (controller1[i] * weight + controller2[i] * (1.0f - weight)) / 255.0f;
        // The weight can reach 2 and so overshoot; the clamp keeps the controller between its
        // start and end.
        if (value < 0) value = 0;
        if (value > 1) value = 1;
        value = (1.0f - value) * c.start + value * c.end;
      }
    } else {
      // The mouth counts as fully open from 64 upwards.
      value = mouth / 64.0f;
      if (value > 1) value = 1;
      value = (1.0f - value) * c.start + value * c.end;
    }
    switch (c.type & STUDIO_TYPES) {
      case STUDIO_XR:
      case STUDIO_YR:
      case STUDIO_ZR:
        // Bone angles are in radians, while controller ranges are in degrees.
        adj[j] = value * static_cast<float>(M_PI / 180.0);
        break;
      case STUDIO_X:
      case STUDIO_Y:
      case STUDIO_Z:
        adj[j] = value;
        break;
      default:
        break;
    }
  }
}

// Builds the bone's angles at the frame and at the next one, then turns between them by s.
// Channels 3 to 5 are the rotations.
void CStudioModelRenderer::StudioCalcBoneQuaterion(int frame, float s, mstudiobone_t *bone, mstudioanim_t *anim,
                                                   float *adj, float *q) {
  float angle1[3], angle2[3];
  for (int j = 0; j < 3; ++j) {
    const uint16_t offset = anim->offset[j + 3];
    // Offset 0 means the channel is not animated and the bone keeps its default angle.
    if (offset == 0) {
      angle1[j] = angle2[j] = bone->value[j + 3];
    } else {
      // Starts at zero so that data which cannot be read adds nothing to the default angle.
      ChannelSample sample{0, 0, false};
      if (!SampleChannel(anim, j + 3, m_pAnimEnd, frame, false, &sample))
        m_bAnimFault = true;
      angle1[j] = bone->value[j + 3] + sample.value1 * bone->scale[j + 3];
      angle2[j] = bone->value[j + 3] + sample.value2 * bone->scale[j + 3];
    }
    // Added to both angles, so the controller shifts the pose without changing the movement
    // between frames.
    if (bone->bonecontroller[j + 3] != -1) {
      angle1[j] += adj[bone->bonecontroller[j + 3]];
      angle2[j] += adj[bone->bonecontroller[j + 3]];
    }
  }
  // Equal angles need no interpolation, so a single conversion will do.
  if (!VectorCompare(angle1, angle2)) {
    float q1[4], q2[4];
    AngleQuaternion(angle1, q1);
    AngleQuaternion(angle2, q2);
    QuaternionSlerp(q1, q2, s, q);
  } else {
    AngleQuaternion(angle1, q);
  }
}

// Like the rotations, but for channels 0 to 2 and with plain linear mixing: stored values 100 and
// 200 at s 0.25 give 125, which is then scaled and added to the bone's default position.
void CStudioModelRenderer::StudioCalcBonePosition(int frame, float s, mstudiobone_t *bone, mstudioanim_t *anim,
                                                  float *adj, float *pos) {
  for (int j = 0; j < 3; ++j) {
    pos[j] = bone->value[j];
    const uint16_t offset = anim->offset[j];
    if (offset != 0) {
      ChannelSample sample{0, 0, true};
      if (!SampleChannel(anim, j, m_pAnimEnd, frame, true, &sample))
        m_bAnimFault = true;
      // A repeated value is used directly, without going through the weights.
      if (sample.same)
        pos[j] += sample.value1 * bone->scale[j];
      else
        pos[j] += (sample.value1 * (1.0f - s) + s * sample.value2) * bone->scale[j];
    }
    if (adj && bone->bonecontroller[j] != -1) pos[j] += adj[bone->bonecontroller[j]];
  }
}

// Fills pos and q with each bone's place relative to its parent, for one blend of one sequence.
// anim must point to that blend's first record and m_pAnimEnd must belong to the same file.
void CStudioModelRenderer::StudioCalcRotations(float pos[][3], vec4_t *q, mstudioseqdesc_t *seq,
                                               mstudioanim_t *anim, float f) {
  // Falls back to the first frame when the frame lies past the end, as one kept from a longer
  // sequence can. The negated test catches a NaN too.
  if (!(f <= seq->numframes - 1.0))
    f = 0;
  else if (f < -0.01f)
    f = -0.01f;

  static float adj[MAXSTUDIOCONTROLLERS];
  const float weight = StudioEstimateInterpolant();
  StudioCalcBoneAdj(weight, adj, m_pEntity->curstate.controller, m_pEntity->latched.prevcontroller,
                    m_pEntity->mouth.mouthopen);

  // 12.75 splits into frame 12 and 0.75 of the way to the next. The cast truncates towards zero,
  // so -0.01 still reads frame 0.
  const int frame = static_cast<int>(f);
  const float s = f - frame;
  mstudiobone_t *bone = At<mstudiobone_t>(m_pHeader, m_pHeader->boneindex);
  for (int i = 0; i < m_pHeader->numbones; ++i, ++bone, ++anim) {
    StudioCalcBoneQuaterion(frame, s, bone, anim, adj, q[i]);
    StudioCalcBonePosition(frame, s, bone, anim, adj, pos[i]);
  }
  // Removes the sequence's own travel along the flagged axes from the bone that carries it, so the
  // model animates in place.
  if (seq->motiontype & STUDIO_X) pos[seq->motionbone][0] = 0.0f;
  if (seq->motiontype & STUDIO_Y) pos[seq->motionbone][1] = 0.0f;
  if (seq->motiontype & STUDIO_Z) pos[seq->motionbone][2] = 0.0f;
}

// Mixes the second pose into the first, which is overwritten: s at 0 keeps the first, at 1 gives
// the second. Clamping here lets callers pass weights that overshoot.
void CStudioModelRenderer::StudioSlerpBones(vec4_t q1[], float pos1[][3], vec4_t q2[], float pos2[][3], float s) {
  if (s < 0)
    s = 0;
  else if (s > 1)
    s = 1;
  const float s1 = 1.0f - s;
  const int bones = m_pHeader->numbones;
  // The odd bones go one at a time so that the rest divides by four: 30 bones give 2 single ones
  // and 7 groups.
  const int single = bones % 4;
  for (int i = 0; i < single; ++i) QuaternionSlerp(q1[i], q2[i], s, q1[i]);
  for (int i = single; i < bones; i += 4) QuaternionSlerpX4(&q1[i], &q2[i], s, &q1[i]);
  for (int i = 0; i < bones; ++i)
    for (int k = 0; k < 3; ++k) pos1[i][k] = pos1[i][k] * s1 + pos2[i][k] * s;
}

// Turns a bone's local position and rotation into its final matrices by applying the parent's. The
// parent must be composed already, so callers go through the bones in index order.
void CStudioModelRenderer::StudioComposeBone(int bone, const float pos[3], const float q[4]) {
  const mstudiobone_t &b = At<mstudiobone_t>(m_pHeader, m_pHeader->boneindex)[bone];
  float matrix[3][4];
  QuaternionMatrix(q, matrix);
  matrix[0][3] = pos[0];
  matrix[1][3] = pos[1];
  matrix[2][3] = pos[2];
  studio_matrix_t &bone_out = m_pBoneXforms[bone];
  studio_matrix_t &light_out = m_pLightXforms[bone];
  if (b.parent == -1) {
    // In hardware both matrices are the same. The software renderer draws through the alias
    // transform but lights with the plain rotation.
    if (IEngineStudio.isHardware()) {
      ConcatTransforms(*m_pRotation, matrix, bone_out);
      MatrixCopy(bone_out, light_out);
    } else {
      ConcatTransforms(*m_pAliasXform, matrix, bone_out);
      ConcatTransforms(*m_pRotation, matrix, light_out);
    }
    // Applied to root bones only; the others pick it up through their parent's matrix. The
    // lighting matrix is left without it.
    StudioFxTransform(m_pEntity, bone_out);
  } else {
    ConcatTransforms(m_pBoneXforms[b.parent], matrix, bone_out);
    ConcatTransforms(m_pLightXforms[b.parent], matrix, light_out);
  }
}

// Builds the entity's pose in stages: blends of the current sequence, the cross-fade from the
// previous one, then the gait on the legs. Only the last step writes the engine's matrices, so a
// return on missing animation leaves those as they were.
void CStudioModelRenderer::StudioSetupBones() {
  entity_state_s &state = m_pEntity->curstate;
  if (!SequenceInRange(state.sequence, m_pHeader)) state.sequence = 0;
  mstudioseqdesc_t *const sequences = At<mstudioseqdesc_t>(m_pHeader, m_pHeader->seqindex);
  mstudioseqdesc_t *seq = sequences + state.sequence;

  const float f = StudioEstimateFrame(seq);
  mstudioanim_t *anim = StudioGetAnim(m_pModel, seq);
  if (!anim) return;
  const int bones = m_pHeader->numbones;
  StudioCalcRotations(g_setupPos, g_setupQ, seq, anim, f);
  if (seq->numblends > 1) {
    // The blends of a sequence lie one after another, each with one record for every bone, so the
    // next begins bones records on.
    StudioCalcRotations(g_setupPos2, g_setupQ2, seq, anim + bones, f);
    const float weight = StudioEstimateInterpolant();
    float s = (state.blending[0] * weight + m_pEntity->latched.prevblending[0] * (1.0f - weight)) / 255.0f;
    StudioSlerpBones(g_setupQ, g_setupPos, g_setupQ2, g_setupPos2, s);
    // Four blends form a grid: the first control mixes 1 with 2 and 3 with 4, and the second mixes
    // the two results.
    if (seq->numblends == 4) {
      StudioCalcRotations(g_setupPos3, g_setupQ3, seq, anim + 2 * bones, f);
      StudioCalcRotations(g_setupPos4, g_setupQ4, seq, anim + 3 * bones, f);
      StudioSlerpBones(g_setupQ3, g_setupPos3, g_setupQ4, g_setupPos4, s);
      s = (state.blending[1] * weight + m_pEntity->latched.prevblending[1] * (1.0f - weight)) / 255.0f;
      StudioSlerpBones(g_setupQ, g_setupPos, g_setupQ3, g_setupPos3, s);
    }
  }

  latchedvars_s &latched = m_pEntity->latched;
  if (m_bInterpolate && latched.sequencetime != 0 && latched.sequencetime + 0.2f > m_flCurrentTime &&
      SequenceInRange(latched.prevsequence, m_pHeader)) {
    // Cross-fade from the previous sequence for 0.2 s after a change.
    mstudioseqdesc_t *previous = sequences + latched.prevsequence;
    // Moves m_pAnimEnd to the previous sequence's data, so the current sequence must be fully
    // decoded by now.
    mstudioanim_t *previous_anim = StudioGetAnim(m_pModel, previous);
    if (!previous_anim) return;
    StudioCalcRotations(g_setupPos1b, g_setupQ1b, previous, previous_anim, latched.prevframe);
    if (previous->numblends > 1) {
      StudioCalcRotations(g_setupPos2, g_setupQ2, previous, previous_anim + bones, latched.prevframe);
      float s = latched.prevseqblending[0] / 255.0f;
      StudioSlerpBones(g_setupQ1b, g_setupPos1b, g_setupQ2, g_setupPos2, s);
      if (previous->numblends == 4) {
        StudioCalcRotations(g_setupPos3, g_setupQ3, previous, previous_anim + 2 * bones, latched.prevframe);
        StudioCalcRotations(g_setupPos4, g_setupQ4, previous, previous_anim + 3 * bones, latched.prevframe);
        StudioSlerpBones(g_setupQ3, g_setupPos3, g_setupQ4, g_setupPos4, s);
        s = latched.prevseqblending[1] / 255.0f;
        StudioSlerpBones(g_setupQ1b, g_setupPos1b, g_setupQ3, g_setupPos3, s);
      }
    }
    // The share of the previous sequence: 1 at the change, 0.75 after 0.05 s, and 0 after 0.2 s.
    const float s = 1.0f - static_cast<float>((m_flCurrentTime - latched.sequencetime) / 0.2);
    StudioSlerpBones(g_setupQ, g_setupPos, g_setupQ1b, g_setupPos1b, s);
  } else {
    // Stored only outside a cross-fade, so during one the previous sequence stays frozen at the
    // last frame shown before the change.
    latched.prevframe = f;
  }

  if (m_pPlayer && m_pPlayer->gaitsequence != 0) {
    if (!SequenceInRange(m_pPlayer->gaitsequence, m_pHeader)) m_pPlayer->gaitsequence = 0;
    mstudioseqdesc_t *gait = sequences + m_pPlayer->gaitsequence;
    mstudioanim_t *gait_anim = StudioGetAnim(m_pModel, gait);
    if (!gait_anim) return;
    // Set 2 can be reused here because the blends that needed it are already mixed in.
    StudioCalcRotations(g_setupPos2, g_setupQ2, gait, gait_anim, m_pPlayer->gaitframe);
    const mstudiobone_t *bone = At<mstudiobone_t>(m_pHeader, m_pHeader->boneindex);
    for (int i = 0; i < bones; ++i)
      for (const char *legs : kLegsBones)
        if (std::strncmp(bone[i].name, legs, sizeof(bone[i].name)) == 0) {
          // Replaces the local pose before anything is composed, so the upper body keeps its own
          // animation but still hangs from the gait's pelvis.
          std::memcpy(g_setupPos[i], g_setupPos2[i], sizeof(g_setupPos[i]));
          std::memcpy(g_setupQ[i], g_setupQ2[i], sizeof(g_setupQ[i]));
          break;
        }
  }

  for (int i = 0; i < bones; ++i) StudioComposeBone(i, g_setupPos[i], g_setupQ[i]);
}

// Keeps the composed bones with their names, so that StudioMergeBones can match them after
// m_pHeader has moved on to another model.
void CStudioModelRenderer::StudioSaveBones() {
  const mstudiobone_t *bone = At<mstudiobone_t>(m_pHeader, m_pHeader->boneindex);
  m_iSavedBoneCount = m_pHeader->numbones;
  for (int i = 0; i < m_iSavedBoneCount; ++i) {
    std::memcpy(m_szSavedBoneNames[i], bone[i].name, sizeof(m_szSavedBoneNames[i]));
    MatrixCopy(m_pBoneXforms[i], m_SavedBoneXforms[i]);
    MatrixCopy(m_pLightXforms[i], m_SavedLightXforms[i]);
  }
}

// Poses an attached model on the bones saved from its carrier. Bones of the same name take the
// saved matrices; the others play the attached model's own animation. m_pHeader must already be
// the attached model's.
void CStudioModelRenderer::StudioMergeBones(model_s *sub_model) {
  entity_state_s &state = m_pEntity->curstate;
  if (!SequenceInRange(state.sequence, m_pHeader)) state.sequence = 0;
  mstudioseqdesc_t *seq = At<mstudioseqdesc_t>(m_pHeader, m_pHeader->seqindex) + state.sequence;
  const float f = StudioEstimateFrame(seq);
  mstudioanim_t *anim = StudioGetAnim(sub_model, seq);
  if (!anim) return;
  StudioCalcRotations(g_mergePos, g_mergeQ, seq, anim, f);

  const mstudiobone_t *bone = At<mstudiobone_t>(m_pHeader, m_pHeader->boneindex);
  for (int i = 0; i < m_pHeader->numbones; ++i) {
    // Ends equal to the saved count when no name matches.
    int saved = 0;
    while (saved < m_iSavedBoneCount &&
           strncasecmp(bone[i].name, m_szSavedBoneNames[saved], sizeof(m_szSavedBoneNames[saved])) != 0)
      ++saved;
    if (saved < m_iSavedBoneCount) {
      MatrixCopy(m_SavedBoneXforms[saved], m_pBoneXforms[i]);
      MatrixCopy(m_SavedLightXforms[saved], m_pLightXforms[i]);
    } else {
      // Composed on its parent's matrix, which may be a copied one, so extra bones follow the
      // carrier.
      StudioComposeBone(i, g_mergePos[i], g_mergeQ[i]);
    }
  }
}

// Splits the pitch between the sequence's blend and the tilt of the whole body. With a range of
// -45 to 45, pitch 10 scales to 30, giving blend 212 and no tilt; pitch 20 scales to 60, giving
// blend 255 and leaving 20 - 15 = 5 degrees.
void CStudioModelRenderer::StudioPlayerBlend(mstudioseqdesc_t *seq, int *blend, float *pitch) {
  const float scaled = *pitch * 3;
  // Pitches beyond any blend range land outside it either way.
  *blend = scaled >= 1e9f ? 1000000000 : scaled <= -1e9f ? -1000000000 : static_cast<int>(scaled);
  if (*blend < seq->blendstart[0]) {
    *pitch -= seq->blendstart[0] / 3.0f;
    *blend = 0;
  } else if (*blend > seq->blendend[0]) {
    *pitch -= seq->blendend[0] / 3.0f;
    *blend = 255;
  } else {
    // A range of almost no width would mean dividing by about zero, so the middle blend is used.
    if (seq->blendend[0] - seq->blendstart[0] < 0.1f)
      *blend = 127;
    else
      *blend = TruncatedByte(255 * (*blend - seq->blendstart[0]) / (seq->blendend[0] - seq->blendstart[0]));
    *pitch = 0;
  }
}

// Finds how far the player moved since the last frame, in m_flGaitDistance, and which way the legs
// point, in gaityaw.
void CStudioModelRenderer::StudioEstimateGait(entity_state_s *player) {
  float dt = static_cast<float>(m_flCurrentTime - m_flPreviousTime);
  if (dt < 0) dt = 0;
  if (dt > 1) dt = 1;
  // A player drawn again in the same frame must not have his gait advanced twice.
  if (dt == 0 || m_pPlayer->renderframe == m_iRenderFrame) {
    m_flGaitDistance = 0;
    return;
  }

  Vector velocity;
  if (m_bEstimateGait) {
    velocity = m_pEntity->origin - m_pPlayer->prevgaitorigin;
    m_pPlayer->prevgaitorigin = m_pEntity->origin;
    m_flGaitDistance = velocity.Length();
    // Slower than 5 units a second counts as standing, so small shifts of the origin do not set
    // the legs walking.
    if (dt <= 0 || m_flGaitDistance / dt < 5) {
      m_flGaitDistance = 0;
      velocity.x = velocity.y = 0;
    }
  } else {
    velocity = player->velocity;
    m_flGaitDistance = velocity.Length() * dt;
  }

  if (velocity.x == 0 && velocity.y == 0) {
    float difference = IntoHalfTurn(m_pEntity->angles[1] - m_pPlayer->gaityaw);
    // Standing legs turn towards the body a part at a time: 40 degrees apart with a frame of 0.1
    // s, they turn by 16.
    difference *= dt < 0.25f ? dt * 4 : dt;
    m_pPlayer->gaityaw = WrapTurns(m_pPlayer->gaityaw + difference);
    // Purely vertical movement also ends up here, and it must not drive the legs.
    m_flGaitDistance = 0;
  } else {
    m_pPlayer->gaityaw = static_cast<float>(std::atan2(velocity.y, velocity.x) * 180 / M_PI);
    if (m_pPlayer->gaityaw > 180) m_pPlayer->gaityaw = 180;
    if (m_pPlayer->gaityaw < -180) m_pPlayer->gaityaw = -180;
  }
}

// Prepares a player for StudioSetupBones: aims the torso through the blend and the spine
// controllers, turns the model to face along the legs, and advances the gait frame. The entity's
// angles are changed in place.
void CStudioModelRenderer::StudioProcessGait(entity_state_s *player) {
  entity_state_s &state = m_pEntity->curstate;
  if (!SequenceInRange(state.sequence, m_pHeader)) state.sequence = 0;
  mstudioseqdesc_t *const sequences = At<mstudioseqdesc_t>(m_pHeader, m_pHeader->seqindex);

  int blend = 0;
  StudioPlayerBlend(sequences + state.sequence, &blend, &m_pEntity->angles[0]);
  latchedvars_s &latched = m_pEntity->latched;
  // The previous values are set equal to the new ones, so that interpolation does not mix in an
  // older aim.
  latched.prevangles[0] = m_pEntity->angles[0];
  state.blending[0] = static_cast<uint8_t>(blend);
  latched.prevblending[0] = state.blending[0];
  latched.prevseqblending[0] = state.blending[0];

  float dt = static_cast<float>(m_flCurrentTime - m_flPreviousTime);
  if (dt < 0) dt = 0;
  if (dt > 1) dt = 1;
  StudioEstimateGait(player);

  // Legs run backwards rather than the body twisting more than 120 degrees.
  float yaw = IntoHalfTurn(m_pEntity->angles[1] - m_pPlayer->gaityaw);
  // With the body at 150 and the legs at 0, the legs turn to -180, the twist becomes -30 and the
  // distance turns negative, which plays the gait backwards.
  if (yaw > 120) {
    m_pPlayer->gaityaw -= 180;
    m_flGaitDistance = -m_flGaitDistance;
    yaw -= 180;
  } else if (yaw < -120) {
    m_pPlayer->gaityaw += 180;
    m_flGaitDistance = -m_flGaitDistance;
    yaw += 180;
  }

  // Four spine controllers each turn a quarter; 0..255 spans -30..30 degrees.
  const uint8_t twist = TruncatedByte((yaw / 4.0f + 30) / (60.0f / 255.0f));
  // No twist gives 127, the middle of the range. Current and previous are written together, so the
  // spine follows at once.
  for (int i = 0; i < 4; ++i) state.controller[i] = latched.prevcontroller[i] = twist;

  // The whole model now faces along the legs; the spine controllers turn the upper body back to
  // where the player looks.
  m_pEntity->angles[1] = m_pPlayer->gaityaw;
  if (m_pEntity->angles[1] < 0) m_pEntity->angles[1] += 360;
  latched.prevangles[1] = m_pEntity->angles[1];

  if (!SequenceInRange(player->gaitsequence, m_pHeader)) player->gaitsequence = 0;
  const mstudioseqdesc_t *gait = sequences + player->gaitsequence;
  const int frames = gait->numframes;
  if (frames <= 0) {
    // A gait over no frames has no place to wrap to.
    m_bAnimFault = true;
    return;
  }
  // The gait keeps pace with the ground covered: if a cycle of 32 frames covers 64 units, moving 6
  // units advances 3 frames. A gait without movement of its own runs by time.
  if (gait->linearmovement[0] > 0)
    m_pPlayer->gaitframe += (m_flGaitDistance / gait->linearmovement[0]) * frames;
  else
    m_pPlayer->gaitframe += gait->fps * dt;
  m_pPlayer->gaitframe -= std::trunc(m_pPlayer->gaitframe / frames) * frames;
  // Walking backwards can go below zero: -2 of 32 frames becomes 30.
  if (m_pPlayer->gaitframe < 0) m_pPlayer->gaitframe += frames;
}
