// Two-state movers: linear and angular moves on the entity's own clock, the
// master lock and the sentence hooks of speaking movers.
#include <cstdlib>

#include "util.h"

// The framework's record keeps the activator in CBaseDelay and adds the
// speeds of the move under way.
TYPEDESCRIPTION CBaseToggle::m_SaveData[] = {
    DEFINE_FIELD(CBaseToggle, m_toggle_state, ftInteger),
    DEFINE_FIELD(CBaseToggle, m_flActivateFinished, ftTime),
    DEFINE_FIELD(CBaseToggle, m_flMoveDistance, ftFloat),
    DEFINE_FIELD(CBaseToggle, m_flWait, ftFloat),
    DEFINE_FIELD(CBaseToggle, m_flLip, ftFloat),
    DEFINE_FIELD(CBaseToggle, m_flTWidth, ftFloat),
    DEFINE_FIELD(CBaseToggle, m_flTLength, ftFloat),
    DEFINE_FIELD(CBaseToggle, m_vecPosition1, ftPosition),
    DEFINE_FIELD(CBaseToggle, m_vecPosition2, ftPosition),
    DEFINE_FIELD(CBaseToggle, m_vecAngle1, ftVector),
    DEFINE_FIELD(CBaseToggle, m_vecAngle2, ftVector),
    DEFINE_FIELD(CBaseToggle, m_cTriggersLeft, ftInteger),
    DEFINE_FIELD(CBaseToggle, m_flHeight, ftFloat),
#ifndef VT_FRAMEWORK
    DEFINE_FIELD(CBaseToggle, m_hActivator, ftHandle),
#endif
    DEFINE_FIELD(CBaseToggle, m_pfnCallWhenMoveDone, ftFunction),
    DEFINE_FIELD(CBaseToggle, m_vecFinalDest, ftPosition),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CBaseToggle, m_flLinearMoveSpeed, ftFloat),
    DEFINE_FIELD(CBaseToggle, m_flAngularMoveSpeed, ftFloat),
#endif
    DEFINE_FIELD(CBaseToggle, m_vecFinalAngle, ftVector),
    DEFINE_FIELD(CBaseToggle, m_sMaster, ftString),
    DEFINE_FIELD(CBaseToggle, m_bitsDamageInflict, ftInteger),
};
IMPLEMENT_SAVERESTORE(CBaseToggle, CBaseAnimating)

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu && !defined(VT_FRAMEWORK) && !defined(VT_OLDER_BASE)
static_assert(offsetof(CBaseToggle, m_toggle_state) == 176);
static_assert(offsetof(CBaseToggle, m_vecPosition1) == 204);
static_assert(offsetof(CBaseToggle, m_flHeight) == 256);
static_assert(offsetof(CBaseToggle, m_hActivator) == 264);
static_assert(offsetof(CBaseToggle, m_pfnCallWhenMoveDone) == 280);
static_assert(offsetof(CBaseToggle, m_vecFinalDest) == 296);
static_assert(offsetof(CBaseToggle, m_vecFinalAngle) == 308);
static_assert(offsetof(CBaseToggle, m_bitsDamageInflict) == 320);
static_assert(offsetof(CBaseToggle, m_sMaster) == 324);
#endif

namespace {

// Keys that hold a decimal number, and where it goes.
struct FloatKey {
  const char *name;
  float CBaseToggle::*member;
};
const FloatKey kFloatKeys[] = {
    {"lip", &CBaseToggle::m_flLip},
    {"wait", &CBaseToggle::m_flWait},
    {"distance", &CBaseToggle::m_flMoveDistance},
    {"delay", &CBaseToggle::m_flDelay},
};

// The remaining error a move corrects with one more, slow move.
constexpr float kArrivalTolerance = 0.03125f;
constexpr float kCorrectionSpeed = 100.0f;

// A move of endless travel time: standing still, with its arrival never due.
void WaitForever(entvars_t *pev, Vector entvars_t::*rate) {
  pev->*rate = Vector(0, 0, 0);
  pev->nextthink = -1;
}
constexpr int kVoiceChannel = 2;
constexpr int kNormalPitch = 100;

}  // namespace

