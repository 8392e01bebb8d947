// Animated entities: the frame clock, sequence choice, animation events,
// controllers, blends and body groups of an entity's own studio model.
#include <cmath>

#include "animation.h"
#include "util.h"

// The current frame, sequence and animtime live in pev and so are not listed here.
// m_flLastEventCheck is declared as a time because DispatchAnimEvents subtracts pev->animtime from
// it, so both must stay on the same clock.
TYPEDESCRIPTION CBaseAnimating::m_SaveData[] = {
    DEFINE_FIELD(CBaseAnimating, m_flFrameRate, ftFloat),
    DEFINE_FIELD(CBaseAnimating, m_flGroundSpeed, ftFloat),
    DEFINE_FIELD(CBaseAnimating, m_flLastEventCheck, ftTime),
    DEFINE_FIELD(CBaseAnimating, m_fSequenceFinished, ftBoolean),
    DEFINE_FIELD(CBaseAnimating, m_fSequenceLoops, ftBoolean),
};

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu && !defined(VT_FRAMEWORK) && !defined(VT_OLDER_BASE)
// These pin the field layout of the default 64-bit build: adding, removing or reordering a member
// stops compilation here.
static_assert(offsetof(CBaseAnimating, m_flFrameRate) == 156);
static_assert(offsetof(CBaseAnimating, m_fSequenceLoops) == 172);
static_assert(sizeof(CBaseAnimating) == 176);
#endif

IMPLEMENT_SAVERESTORE(CBaseAnimating, CBaseDelay)

float CBaseAnimating::StudioFrameAdvance(float interval) {
  // A zero interval asks for the time since the last advance. A gap of a millisecond or less, or a
  // negative one, only restamps the clock and reports no movement.
  if (interval == 0.0f) {
    interval = gpGlobals->time - pev->animtime;
    if (interval <= 0.001f) {
      pev->animtime = gpGlobals->time;
      return 0.0f;
    }
  }
  if (pev->animtime == 0.0f) interval = 0.0f;  // never advanced: start from here

  // The frame runs on a scale of 0 to 256 whatever the sequence's real length. At m_flFrameRate
  // 128 and pev->framerate 1, a step of 0.1 s adds 12.8.
  pev->frame += interval * m_flFrameRate * pev->framerate;
  pev->animtime = gpGlobals->time;
  if (pev->frame < 0.0f || pev->frame >= 256.0f) {
    // A looping sequence keeps the overshoot, so 260 becomes 4 and 600 becomes 88; other sequences
    // hold at the end they ran past.
    if (m_fSequenceLoops)
      pev->frame -= std::trunc(pev->frame / 256.0f) * 256.0f;
    else
      pev->frame = pev->frame < 0.0f ? 0.0f : 255.0f;
    // Loops set this too each time they pass the end, so it means a pass was completed, not that
    // the animation stopped.
    m_fSequenceFinished = 1;
  }
  return interval;
}

// Call this after pev->sequence changes, since the rates and loop flag are cached from it.
// pev->frame is left alone, so a caller that wants the sequence from its beginning sets it itself.
void CBaseAnimating::ResetSequenceInfo() {
  void *model = ModelHeader();
  ::GetSequenceInfo(model, pev, &m_flFrameRate, &m_flGroundSpeed);
  m_fSequenceLoops = (GetSequenceFlags() & STUDIO_LOOPING) != 0;
  pev->animtime = gpGlobals->time;
  pev->framerate = 1.0f;
  m_fSequenceFinished = 0;
  m_flLastEventCheck = gpGlobals->time;
}

int CBaseAnimating::GetSequenceFlags() { return ::GetSequenceFlags(ModelHeader(), pev); }
int CBaseAnimating::LookupActivity(int activity) { return ::LookupActivity(ModelHeader(), pev, activity); }
int CBaseAnimating::LookupActivityHeaviest(int activity) {
  return ::LookupActivityHeaviest(ModelHeader(), pev, activity);
}
int CBaseAnimating::LookupSequence(const char *label) { return ::LookupSequence(ModelHeader(), label); }
void CBaseAnimating::SetBodygroup(int group, int value) { ::SetBodygroup(ModelHeader(), pev, group, value); }
int CBaseAnimating::GetBodygroup(int group) { return ::GetBodygroup(ModelHeader(), pev, group); }
int CBaseAnimating::ExtractBbox(int sequence, float *mins, float *maxs) {
  return ::ExtractBbox(ModelHeader(), sequence, mins, maxs);
}

