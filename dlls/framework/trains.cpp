// What the framework's trains add: angles brought into one turn as its trains
// need them, and the train sequence, which takes a path train to a
// destination corner forwards, backwards, the shorter way or straight there
// and gives it back on arrival (a track train it only binds).
#include "trains.h"

#include <cmath>

#include "util.h"

namespace {

// Past this many degrees an angle is first reduced to one turn: stepping by
// 360 would not change it.
constexpr float kHugeAngle = 3600;

float FixupAngle(float angle) {
  if (!std::isfinite(angle)) {
    ALERT(at_console, "NaN error during Fix!\n");
    return angle;
  }
  if (std::fabs(angle) > kHugeAngle) angle = std::fmod(angle, 360.0f);
  while (angle < 0) angle += 360;
  while (angle > 360) angle -= 360;
  return angle;
}

enum { SF_SEQUENCE_REMOVE = 2, SF_SEQUENCE_STRAIGHT = 4, SF_SEQUENCE_DEBUG = 8 };
enum { kWayForwards = 1, kWayBackwards = 2, kWayStop = 3, kWayShortest = 4 };

constexpr float kStopDelay = 0.1f;
// The shorter way is looked for this many corners ahead and behind.
constexpr int kShortestSteps = 10;

// One walker of the search for the shorter way: where it stands, the origin
// it last stood on and the length walked so far.
struct Walker {
  CBaseEntity *at;
  Vector last;
  float length;

  // Adds the step onto the current corner; false when it stands on `goal`
  // (it stays there), else moves on along the path.
  bool Step(CBaseEntity *goal) {
    length += (at->pev->origin - last).Length();
    last = at->pev->origin;
    if (at == goal) return false;
    at = at->GetNextTarget();
    return true;
  }
};

}  // namespace

// Each angle into 0..360, a full turn staying 360; an angle that is not a
// number or infinite is reported and left.
void FixupAngles(Vector &v) {
  v.x = FixupAngle(v.x);
  v.y = FixupAngle(v.y);
  v.z = FixupAngle(v.z);
}

LINK_ENTITY_TO_CLASS(scripted_trainsequence, CTrainSequence)

TYPEDESCRIPTION CTrainSequence::m_SaveData[] = {
    DEFINE_FIELD(CTrainSequence, m_iszEntity, ftString),
    DEFINE_FIELD(CTrainSequence, m_iszDestination, ftString),
    DEFINE_FIELD(CTrainSequence, m_pDestination, ftHandle),
    DEFINE_FIELD(CTrainSequence, m_iszTerminate, ftString),
    DEFINE_FIELD(CTrainSequence, m_fDuration, ftFloat),
    DEFINE_FIELD(CTrainSequence, m_iDirection, ftInteger),
    DEFINE_FIELD(CTrainSequence, m_iPostDirection, ftInteger),
    DEFINE_FIELD(CTrainSequence, m_pTrain, ftHandle),
    DEFINE_FIELD(CTrainSequence, m_pTrackTrain, ftHandle),
};

IMPLEMENT_SAVERESTORE(CTrainSequence, CBaseEntity)