void CBaseToggle::KeyValue(KeyValueData *kvd) {
  for (const FloatKey &key : kFloatKeys) {
    if (FStrEq(kvd->szKeyName, key.name)) {
      this->*key.member = UTIL_TextToFloat(kvd->szValue);
      kvd->fHandled = 1;
      return;
    }
  }
  if (FStrEq(kvd->szKeyName, "master")) {
    m_sMaster = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "killtarget")) {
    m_iszKillTarget = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

// The stock line's moves, on the mover's own clock (the framework moves in
// its desired pass).
// A speed of 0 (a map may say so) would take for ever: the mover keeps its
// place and no arrival comes due, without dividing by zero. A negative speed
// gives a travel time in the past: the arrival is due at once, so it runs now
// (a think time behind the mover's clock would never come), and its
// correcting move brings the mover home.
VT_REPLACEABLE void CBaseToggle::LinearMove(const Vector &destination, float speed) {
  m_vecFinalDest = destination;
  if (destination == pev->origin || speed < 0) {
    LinearMoveDone();
    return;
  }
  SetThink(&CBaseToggle::LinearMoveDone);
  if (speed == 0) {
    WaitForever(pev, &entvars_t::velocity);
    return;
  }
  const Vector delta = destination - pev->origin;
  const float travelTime = delta.Length() / speed;
  SetNextThink(travelTime);
  pev->velocity = delta / travelTime;
}

VT_REPLACEABLE void CBaseToggle::LinearMoveDone() {
  if ((m_vecFinalDest - pev->origin).Length() > kArrivalTolerance) {
    LinearMove(m_vecFinalDest, kCorrectionSpeed);
    return;
  }
  UTIL_SetOrigin(pev, m_vecFinalDest);
  pev->velocity = Vector(0, 0, 0);
  pev->nextthink = -1;
  if (m_pfnCallWhenMoveDone) (this->*m_pfnCallWhenMoveDone)();
}

VT_REPLACEABLE bool CBaseToggle::PendingMove(Vector *, Vector *, float *) { return false; }

VT_REPLACEABLE void CBaseToggle::AngularMove(const Vector &destinationAngles, float speed) {
  m_vecFinalAngle = destinationAngles;
  if (destinationAngles == pev->angles || speed < 0) {
    AngularMoveDone();
    return;
  }
  SetThink(&CBaseToggle::AngularMoveDone);
  if (speed == 0) {
    WaitForever(pev, &entvars_t::avelocity);
    return;
  }
  const Vector delta = destinationAngles - pev->angles;
  const float travelTime = delta.Length() / speed;
  SetNextThink(travelTime);
  pev->avelocity = delta / travelTime;
}

VT_REPLACEABLE void CBaseToggle::AngularMoveDone() {
  pev->angles = m_vecFinalAngle;
  pev->avelocity = Vector(0, 0, 0);
  pev->nextthink = -1;
  if (m_pfnCallWhenMoveDone) (this->*m_pfnCallWhenMoveDone)();
}

int CBaseToggle::IsLockedByMaster() {
  if (!FStringNull(m_sMaster) && !UTIL_IsMasterTriggered(m_sMaster, m_hActivator)) return 1;
  return 0;
}

namespace {

// The angle component a rotating mover turns: z, x or (neither flag) y.
int RotationAxis(int flags) {
  if (flags & SF_DOOR_ROTATE_Z) return 2;
  if (flags & SF_DOOR_ROTATE_X) return 0;
  return 1;
}

}  // namespace

VT_REPLACEABLE void CBaseToggle::AxisDir(entvars_t *pev) {
  static const Vector kDirections[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  pev->movedir = kDirections[RotationAxis(pev->spawnflags)];
}

float CBaseToggle::AxisValue(int flags, const Vector &angles) { return angles[RotationAxis(flags)]; }

float CBaseToggle::AxisDelta(int flags, const Vector &angle1, const Vector &angle2) {
  const int axis = RotationAxis(flags);
  return angle1[axis] - angle2[axis];
}

// "!name" is one sentence; any other name is a group, spoken as a random
// sentence of it. No mover of the base classes speaks (IsAllowedToSpeak
// answers 0).
void CBaseToggle::PlaySentence(const char *sentence, float duration, float volume, float attenuation) {
  if (!sentence || !IsAllowedToSpeak()) return;
  if (sentence[0] == '!')
    EMIT_SOUND_DYN(edict(), kVoiceChannel, sentence, volume, attenuation, 0, kNormalPitch);
  else
    SENTENCEG_PlayRndSz(edict(), sentence, volume, attenuation, 0, kNormalPitch);
}

void CBaseToggle::PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation,
                                       int concurrent, CBaseEntity *listener) {
  PlaySentence(sentence, duration, volume, attenuation);
}

void CBaseToggle::SentenceStop() {
  EMIT_SOUND_DYN(edict(), kVoiceChannel, "common/null.wav", 1.0f, 2.0f, 0, kNormalPitch);
}
