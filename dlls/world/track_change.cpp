// Track sections that carry a track train between a top and a bottom track:
// moved by use, or driven by the train itself.
#include <cmath>

#include "movers.h"
#include "profile_hooks.h"
#include "trains.h"
#include "util.h"

namespace {

constexpr float kFindDelay = 2;  // the tracks and the train exist by then
constexpr float kResetFindDelay = 1;
constexpr float kTrainSafeMargin = 150;
const char *const kAlarmSound = "buttons/button11.wav";

bool SameNode(const CPathTrack *node, const EHANDLE &link) {
  return link && static_cast<CBaseEntity *>(link) == node;
}

// The first entity of the name, as movers find what they fire; null when
// there is none.
edict_t *FindNamed(string_t name) {
  CBaseEntity *found = MoverFindNamed(nullptr, STRING(name));
  return found ? found->edict() : nullptr;
}

CPathTrack *FindTrack(string_t name) { return CPathTrack::Instance(FindNamed(name)); }

void EnableNode(CPathTrack *node, bool enabled) {
  if (enabled)
    node->pev->spawnflags &= ~SF_PATH_DISABLED;
  else
    node->pev->spawnflags |= SF_PATH_DISABLED;
}

}  // namespace

LINK_ENTITY_TO_CLASS(func_trackchange, CFuncTrackChange)

TYPEDESCRIPTION CFuncTrackChange::m_SaveData[] = {
    DEFINE_GLOBAL_FIELD(CFuncTrackChange, m_trackTop, ftHandle),
    DEFINE_GLOBAL_FIELD(CFuncTrackChange, m_trackBottom, ftHandle),
    DEFINE_GLOBAL_FIELD(CFuncTrackChange, m_train, ftHandle),
    DEFINE_GLOBAL_FIELD(CFuncTrackChange, m_trackTopName, ftString),
    DEFINE_GLOBAL_FIELD(CFuncTrackChange, m_trackBottomName, ftString),
    DEFINE_GLOBAL_FIELD(CFuncTrackChange, m_trainName, ftString),
    DEFINE_FIELD(CFuncTrackChange, m_code, ftInteger),
    DEFINE_FIELD(CFuncTrackChange, m_targetState, ftInteger),
    DEFINE_FIELD(CFuncTrackChange, m_use, ftInteger),
};

IMPLEMENT_SAVERESTORE(CFuncTrackChange, CFuncPlatRot)

void CFuncTrackChange::KeyValue(KeyValueData *kvd) {
  string_t *name = nullptr;
  if (FStrEq(kvd->szKeyName, "train"))
    name = &m_trainName;
  else if (FStrEq(kvd->szKeyName, "toptrack"))
    name = &m_trackTopName;
  else if (FStrEq(kvd->szKeyName, "bottomtrack"))
    name = &m_trackBottomName;
  if (!name) {
#ifdef VT_FRAMEWORK
    if (FStrEq(kvd->szKeyName, "axes")) return CFuncPlatRot::KeyValue(kvd);
#endif
    CBasePlatTrain::KeyValue(kvd);
    return;
  }
  *name = ALLOC_STRING(kvd->szValue);
  kvd->fHandled = 1;
}

void CFuncTrackChange::Spawn() {
  Setup();
  if (pev->spawnflags & SF_TRACK_DONT_MOVE) m_vecPosition2.z = pev->origin.z;
  SetupRotation();
  if (pev->spawnflags & SF_TRACK_STARTBOTTOM) {
    UTIL_SetOrigin(pev, m_vecPosition2);
    m_toggle_state = TS_AT_BOTTOM;
    pev->angles = m_start;
    m_targetState = TS_AT_TOP;
  } else {
    UTIL_SetOrigin(pev, m_vecPosition1);
    m_toggle_state = TS_AT_TOP;
    pev->angles = m_end;
    m_targetState = TS_AT_BOTTOM;
  }
  m_use = 1;
  pev->nextthink = pev->ltime + kFindDelay;
  SetThink(&CFuncTrackChange::Find);
  Precache();
}