void CTrainSequence::KeyValue(KeyValueData *kvd) {
  const struct {
    const char *key;
    string_t *text;
  } kTexts[] = {{"m_iszEntity", &m_iszEntity}, {"m_iszDestination", &m_iszDestination},
                {"m_iszTerminate", &m_iszTerminate}};
  const struct {
    const char *key;
    int *number;
  } kNumbers[] = {{"m_iDirection", &m_iDirection}, {"m_iPostDirection", &m_iPostDirection}};
  for (const auto &field : kTexts) {
    if (!FStrEq(kvd->szKeyName, field.key)) continue;
    *field.text = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  for (const auto &field : kNumbers) {
    if (!FStrEq(kvd->szKeyName, field.key)) continue;
    *field.number = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  CBaseEntity::KeyValue(kvd);
}

void CTrainSequence::Fire(string_t name) {
  if (!FStringNull(name)) FireTargets(STRING(name), this, this, USE_TOGGLE, 0);
}

void CTrainSequence::GiveBack() {
  if (CFuncTrain *train = m_pTrain) train->StopSequence();
  m_pTrain = nullptr;
  if (pev->spawnflags & SF_SEQUENCE_REMOVE) UTIL_Remove(this);
}

// A path train is given back where it is; a bound track train stays bound.
// Either way the terminate target fires.
void CTrainSequence::HandBack() {
  if (m_pTrain) {
    GiveBack();
    Fire(m_iszTerminate);
  } else if (m_pTrackTrain) {
    Fire(m_iszTerminate);
  } else {
    ALERT(at_error, "scripted_trainsequence: StopSequence without a train!?\n");
  }
}

// Stopped before the train arrived.
void CTrainSequence::Stop() {
  DontThink();
  HandBack();
}

void CTrainSequence::EndThink() {
  HandBack();
  Fire(pev->target);
}

void CTrainSequence::TimeOutThink() { Stop(); }

void CTrainSequence::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type)) return;
  if (GetState() != STATE_OFF) {
    Stop();
    return;
  }
  CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszEntity), activator);
  if (!found) {
    ALERT(at_error, "Missing train \"%s\" for scripted_trainsequence %s!\n", STRING(m_iszEntity),
          STRING(pev->targetname));
    return;
  }
  CBaseEntity *destination = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszDestination), activator);
  m_pDestination = destination;
  if (pev->spawnflags & SF_SEQUENCE_DEBUG) {
    ALERT(at_console, "trainsequence \"%s\" found train \"%s\"", STRING(pev->targetname),
          STRING(found->pev->targetname));
    if (destination)
      ALERT(at_console, "found destination %s\n", STRING(destination->pev->targetname));
    else
      ALERT(at_console, "missing destination\n");
  }

  if (FClassnameIs(found->pev, "func_train")) {
    CFuncTrain *train = static_cast<CFuncTrain *>(found);
    if (train->m_pSequence) return;
    train->StartSequence(this);
    m_pTrain = train;
    if (pev->spawnflags & SF_SEQUENCE_STRAIGHT) {
      // Straight there; without a destination the train is only taken.
      if (destination) {
        train->pev->target = destination->pev->targetname;
        train->Next();
      }
    } else {
      int way = m_iDirection;
      if (way == kWayShortest) way = ShortestWay();
      switch (way) {
        case kWayForwards:
          Forwards();
          break;
        case kWayBackwards:
          Backwards();
          break;
        case kWayStop:
          SetThink(&CTrainSequence::EndThink);
          SetNextThink(kStopDelay);
          return;
        default:
          break;
      }
    }
  } else if (FClassnameIs(found->pev, "func_tracktrain")) {
    CFuncTrackTrain *train = static_cast<CFuncTrackTrain *>(found);
    if (train->m_pSequence) return;
    train->StartSequence(this);
    m_pTrackTrain = train;
  } else {
    ALERT(at_error, "scripted_trainsequence %s can't affect %s \"%s\": not a train!\n", STRING(pev->targetname),
          STRING(found->pev->classname), STRING(found->pev->targetname));
    return;
  }
  if (m_fDuration != 0) {
    SetThink(&CTrainSequence::TimeOutThink);
    SetNextThink(m_fDuration);
  }
}

// On to the corner it was travelling to, and along its path from there.
void CTrainSequence::Forwards() {
  CFuncTrain *train = m_pTrain;
  train->pev->target = train->pev->message;
  train->Next();
}

// Turned round towards the corner before the one it was travelling to.
void CTrainSequence::Backwards() {
  CFuncTrain *train = m_pTrain;
  if (train->pev->spawnflags & SF_TRAIN_REVERSE) return;
  train->pev->spawnflags |= SF_TRAIN_REVERSE;
  CBaseEntity *destination = m_pDestination;
  CBaseEntity *before = FindOnPath(destination, train->pev->message);
  if (!before) {
    ALERT(at_error, "Found no path to reach destination! (train has t %s, m %s; dest is %s)\n",
          STRING(train->pev->target), STRING(train->pev->message),
          destination ? STRING(destination->pev->targetname) : "");
    return;
  }
  CBaseEntity *after = before->GetNextTarget();
  train->pev->enemy = after ? after->edict() : nullptr;
  train->pev->target = before->pev->targetname;
  train->m_pevCurrentTarget = nullptr;
  train->Next();
}

// Two walkers, one from the corner ahead of the train to the destination,
// one from the destination to that corner; the first to arrive with the
// shorter length decides, ties go forwards. Without a destination or a
// corner ahead, or undecided after the last step, the train stops.
int CTrainSequence::ShortestWay() {
  CBaseEntity *destination = m_pDestination;
  CFuncTrain *train = m_pTrain;
  CBaseEntity *ahead = UTIL_FindEntityByTargetname(nullptr, STRING(train->pev->message));
  if (!destination || !ahead) return kWayStop;
  const entvars_t *t = train->pev;
  const Vector from =
      (t->spawnflags & SF_TRAIN_ORIGIN_ON_CORNERS) ? t->origin : t->origin + (t->mins + t->maxs) * 0.5f;
  const float toAhead = (ahead->pev->origin - from).Length();
  Walker forwards{ahead, ahead->pev->origin, toAhead};
  Walker backwards{destination, destination->pev->origin, -toAhead};
  for (int step = 1; step <= kShortestSteps; ++step) {
    int decision = 0;
    if (forwards.at && !forwards.Step(destination) && (backwards.length >= forwards.length || !backwards.at))
      decision = kWayForwards;
    if (backwards.at && !backwards.Step(ahead) && (forwards.length > backwards.length || !forwards.at))
      decision = kWayBackwards;
    if (step == kShortestSteps) return kWayStop;
    if (decision) return decision;
  }
  return kWayStop;
}
