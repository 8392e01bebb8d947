// What the framework's trains add: angles brought into one turn as its trains
// need them, and the train sequence, which takes a path train to a
// destination corner forwards, backwards, the shorter way or straight there
// and gives it back on arrival (a track train it only binds).
#include "trains.h"

#include <cmath>

#include "framework_calls.h"
#include "movers.h"
#include "profile_hooks.h"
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

// --- func_train ------------------------------------------------------------------------

namespace {

constexpr float kTrainFirstLeg = 1.5f;  // an unnamed train sets off this long after activation
constexpr float kSoundRestart = 0.1f;

Vector ParentPlace(const CBaseEntity *entity) {
  return entity->m_pMoveWith ? entity->m_pMoveWith->pev->origin : Vector(0, 0, 0);
}

// How a corner changes the speed of the leg that starts there.
enum { kSpeedSet = 0, kSpeedAdd = 1, kSpeedTimed = 2 };

}  // namespace

CBaseEntity *FindOnPath(CBaseEntity *start, string_t target) {
  CBaseEntity *walk = start;
  for (int steps = 0; walk && steps < gpGlobals->max_entities; ++steps) {
    if (FStrEq(STRING(walk->pev->target), STRING(target))) return walk;
    walk = walk->GetNextTarget();
    if (walk == start) break;
  }
  return nullptr;
}

namespace {

// A turn over a leg of `time` seconds; a leg of no time or of no finite time
// (no distance, no speed) gives no turn.
Vector TurnRate(const Vector &turn, float time) {
  if (!(time > 0) || !std::isfinite(time)) return Vector(0, 0, 0);
  return turn / time;
}

}  // namespace

// Stands or stands on the corner with its origin (flag 2) or its middle.
Vector CFuncTrain::CornerPlace(const entvars_t *corner) const {
  return (pev->spawnflags & SF_TRAIN_ORIGIN_ON_CORNERS) ? corner->origin : corner->origin - BoxCentreOffset(pev);
}

void CFuncTrain::Precache() {
  CBasePlatTrain::Precache();
  // Restored while moving: the sound starts again, and the leg still ends
  // when it was due.
  if (m_iState != STATE_ON || FStringNull(pev->noise)) return;
  if (m_fStoredThink == 0) m_fStoredThink = m_fNextThink;
  SetThink(&CFuncTrain::SoundSetup);
  SetNextThink(kSoundRestart);
}

void CFuncTrain::SoundSetup() {
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), m_volume, kMoverAttenuation, 0, PITCH_NORM);
  SetNextThink(m_fStoredThink - pev->ltime);
  m_fStoredThink = 0;
  SetThink(&CBaseToggle::LinearMoveDone);
}

void CFuncTrain::ThinkCorrection() {
  if (m_fStoredThink != 0 && pev->nextthink != m_fPevNextThink) m_fStoredThink += pev->nextthink - m_fPevNextThink;
  CBasePlatTrain::ThinkCorrection();
}

void CFuncTrain::PostSpawn() {
  m_iState = STATE_OFF;
  CBaseEntity *corner = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  if (!corner) {
    ALERT(at_console, "Missing train target \"%s\"\n", STRING(pev->target));
    return;
  }
  pev->message = corner->pev->targetname;
  pev->target = corner->pev->target;
  m_pevCurrentTarget = corner;
  if (pev->avelocity != Vector(0, 0, 0)) {
    m_vecAvelocity = pev->avelocity;
    UTIL_SetAvelocity(this, Vector(0, 0, 0));
  }
  const Vector place = CornerPlace(corner->pev);
  m_vecSpawnDisplacement = m_vecSpawnDisplacement + (place - pev->origin);
  UTIL_AssignOrigin(this, place);
  if (FStringNull(pev->targetname) || (pev->spawnflags & SF_TRAIN_START_MOVING)) {
    SetThink(&CFuncTrain::ThinkDoNext);
    SetNextThink(kTrainFirstLeg);
  } else {
    pev->spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
  }
}

// Never sets off while the level's clock still stands at its start.
void CFuncTrain::ThinkDoNext() {
  SetNextThink(kFirstThink);
  if (gpGlobals->time != 1.0f) SetThink(&CFuncTrain::Next);
}