void CFuncTrackChange::Precache() {
  g_engfuncs.precache_sound(kAlarmSound);
  CFuncPlatRot::Precache();
}

void CFuncTrackChange::OverrideReset() {
  pev->nextthink = pev->ltime + kResetFindDelay;
  SetThink(&CFuncTrackChange::Find);
}

void CFuncTrackChange::Find() {
  m_trackTop = FindTrack(m_trackTopName);
  if (!m_trackTop) {
    ALERT(at_error, "Can't find top track for track change! %s\n", STRING(m_trackTopName));
    return;
  }
  m_trackBottom = FindTrack(m_trackBottomName);
  if (!m_trackBottom) {
    ALERT(at_error, "Can't find bottom track for track change! %s\n", STRING(m_trackBottomName));
    return;
  }
  m_train = CFuncTrackTrain::Instance(FindNamed(m_trainName));
  if (!m_train) {
    ALERT(at_error, "Can't find train for track change! %s\n", STRING(m_trainName));
    return;
  }
  // The names may point anywhere on the two tracks: take the ends nearest here.
  const Vector center = (pev->absmin + pev->absmax) * 0.5f;
  m_trackBottom = m_trackBottom->Nearest(center);
  m_trackTop = m_trackTop->Nearest(center);
  UpdateAutoTargets(m_toggle_state);
  SetThink(nullptr);
}

// A train without a track of its own (carried, or lost) is on no track.
TRAIN_CODE CFuncTrackChange::EvaluateTrain(CPathTrack *pcurrent) {
  if (!pcurrent || !m_train) return TRAIN_SAFE;
  const CPathTrack *path = m_train->m_ppath;
  if (!path || (path != pcurrent && !SameNode(path, pcurrent->m_pprevious) && !SameNode(path, pcurrent->m_pnext)))
    return TRAIN_SAFE;
  if (m_train->pev->speed != 0) return TRAIN_BLOCKING;
  const float distance = (pev->origin - m_train->pev->origin).Length2D();
  if (distance < m_train->m_length) return TRAIN_FOLLOWING;
  if (distance > m_train->m_length + kTrainSafeMargin) return TRAIN_SAFE;
  return TRAIN_BLOCKING;
}

// The train moves with the section and swings about its origin as it turns.
// On the framework a move that has not started yet (it starts in the desired
// pass: the rise, or the turn of a section that only turns) gives its rate
// and time from its way and speed.
void CFuncTrackChange::UpdateTrain(const Vector &dest) {
  Vector velocity = pev->velocity;
  Vector avelocity = pev->avelocity;
  float time = pev->nextthink - pev->ltime;
  PendingMove(&velocity, &avelocity, &time);
  entvars_t *train = m_train->pev;
  UTIL_SetVelocity(m_train, velocity);
  UTIL_SetAvelocity(m_train, avelocity);
  m_train->NextThink(time, 0);
  if (time <= 0) return;

  const Vector offset = train->origin - pev->origin;
  UTIL_MakeInvVectors(dest - pev->angles, gpGlobals);
  const Vector local(DotProduct(offset, gpGlobals->forward), DotProduct(offset, gpGlobals->right),
                     DotProduct(offset, gpGlobals->up));
  UTIL_SetVelocity(m_train, velocity + (local - offset) * (1.0f / time));
}

void CFuncTrackChange::GoDown() {
  if (m_code == TRAIN_BLOCKING) return;
  UpdateAutoTargets(TS_GOING_DOWN);
  if (pev->spawnflags & SF_TRACK_DONT_MOVE) {
    SetMoveDone(&CFuncPlat::CallHitBottom);
    m_toggle_state = TS_GOING_DOWN;
    AngularMove(m_start, pev->speed);
  } else {
    CFuncPlatRot::GoDown();
  }
  if (m_code == TRAIN_FOLLOWING && m_train) {
    UpdateTrain(m_start);
    m_train->m_ppath = nullptr;
  }
}