// The server looks at events once per think: a fixed window of 0.1 s from the
// last check, whatever interval the caller advanced by.
void CBaseAnimating::DispatchAnimEvents(float interval) {
  void *model = ModelHeader();
  if (!model) {
    ALERT(at_aiconsole, "Gibbed monster is thinking!\n");
    return;
  }
  interval = 0.1f;
  const float rate = m_flFrameRate * pev->framerate;
  // The window opens where the last one closed. With frame 100 stamped at 10.0, rate 128 and a
  // last check reaching 9.95, it runs from 93.6 to 112.8.
  const float start = pev->frame + (m_flLastEventCheck - pev->animtime) * rate;
  const float end = pev->frame + interval * rate;
  m_flLastEventCheck = pev->animtime + interval;
  // This replaces the value StudioFrameAdvance left and looks ahead: frame 250 at rate 128 ends at
  // 262.8 and already counts as finished. The lower bound serves backward play.
  m_fSequenceFinished = end >= 256.0f || end <= 0.0f;

  MonsterEvent_t event;
  // The index is a cursor: each call answers the position after the event found, and 0 ends the
  // loop.
  int index = 0;
  while ((index = ::GetAnimationEvent(model, pev, &event, start, end, index)) != 0) HandleAnimEvent(&event);
}

float CBaseAnimating::SetBoneController(int controller, float value) {
  return ::SetController(ModelHeader(), pev, controller, value);
}

void CBaseAnimating::InitBoneControllers() {
  void *model = ModelHeader();
  // Zero is clamped into each controller's own range, and controllers the model lacks are skipped.
  for (int controller = 0; controller < 4; ++controller) ::SetController(model, pev, controller, 0.0f);
}

float CBaseAnimating::SetBlending(int blender, float value) {
  return ::SetBlending(ModelHeader(), pev, blender, value);
}

void CBaseAnimating::GetBonePosition(int bone, Vector &origin, Vector &angles) {
  g_engfuncs.bone_position(edict(), bone, &origin.x, &angles.x);
}

void CBaseAnimating::GetAttachment(int attachment, Vector &origin, Vector &angles) {
  g_engfuncs.attachment_position(edict(), attachment, &origin.x, &angles.x);
}

int CBaseAnimating::FindTransition(int endingSequence, int goalSequence, int *direction) {
  return ::FindTransition(ModelHeader(), endingSequence, goalSequence, direction);
}

// Without a direction of the caller's the search starts forward, from the
// ending sequence's exit node, and only a forward answer is usable.
int CBaseAnimating::FindTransition(int endingSequence, int goalSequence) {
  int direction = 1;
  const int sequence = ::FindTransition(ModelHeader(), endingSequence, goalSequence, &direction);
  // A direction of -1 means the sequence must play backwards, which this caller could not be told.
  return direction == 1 ? sequence : -1;
}

// A corpse lies in the box of its last sequence, turned to its yaw and
// flattened to one unit.
void CBaseAnimating::SetSequenceBox() {
  Vector mins, maxs;
  // Without a model or a valid sequence the entity keeps its present size.
  if (!ExtractBbox(pev->sequence, &mins.x, &maxs.x)) return;

  const float yaw = pev->angles.y * static_cast<float>(M_PI / 180.0);
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  // The bounds start inside out so that the first corner replaces both.
  Vector lower(9999, 9999, 9999);
  Vector upper(-9999, -9999, -9999);
  // Each bit of the corner number picks the high or low side of one axis: corner 5 is maxs.x,
  // mins.y, maxs.z. All eight are needed because turning changes which corners are outermost.
  for (int corner = 0; corner < 8; ++corner) {
    const float x = (corner & 1) ? maxs.x : mins.x;
    const float y = (corner & 2) ? maxs.y : mins.y;
    const float z = (corner & 4) ? maxs.z : mins.z;
    const Vector turned(x * c - y * s, x * s + y * c, z);
    for (int axis = 0; axis < 3; ++axis) {
      lower[axis] = std::fmin(lower[axis], turned[axis]);
      upper[axis] = std::fmax(upper[axis], turned[axis]);
    }
  }
  lower.z = 0;
  upper.z = 1;
  UTIL_SetSize(pev, lower, upper);
}