// The corner the train leaves sets the leg: its speed by mode, its turn
// rate, and the angles it takes there.
void CFuncTrain::TakeCornerSettings(entvars_t *from, CBaseEntity *to) {
  if (from->speed != 0) {
    switch (static_cast<int>(from->armortype)) {
      case kSpeedSet:
        pev->speed = from->speed;
        ALERT(at_aiconsole, "Train %s speed set to %4.2f\n", STRING(pev->targetname), pev->speed);
        break;
      case kSpeedAdd:
        pev->speed += from->speed;
        ALERT(at_aiconsole, "Train %s speed accel to %4.2f\n", STRING(pev->targetname), pev->speed);
        break;
      case kSpeedTimed:
        pev->speed = (CornerPlace(to->pev) - pev->origin).Length() / from->speed;
        ALERT(at_aiconsole, "Train %s speed to %4.2f (timed)\n", STRING(pev->targetname), pev->speed);
        break;
      default:
        break;
    }
  }
  if (from->spawnflags & SF_CORNER_TURNSPEED) {
    m_vecAvelocity = to->pev->avelocity;
    UTIL_SetAvelocity(this, m_vecAvelocity);
  }
  if (from->armorvalue != 0) UTIL_SetAngles(this, from->angles);
}

void CFuncTrain::Halt() {
  UTIL_SetVelocity(this, Vector(0, 0, 0));
  UTIL_SetAvelocity(this, Vector(0, 0, 0));
  m_iState = STATE_OFF;
  PlayStopSounds();
}

void CFuncTrain::StopAtEnd() { Halt(); }

void CFuncTrain::LeaveFor(CBaseEntity *corner) {
  pev->message = pev->target;
  // Driven backwards, the corner after this one is the one whose target it
  // is, found along the path from the sequence's destination.
  CTrainSequence *sequence = m_pSequence;
  if ((pev->spawnflags & SF_TRAIN_REVERSE) && sequence) {
    CBaseEntity *before = FindOnPath(sequence->m_pDestination, pev->target);
    if (before) pev->target = before->pev->targetname;
  } else {
    pev->target = corner->pev->target;
  }
  m_flWait = corner->GetDelay();
  if (entvars_t *from = CurrentCorner()) TakeCornerSettings(from, corner);
  m_pevCurrentTarget = corner;
  pev->enemy = corner->edict();

  const Vector place = CornerPlace(corner->pev);
  if (corner->pev->spawnflags & SF_CORNER_TELEPORT) {
    pev->effects |= EF_NOINTERP;
    UTIL_AssignOrigin(this, place);
    if (corner->pev->armorvalue != 0) UTIL_SetAngles(this, corner->pev->angles);
    Wait();
    return;
  }
  // A train that passes a corner without stopping keeps its sound running.
  if (m_iState == STATE_OFF && !FStringNull(pev->noise)) {
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), m_volume, kMoverAttenuation, 0, PITCH_NORM);
  }
  pev->effects &= ~EF_NOINTERP;
  SetMoveDone(&CFuncTrain::Wait);
  if (corner->pev->armorvalue != 0) {
    Vector angles = pev->angles;
    FixupAngles(angles);
    UTIL_SetAngles(this, angles);
    const float time = (corner->pev->origin - pev->origin).Length() / pev->speed;
    m_vecAvelocity = TurnRate(corner->pev->angles - angles, time);
  }
  UTIL_SetAvelocity(this, m_vecAvelocity);
  m_iState = STATE_ON;
  LinearMove(place - ParentPlace(this), pev->speed);
}

void CFuncTrain::Wait() {
  entvars_t *corner = CurrentCorner();
  if (CTrainSequence *sequence = m_pSequence) {
    if (!sequence->m_pTrain && !sequence->m_pTrackTrain)
      ALERT(at_error, "scripted_trainsequence: ArrivalNotify without a train!?\n");
    else if (corner && sequence->m_pDestination.Get() == ENT(corner))
      sequence->EndThink();
  }
  if (ArriveAt(CurrentCorner())) {
    Halt();
    DontThink();
    return;
  }
  if (m_flWait != 0) {
    Halt();
    SetNextThink(m_flWait);
    SetThink(&CFuncTrain::Next);
    return;
  }
  Next();
}

bool CFuncTrain::TurnedBy(USE_TYPE type) { return ShouldToggle(type); }

// Its children are put back where they belong before it pushes.
void CFuncTrain::Blocked(CBaseEntity *other) {
  UTIL_AssignOrigin(this, pev->origin);
  if (gpGlobals->time < m_flActivateFinished) return;
  m_flActivateFinished = gpGlobals->time + kBlockedDamageInterval;
  if (pev->dmg != 0) other->TakeDamage(pev, pev, pev->dmg, DMG_CRUSH);
}

void CFuncTrain::OverrideReset() {
  if (m_iState != STATE_ON) return;
  pev->target = pev->message;
  if (!GetNextTarget()) {
    DontThink();
    UTIL_SetVelocity(this, Vector(0, 0, 0));
    m_iState = STATE_OFF;
    return;
  }
  SetThink(&CFuncTrain::Next);
  SetNextThink(kFirstThink);
}