void CFuncTrackChange::GoUp() {
  if (m_code == TRAIN_BLOCKING) return;
  UpdateAutoTargets(TS_GOING_UP);
  if (pev->spawnflags & SF_TRACK_DONT_MOVE) {
    m_toggle_state = TS_GOING_UP;
    SetMoveDone(&CFuncPlat::CallHitTop);
    AngularMove(m_end, pev->speed);
  } else {
    CFuncPlatRot::GoUp();
  }
  if (m_code == TRAIN_FOLLOWING && m_train) {
    UpdateTrain(m_end);
    m_train->m_ppath = nullptr;
  }
}

CPathTrack *CFuncTrackChange::CurrentTrack() {
  if (m_toggle_state == TS_AT_TOP) return m_trackTop;
  if (m_toggle_state == TS_AT_BOTTOM) return m_trackBottom;
  return nullptr;
}

// At either end: a carried train is put on the nearest node of the track.
void CFuncTrackChange::Arrive(CPathTrack *track) {
  if (m_code == TRAIN_FOLLOWING && m_train && track) m_train->m_ppath = track->Nearest(m_train->pev->origin);
  SetThink(nullptr);
  pev->nextthink = -1;
  UpdateAutoTargets(m_toggle_state);
  m_use = 1;
}

void CFuncTrackChange::HitBottom() {
  CFuncPlatRot::HitBottom();
  Arrive(m_trackBottom);
}

void CFuncTrackChange::HitTop() {
  CFuncPlatRot::HitTop();
  Arrive(m_trackTop);
}

void CFuncTrackChange::UpdateAutoTargets(int state) {
  if (!m_trackTop || !m_trackBottom) return;
  EnableNode(m_trackTop, state == TS_AT_TOP);
  EnableNode(m_trackBottom, state == TS_AT_BOTTOM);
}

void CFuncTrackChange::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_toggle_state != TS_AT_TOP && m_toggle_state != TS_AT_BOTTOM) return;
  m_code = EvaluateTrain(CurrentTrack());
  if (m_code == TRAIN_BLOCKING) {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, kAlarmSound, 1, kMoverAttenuation, 0, PITCH_NORM);
    return;
  }
  m_use = 0;
  if (m_toggle_state == TS_AT_TOP)
    GoDown();
  else
    GoUp();
}

// --- func_trackautochange --------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_trackautochange, CFuncTrackAuto)

// Opens the track the train is to leave by and closes the other; a train
// waiting on the section starts again.
void CFuncTrackAuto::UpdateAutoTargets(int) {
  if (!m_trackTop || !m_trackBottom) return;
  CPathTrack *target = m_targetState == TS_AT_TOP ? m_trackTop->GetNext() : m_trackBottom->GetNext();
  CPathTrack *other = m_targetState == TS_AT_TOP ? m_trackBottom->GetNext() : m_trackTop->GetNext();
  if (target) {
    EnableNode(target, true);
    if (m_code == TRAIN_FOLLOWING && m_train && m_train->pev->speed == 0) m_train->Use(this, this, USE_ON, 0);
  }
  if (other) EnableNode(other, false);
}

void CFuncTrackAuto::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!m_use) return;
  CPathTrack *current = CurrentTrack();
  if (activator && FClassnameIs(activator->pev, "func_tracktrain")) {
    m_code = EvaluateTrain(current);
    if (m_code == TRAIN_FOLLOWING && m_toggle_state != m_targetState) {
      m_use = 0;
      if (m_toggle_state == TS_AT_TOP)
        GoDown();
      else
        GoUp();
    }
    return;
  }
  // A button chooses the track to deliver to, unless the train already
  // stands on the way out. With no train found, nothing stands there.
  CPathTrack *exit = current ? current->GetNext() : nullptr;
  if (exit && (!m_train || m_train->m_ppath != exit) && ShouldToggle(type, m_targetState))
    m_targetState = m_targetState == TS_AT_TOP ? TS_AT_BOTTOM : TS_AT_TOP;
  UpdateAutoTargets(m_targetState);
}