void CFuncTrain::StartSequence(CTrainSequence *sequence) {
  m_pSequence = sequence;
  pev->spawnflags &= ~SF_TRAIN_WAIT_RETRIGGER;
}

void CFuncTrain::StopSequence() {
  m_pSequence = nullptr;
  pev->spawnflags &= ~SF_TRAIN_REVERSE;
  Use(this, this, USE_OFF, 0);
}

void CFuncTrain::ReadyToSpawn() {
  if (FStringNull(pev->target)) ALERT(at_console, "func_train \"%s\" has no target\n", STRING(pev->targetname));
  if (pev->dmg == 0)
    pev->dmg = kDefaultTrainDamage;
  else if (pev->dmg == -1)
    pev->dmg = 0;  // pushes without hurting
  m_iState = STATE_OFF;
}

// --- func_tracktrain -------------------------------------------------------------------

// Its sounds are its map's or the defaults, and it arrives exactly at its
// think time.
const char *CFuncTrackTrain::StartSound() const { return STRING(pev->noise2); }
const char *CFuncTrackTrain::BrakeSound() const { return STRING(pev->noise1); }

void CFuncTrackTrain::ReadyToSpawn() {
  // The map's turn rate drives the axes the track does not steer.
  m_vecBaseAvel = pev->avelocity;
  if (FStringNull(pev->target)) {
    if (FStringNull(pev->targetname))
      ALERT(at_console, "func_tracktrain with no target\n");
    else
      ALERT(at_console, "func_tracktrain %s has no target\n", STRING(pev->targetname));
  }
}

void CFuncTrackTrain::ReadySounds() {
  if (FStringNull(pev->noise1)) pev->noise1 = MAKE_STRING(kTrainBrake);
  if (FStringNull(pev->noise2)) pev->noise2 = MAKE_STRING(kTrainStart);
}

void CFuncTrackTrain::ThinkIn(float delay) { SetNextThink(delay, 1); }

// The think that moves it: the step waits for the desired pass, after its
// parent and the frame's other movers have moved.
void CFuncTrackTrain::SetMotionThink() { SetThink(&CFuncTrackTrain::PostponeNext); }

bool CFuncTrackTrain::FixedTurn() const { return (pev->spawnflags & SF_TRACKTRAIN_FIXED_TURN) != 0; }

void CFuncTrackTrain::PostponeNext() { UTIL_DesiredAction(this); }

// The throttle in quarter steps, truncated towards zero. A top speed that
// rounds to 0 (a track's added or timed speed may make it so) steps as if it
// were 1 of its sign.
float CFuncTrackTrain::Throttle() const {
  int top = UTIL_WholeNumber(m_speed);
  if (top == 0) top = m_speed < 0 ? -1 : 1;
  return static_cast<float>(UTIL_WholeNumber(pev->speed * 4) / top) * 0.25f;
}

// Steered along the track towards the point ahead, except on the axes the
// map fixes; banks in curves judged by the yaw rate it had.
void CFuncTrackTrain::SteerAlong(const Vector &nextFront, bool onTrack) {
  const Vector target = AnglesToward(nextFront, onTrack);
  Vector rate;
  rate.x = (pev->spawnflags & SF_TRACKTRAIN_NOPITCH) ? m_vecBaseAvel.x
                                                     : UTIL_AngleDistance(target.x, pev->angles.x) * 10;
  rate.y = (pev->spawnflags & SF_TRACKTRAIN_FIXED_YAW) ? m_vecBaseAvel.y
                                                       : UTIL_AngleDistance(target.y, pev->angles.y) * 10;
  rate.z = m_flBank == 0 ? m_vecBaseAvel.z : BankRate(pev->avelocity.y, pev->angles.z, m_flBank);
  UTIL_SetAvelocity(this, rate);
}

// What the track node the train passes asks of it: a turn, a speed, and a
// turn towards the angles of the node after it.
void CFuncTrackTrain::PassNodeTurns(CPathTrack *passed) {
  const float throttle = Throttle();
  entvars_t *node = passed->pev;
  if (node->armorvalue == 1 && FixedTurn()) UTIL_SetAngles(this, node->angles - Vector(0, 180, 0));
  if (node->frags == 2) {
    pev->spawnflags &= ~(SF_TRACKTRAIN_SCALED_TURN | SF_TRACKTRAIN_FIXED_TURN);
  } else if (node->spawnflags & SF_PATH_TURNSPEED) {
    if (node->frags == 1) {
      m_vecMasterAvel = node->avelocity;
      UTIL_SetAvelocity(this, m_vecMasterAvel * throttle);
      pev->spawnflags |= SF_TRACKTRAIN_SCALED_TURN | SF_TRACKTRAIN_FIXED_TURN;
    } else if (node->frags == 0) {
      UTIL_SetAvelocity(this, node->avelocity);
      pev->spawnflags |= SF_TRACKTRAIN_FIXED_TURN;
      pev->spawnflags &= ~SF_TRACKTRAIN_SCALED_TURN;
    }
  }
  CPathTrack *after = pev->speed > 0 ? passed->GetNext() : passed->GetPrevious();
  // A timed speed or a turn needs the way to the next node: without one
  // neither is taken.
  const float toAfter = after ? (after->pev->origin - pev->origin).Length() : 0;
  if (node->speed != 0) {
    const char *report = nullptr;
    switch (static_cast<int>(node->armortype)) {
      case 0:
        if (pev->spawnflags & SF_TRACKTRAIN_NOCONTROL) pev->speed = node->speed;
        report = "TrackTrain %s speed set to %4.2f\n";
        break;
      case 1:
        m_speed += node->speed;
        report = "TrackTrain %s speed accel to %4.2f\n";
        break;
      case 2:
        if (after) {
          m_speed = toAfter / node->speed;
          report = "TrackTrain %s speed to %4.2f (timed)\n";
        }
        break;
      case 3:
        m_speed = node->speed;
        report = "TrackTrain %s master speed set to %4.2f\n";
        break;
      default:
        break;
    }
    if (report && static_cast<int>(node->armortype) != 0) {
      pev->impulse = UTIL_WholeNumber(m_speed);
      pev->speed = m_speed * throttle;
    }
    if (report) ALERT(at_aiconsole, report, STRING(pev->targetname), pev->speed);
  }
  if (!after || after->pev->armorvalue != 1) return;
  pev->spawnflags |= SF_TRACKTRAIN_SCALED_TURN | SF_TRACKTRAIN_FIXED_TURN;
  Vector own = pev->angles;
  FixupAngles(own);
  UTIL_SetAngles(this, own);
  Vector turn;
  for (int i = 0; i < 3; ++i)
    turn[i] = throttle > 0 ? UTIL_AngleDistance(after->pev->angles[i], own[i])
                           : UTIL_AngleDistance(own[i], after->pev->angles[i]);
  turn.y += turn.y > 0 ? -180 : 180;
  const float time = toAfter / m_speed;
  m_vecMasterAvel = time > 0 && std::isfinite(time) ? turn / time : Vector(0, 0, 0);
  UTIL_SetAvelocity(this, m_vecMasterAvel * throttle);
}

// The motion step, in the desired pass: a tenth of a second's way along the
// track at the current speed, steering, and what the nodes passed ask.
void CFuncTrackTrain::DesiredAction() {
  if (pev->speed == 0 || !m_ppath) {
    UTIL_SetVelocity(this, Vector(0, 0, 0));
    // Standing, it keeps no turn but its own (a track changer lent it one).
    if (pev->speed == 0 && !FixedTurn()) UTIL_SetAvelocity(this, Vector(0, 0, 0));
    DontThink();
    ALERT(at_aiconsole, pev->speed == 0 ? "TRAIN(%s): Speed is 0\n" : "TRAIN(%s): Lost path\n",
          STRING(pev->targetname));
    StopSound();
    return;
  }
  const TrackStep step = StepAlongTrack();
  if (!FixedTurn()) SteerAlong(step.front, step.reached != nullptr);
  if (!step.reached) {
    RollIntoDeadEnd(step.place);
    return;
  }
  if (step.reached != m_ppath) PassNodeTurns(PassNode(step.reached));
  SetThink(&CFuncTrackTrain::PostponeNext);
  NextThink(kTrackKeepAlive, 1);
}

// A set throttle turns it at that share of the turn rate a track node gave.
void CFuncTrackTrain::TurnWithThrottle(float throttle) {
  if (pev->spawnflags & SF_TRACKTRAIN_SCALED_TURN) UTIL_SetAvelocity(this, m_vecMasterAvel * throttle);
}

// Its next step waits for the desired pass.
void CFuncTrackTrain::MoveOn() { UTIL_DesiredAction(this); }

// A turn speed for the trains that pass: three numbers into avelocity, marked
// by a spawn flag; an empty value gives none.
bool TakeTurnSpeed(CBaseEntity *node, KeyValueData *kvd, int flag) {
  if (!FStrEq(kvd->szKeyName, "turnspeed")) return false;
  if (kvd->szValue[0] != '\0') {
    UTIL_StringToVector(&node->pev->avelocity.x, kvd->szValue);
    node->pev->spawnflags |= flag;
  }
  kvd->fHandled = 1;
  return true;
}
