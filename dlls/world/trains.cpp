// Trains that follow path corners, track trains with their controls, and
// the shooting-range target that travels path corners like a train.
#include "trains.h"

#include <cmath>
#include <cstdlib>

#include "basemonster.h"
#include "library_data.h"
#include "movers.h"
#include "profile_hooks.h"
#include "util.h"

namespace {

constexpr float kDefaultTrainSpeed = 100;
constexpr float kDefaultTrainVolume = 0.85f;

constexpr float kTrackTrainStep = 0.1f;      // a moving track train aims this far ahead in time
constexpr float kTrackLookAhead = 100;       // how far ahead a train without wheels looks
constexpr float kControlHeadroom = 72;       // a driver stands on the train
constexpr float kTrainStartPitch = 60;
constexpr float kTrainMaxPitch = 200;
constexpr float kTrainMaxSpeed = 1000;
constexpr float kPassengerLift = 50;
constexpr float kNearestTrackRange = 1024;
constexpr int kMaxDeadEndSteps = 4096;       // a track longer than this is a loop
constexpr int kTrainEventFlags = 10;         // reliable update

const char *const kTrackTrainSounds[] = {"plats/ttrain1.wav", "plats/ttrain2.wav", "plats/ttrain3.wav",
                                         "plats/ttrain4.wav", "plats/ttrain6.wav", "plats/ttrain7.wav"};

// Degrees brought into 0..360.
float FixupAngle(float angle) {
  angle = std::fmod(angle, 360.0f);  // adding 360 to a huge angle leaves it as it was
  while (angle < 0) angle += 360;
  while (angle > 360) angle -= 360;
  return angle;
}

}  // namespace

Vector BoxCentreOffset(const entvars_t *pev) { return (pev->mins + pev->maxs) * 0.5f; }

float BankRate(float yawRate, float roll, float bank) {
  if (yawRate < -5) return UTIL_AngleDistance(UTIL_ApproachAngle(-bank, roll, bank * 2), roll);
  if (yawRate > 5) return UTIL_AngleDistance(UTIL_ApproachAngle(bank, roll, bank * 2), roll);
  return UTIL_AngleDistance(UTIL_ApproachAngle(0, roll, bank * 4), roll) * 4;
}

VT_REPLACEABLE void FixupAngles(Vector &v) {
  v.x = FixupAngle(v.x);
  v.y = FixupAngle(v.y);
  v.z = FixupAngle(v.z);
}

CPathTrack *PlaceAtTrackStart(CBaseEntity *mover, float length, float height, bool noPitch) {
  return PlaceOnTrack(mover, g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(mover->pev->target)),
                      length, height, noPitch);
}

CPathTrack *PlaceOnTrack(CBaseEntity *mover, edict_t *found, float length, float height, bool noPitch) {
  if (FNullEnt(found)) return nullptr;
  if (!FClassnameIs(VARS(found), "path_track")) {
    ALERT(at_error, "func_track_train must be on a path of path_track\n");
    return nullptr;
  }
  CPathTrack *path = CPathTrack::Instance(found);
  if (!path) return nullptr;

  const Vector node = path->pev->origin;
  const Vector start = node + Vector(0, 0, height);
  Vector look = node;
  path->LookAhead(&look, length, 0);
  look.z += height;

  // The model faces backwards along the track.
  Vector angles = UTIL_VecToAngles(look - start);
  angles.y += 180;
  if (noPitch) angles.x = 0;
  UTIL_SetAngles(mover, angles);
  UTIL_AssignOrigin(mover, start);
  return path;
}

CPathTrack *NearestTrackNode(CBaseEntity *mover) {
  entvars_t *pev = mover->pev;
  CBaseEntity *nearest = nullptr;
  float best = 0;
  for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, pev->origin, kNearestTrackRange); e;
       e = UTIL_FindEntityInSphere(e, pev->origin, kNearestTrackRange)) {
    if ((e->pev->flags & (FL_CLIENT | FL_MONSTER)) || !FClassnameIs(e->pev, "path_track")) continue;
    const float distance = (pev->origin - e->pev->origin).Length();
    if (!nearest || distance < best) {
      nearest = e;
      best = distance;
    }
  }
  if (!nearest) {
    ALERT(at_console, "Can't find a nearby track !!!\n");
    return nullptr;
  }
  ALERT(at_aiconsole, "TRAIN: %s, Nearest track is %s\n", STRING(pev->targetname),
        STRING(nearest->pev->targetname));
  CPathTrack *node = static_cast<CPathTrack *>(nearest);
  CPathTrack *next = node->GetNext();
  if (next && (pev->origin - next->pev->origin).Length() < best) node = next;
  return node;
}

void ControlsBox(const entvars_t *pev, const entvars_t *controls, Vector *mins, Vector *maxs) {
  const Vector offset = controls->origin - pev->oldorigin;
  *mins = controls->mins + offset;
  *maxs = controls->maxs + offset;
}

int InControlsBox(entvars_t *pev, const entvars_t *test, const Vector &mins, const Vector &maxs) {
  UTIL_MakeVectors(pev->angles);
  const Vector offset = test->origin - pev->origin;
  const Vector local(DotProduct(offset, gpGlobals->forward), -DotProduct(offset, gpGlobals->right),
                     DotProduct(offset, gpGlobals->up));
  for (int i = 0; i < 3; ++i)
    if (local[i] < mins[i] || local[i] > maxs[i]) return 0;
  return 1;
}

// --- func_train ------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_train, CFuncTrain)

TYPEDESCRIPTION CFuncTrain::m_SaveData[] = {
    DEFINE_FIELD(CFuncTrain, m_sounds, ftInteger),
    DEFINE_FIELD(CFuncTrain, m_pevCurrentTarget, ftHandle),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CFuncTrain, m_iState, ftInteger),
    DEFINE_FIELD(CFuncTrain, m_fStoredThink, ftTime),
    DEFINE_FIELD(CFuncTrain, m_pSequence, ftHandle),
    DEFINE_FIELD(CFuncTrain, m_vecAvelocity, ftVector),
#else
    DEFINE_FIELD(CFuncTrain, m_activated, ftBoolean),
#endif
};

IMPLEMENT_SAVERESTORE(CFuncTrain, CBasePlatTrain)

void CFuncTrain::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "sounds")) {
    m_sounds = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBasePlatTrain::KeyValue(kvd);
  }
}

void CFuncTrain::Spawn() {
  Precache();
  if (pev->speed == 0) pev->speed = kDefaultTrainSpeed;
  ReadyToSpawn();
  pev->movetype = MOVETYPE_PUSH;
  pev->solid = (pev->spawnflags & SF_TRAIN_PASSABLE) ? SOLID_NOT : SOLID_BSP;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  UTIL_SetOrigin(pev, pev->origin);
  if (m_volume == 0) m_volume = kDefaultTrainVolume;
}

// Fires the corner's message (once only, with its flag); true when the train
// is to wait there for a use.
bool CFuncTrain::ArriveAt(entvars_t *corner) {
  if (corner && !FStringNull(corner->message)) {
    FireTargets(STRING(corner->message), this, this, USE_TOGGLE, 0);
    if (corner->spawnflags & SF_CORNER_FIREONCE) corner->message = 0;
  }
  if (!(corner && (corner->spawnflags & SF_CORNER_WAITFORTRIG)) && !(pev->spawnflags & SF_TRAIN_WAIT_RETRIGGER))
    return false;
  pev->spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
  return true;
}

void CFuncTrain::Next() {
  // Corners it reaches at once (teleports, no distance, no wait) pass it on
  // within this call: a ring of them stops the train, as a missing corner does.
  CFiringGuard guard(this, "passing corners");
  CBaseEntity *corner = guard.Refused() ? nullptr : GetNextTarget();
  if (corner)
    LeaveFor(corner);
  else
    StopAtEnd();
}

void CFuncTrain::PlayStopSounds() {
  if (!FStringNull(pev->noise))
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
  if (!FStringNull(pev->noise1))
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, STRING(pev->noise1), m_volume, kMoverAttenuation, 0, PITCH_NORM);
}

#ifndef VT_FRAMEWORK
void CFuncTrain::ReadyToSpawn() {
  if (FStringNull(pev->target)) ALERT(at_console, "FuncTrain with no target\n");
  if (pev->dmg == 0) pev->dmg = kDefaultTrainDamage;
  m_activated = 0;
}

// A train whose first corner names nothing has nowhere to stand and stays
// where the map put it.
void CFuncTrain::Activate() {
  if (m_activated) return;
  m_activated = 1;
  edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(pev->target));
  if (FNullEnt(found)) return;
  entvars_t *corner = VARS(found);
  pev->target = corner->target;
  m_pevCurrentTarget.Set(ENT(corner));
  UTIL_SetOrigin(pev, corner->origin - BoxCentreOffset(pev));
  if (FStringNull(pev->targetname)) {
    SetNextThink(kFirstThink);
    SetThink(&CFuncTrain::Next);
  } else {
    pev->spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
  }
}
#endif

VT_REPLACEABLE void CFuncTrain::Precache() { CBasePlatTrain::Precache(); }

VT_REPLACEABLE void CFuncTrain::StopAtEnd() { PlayStopSounds(); }

VT_REPLACEABLE void CFuncTrain::LeaveFor(CBaseEntity *corner) {
  pev->message = pev->target;
  pev->target = corner->pev->target;
  m_flWait = corner->GetDelay();

  // A corner's speed holds from the moment the train leaves it.
  if (entvars_t *from = CurrentCorner(); from && from->speed != 0) {
    pev->speed = from->speed;
    ALERT(at_aiconsole, "Train %s speed to %4.2f\n", STRING(pev->targetname), pev->speed);
  }
  m_pevCurrentTarget.Set(corner->edict());
  pev->enemy = corner->edict();

  const Vector dest = corner->pev->origin - BoxCentreOffset(pev);
  if (corner->pev->spawnflags & SF_CORNER_TELEPORT) {
    pev->effects |= EF_NOINTERP;
    UTIL_SetOrigin(pev, dest);
    Wait();
    return;
  }
  if (!FStringNull(pev->noise)) {
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), m_volume, kMoverAttenuation, 0, PITCH_NORM);
  }
  pev->effects &= ~EF_NOINTERP;
  SetMoveDone(&CFuncTrain::Wait);
  LinearMove(dest, pev->speed);
}

VT_REPLACEABLE void CFuncTrain::Wait() {
  if (ArriveAt(CurrentCorner())) {
    PlayStopSounds();
    DontThink();
    return;
  }
  if (m_flWait != 0) {
    SetNextThink(m_flWait);
    PlayStopSounds();
    SetThink(&CFuncTrain::Next);
    return;
  }
  Next();
}

VT_REPLACEABLE bool CFuncTrain::TurnedBy(USE_TYPE) { return true; }

// Stopped by a use, it stands where it is; its moving sound goes on.
VT_REPLACEABLE void CFuncTrain::Halt() {
  pev->velocity = Vector(0, 0, 0);
  if (!FStringNull(pev->noise1))
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, STRING(pev->noise1), m_volume, kMoverAttenuation, 0, PITCH_NORM);
}

VT_REPLACEABLE void CFuncTrain::Blocked(CBaseEntity *other) {
  if (gpGlobals->time < m_flActivateFinished) return;
  m_flActivateFinished = gpGlobals->time + kBlockedDamageInterval;
  other->TakeDamage(pev, pev, pev->dmg, DMG_CRUSH);
}

VT_REPLACEABLE void CFuncTrain::OverrideReset() {
  if (pev->velocity == Vector(0, 0, 0) || pev->nextthink == 0) return;
  pev->target = pev->message;
  if (!GetNextTarget()) {
    DontThink();
    pev->velocity = Vector(0, 0, 0);
    return;
  }
  SetThink(&CFuncTrain::Next);
  SetNextThink(kFirstThink);
}

// A use sets a waiting train off for its next corner and stops a travelling
// one where it is, to wait for the next use.
void CFuncTrain::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!TurnedBy(type)) return;
  if (pev->spawnflags & SF_TRAIN_WAIT_RETRIGGER) {
    pev->spawnflags &= ~SF_TRAIN_WAIT_RETRIGGER;
    Next();
    return;
  }
  pev->spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
  // Started again, it heads for the corner it was travelling to, while that
  // corner lives: the slot of one the map removed may hold another entity.
  if (pev->enemy && pev->enemy == m_pevCurrentTarget.Get()) pev->target = pev->enemy->v.targetname;
  DontThink();
  Halt();
}

// --- func_tracktrain -------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_tracktrain, CFuncTrackTrain)

TYPEDESCRIPTION CFuncTrackTrain::m_SaveData[] = {
    DEFINE_FIELD(CFuncTrackTrain, m_ppath, ftHandle),
    DEFINE_FIELD(CFuncTrackTrain, m_length, ftFloat),
    DEFINE_FIELD(CFuncTrackTrain, m_height, ftFloat),
    DEFINE_FIELD(CFuncTrackTrain, m_speed, ftFloat),
    DEFINE_FIELD(CFuncTrackTrain, m_dir, ftFloat),
    DEFINE_FIELD(CFuncTrackTrain, m_startSpeed, ftFloat),
    DEFINE_FIELD(CFuncTrackTrain, m_controlMins, ftVector),
    DEFINE_FIELD(CFuncTrackTrain, m_controlMaxs, ftVector),
    DEFINE_FIELD(CFuncTrackTrain, m_sounds, ftInteger),
    DEFINE_FIELD(CFuncTrackTrain, m_flVolume, ftFloat),
    DEFINE_FIELD(CFuncTrackTrain, m_flBank, ftFloat),
    DEFINE_FIELD(CFuncTrackTrain, m_oldSpeed, ftFloat),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CFuncTrackTrain, m_vecMasterAvel, ftVector),
    DEFINE_FIELD(CFuncTrackTrain, m_vecBaseAvel, ftVector),
    DEFINE_FIELD(CFuncTrackTrain, m_pSequence, ftHandle),
#endif
};

IMPLEMENT_SAVERESTORE(CFuncTrackTrain, CBaseEntity)

CFuncTrackTrain *CFuncTrackTrain::Instance(edict_t *e) {
  if (e && FClassnameIs(VARS(e), "func_tracktrain")) return static_cast<CFuncTrackTrain *>(ObjectOf(e));
  return nullptr;
}

void CFuncTrackTrain::KeyValue(KeyValueData *kvd) {
  struct FloatKey {
    const char *key;
    float *value;
  };
  const FloatKey floats[] = {
      {"wheels", &m_length}, {"height", &m_height}, {"startspeed", &m_startSpeed}, {"bank", &m_flBank}};
  for (const FloatKey &field : floats) {
    if (!FStrEq(kvd->szKeyName, field.key)) continue;
    *field.value = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  if (FStrEq(kvd->szKeyName, "sounds")) {
    m_sounds = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "volume")) {
    // Tenths: "10" is full volume.
    m_flVolume = static_cast<float>(UTIL_TextToInt(kvd->szValue)) * 0.1f;
    kvd->fHandled = 1;
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "custommovesound")) {
    pev->noise = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "custombrakesound")) {
    pev->noise1 = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "customstartsound")) {
    pev->noise2 = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
#endif
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CFuncTrackTrain::Spawn() {
  m_speed = pev->speed != 0 ? pev->speed : kDefaultTrainSpeed;
  pev->speed = 0;
  pev->velocity = Vector(0, 0, 0);
  ReadyToSpawn();
  pev->avelocity = Vector(0, 0, 0);
  pev->impulse = UTIL_WholeNumber(m_speed);
  m_dir = 1;

  pev->solid = (pev->spawnflags & SF_TRACKTRAIN_PASSABLE) ? SOLID_NOT : SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  UTIL_SetOrigin(pev, pev->origin);

  pev->oldorigin = pev->origin;
  m_controlMins = pev->mins;
  m_controlMaxs = pev->maxs;
  m_controlMaxs.z += kControlHeadroom;

  // The track nodes link themselves in the meantime.
  NextThink(kFirstThink, 0);
  SetThink(&CFuncTrackTrain::Find);
  Precache();
}

// On the framework the map may name a movement sound of its own for "sounds"
// 0, and its start and brake sounds; the stock line knows only the numbers.
void CFuncTrackTrain::Precache() {
  if (m_flVolume == 0) m_flVolume = 1;
  ReadySounds();
  if (m_sounds >= 1 && m_sounds <= static_cast<int>(ARRAYSIZE(kTrackTrainSounds)))
    pev->noise = MAKE_STRING(kTrackTrainSounds[m_sounds - 1]);
  if (!FStringNull(pev->noise)) g_engfuncs.precache_sound(STRING(pev->noise));
  g_engfuncs.precache_sound(BrakeSound());
  g_engfuncs.precache_sound(StartSound());
  if (const TrainSoundSet *set = SoundSet()) g_engfuncs.precache_sound(set->use);
  m_usTrainEvent = g_engfuncs.precache_event(1, "events/train.sc");
}

// What each line's track train does of its own: the stock line's sounds come
// from the library's sound set, and the train arrives on its own clock.
VT_REPLACEABLE const char *CFuncTrackTrain::StartSound() const { return SoundSet() ? SoundSet()->start : kTrainStart; }
VT_REPLACEABLE const char *CFuncTrackTrain::BrakeSound() const { return SoundSet() ? SoundSet()->brake : kTrainBrake; }

VT_REPLACEABLE void CFuncTrackTrain::ReadyToSpawn() {
  if (FStringNull(pev->target)) ALERT(at_console, "FuncTrain with no target\n");
}

VT_REPLACEABLE void CFuncTrackTrain::ReadySounds() { pev->noise = 0; }
VT_REPLACEABLE void CFuncTrackTrain::ThinkIn(float delay) { pev->nextthink = pev->ltime + delay; }

const TrainSoundSet *CFuncTrackTrain::SoundSet() const {
  const GameLibraryData &library = g_LibraryData;
  // Wide enough for any number a map gives, the least int included.
  const long long index = static_cast<long long>(m_sounds) - 2;
  if (!(pev->spawnflags & SF_TRACKTRAIN_SOUND_SET) || index < 0 || index >= library.train_sound_set_count)
    return nullptr;
  return &library.train_sound_sets[index];
}

const char *TrainUseSound(CBaseEntity *train) {
  const CFuncTrackTrain *track = CFuncTrackTrain::Instance(train->edict());
  const TrainSoundSet *set = track ? track->SoundSet() : nullptr;
  return set ? set->use : "plats/train_use1.wav";
}

void CFuncTrackTrain::NextThink(float delay, int alwaysThink) {
  if (alwaysThink)
    pev->flags |= FL_ALWAYSTHINK;
  else
    pev->flags &= ~FL_ALWAYSTHINK;
  ThinkIn(delay);
}

void CFuncTrackTrain::SetControls(entvars_t *pevControls) {
  ControlsBox(pev, pevControls, &m_controlMins, &m_controlMaxs);
}

int CFuncTrackTrain::OnControls(entvars_t *pevTest) {
  if (pev->spawnflags & SF_TRACKTRAIN_NOCONTROL) return 0;
  return InControlsBox(pev, pevTest, m_controlMins, m_controlMaxs);
}

void CFuncTrackTrain::PlayTrainEvent(int packed, int stop) {
  const float zero[3] = {0, 0, 0};
  g_engfuncs.playback_event(kTrainEventFlags, edict(), m_usTrainEvent, 0, zero, zero, 0, 0, packed, 0, stop, 0);
}

void CFuncTrackTrain::UpdateSound() {
  if (FStringNull(pev->noise)) return;
  const float pitch = static_cast<float>(kTrainStartPitch + std::fabs(static_cast<double>(pev->speed)) *
                                                                (kTrainMaxPitch - kTrainStartPitch) / kTrainMaxSpeed);
  if (!m_soundActive) {
    EMIT_SOUND_DYN(edict(), CHAN_ITEM, StartSound(), m_flVolume, kMoverAttenuation, 0, PITCH_NORM);
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), m_flVolume, kMoverAttenuation, 0,
                   UTIL_WholeNumber(pitch));
    m_soundActive = 1;
    return;
  }
  // A sound of the map's own (no number) is bent on the server.
  if (m_sounds == 0) {
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), m_flVolume, kMoverAttenuation, SND_CHANGE_PITCH,
                   UTIL_WholeNumber(pitch));
    return;
  }
  // The clients bend the running sound: number, pitch and volume in one integer.
  const int packed = ((m_sounds & 7) << 12) | ((UTIL_WholeNumber(pitch / 10) & 0x3F) << 6) |
                     (UTIL_WholeNumber(m_flVolume * 40) & 0x3F);
  PlayTrainEvent(packed, 0);
}

void CFuncTrackTrain::StopSound() {
  if (m_soundActive && !FStringNull(pev->noise)) {
    if (m_sounds == 0)
      EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
    else
      PlayTrainEvent((m_sounds & 7) << 12, 1);
    EMIT_SOUND_DYN(edict(), CHAN_ITEM, BrakeSound(), m_flVolume, kMoverAttenuation, 0, PITCH_NORM);
  }
  m_soundActive = 0;
}

void CFuncTrackTrain::Find() {
  edict_t *first = FirstTrack();
  if (FNullEnt(first)) return;
  m_ppath = PlaceOnTrack(this, first, m_length, m_height, (pev->spawnflags & SF_TRACKTRAIN_NOPITCH) != 0);
  if (!m_ppath) return;
  NextThink(kFirstThink, 0);
  SetMotionThink();
  pev->speed = m_startSpeed;
  UpdateSound();
}

Vector CFuncTrackTrain::AnglesToward(const Vector &nextFront, bool onTrack) {
  const Vector delta = nextFront - pev->origin;
  Vector target = UTIL_VecToAngles(delta);
  target.y += 180;
  FixupAngles(target);
  FixupAngles(pev->angles);
  if (!onTrack || (delta.x == 0 && delta.y == 0)) target = pev->angles;
  return target;
}

// Turns toward the point ahead and banks in curves.
void CFuncTrackTrain::Steer(const Vector &nextFront, bool onTrack) {
  const Vector target = AnglesToward(nextFront, onTrack);

  pev->avelocity.y = UTIL_AngleDistance(target.y, pev->angles.y) * 10;
  pev->avelocity.x =
      (pev->spawnflags & SF_TRACKTRAIN_NOPITCH) ? 0 : UTIL_AngleDistance(target.x, pev->angles.x) * 10;

  if (m_flBank == 0) return;
  pev->avelocity.z = BankRate(pev->avelocity.y, pev->angles.z, m_flBank);
}

// Fires the node the train just passed: the one ahead going forward, the one
// left behind when reversing.
CPathTrack *CFuncTrackTrain::PassNode(CPathTrack *pnext) {
  CPathTrack *fire = pev->speed >= 0 ? pnext : m_ppath;
  m_ppath = pnext;
  if (!FStringNull(fire->pev->message)) {
    FireTargets(STRING(fire->pev->message), this, this, USE_TOGGLE, 0);
    if (fire->pev->spawnflags & SF_PATH_FIREONCE) fire->pev->message = 0;
  }
  if (fire->pev->spawnflags & SF_PATH_DISABLE_TRAIN) pev->spawnflags |= SF_TRACKTRAIN_NOCONTROL;
  return fire;
}

// The end of the track: the train rolls the last piece at its old speed,
// forward or backward, and stops there.
void CFuncTrackTrain::RollIntoDeadEnd(const Vector &nextPos) {
  StopSound();
  UTIL_SetVelocity(this, nextPos - pev->origin);
  if (!FixedTurn()) UTIL_SetAvelocity(this, Vector(0, 0, 0));
  const float distance = pev->velocity.Length();
  m_oldSpeed = pev->speed;
  pev->speed = 0;
  // The way to the end already points backwards when reversing: only the
  // old speed's size counts, or the train would roll away and think in the past.
  const float oldSpeed = std::fabs(m_oldSpeed);
  if (distance > 0 && oldSpeed > 0) {
    UTIL_SetVelocity(this, pev->velocity * (oldSpeed / distance));
    SetThink(&CFuncTrackTrain::DeadEnd);
    NextThink(distance / oldSpeed, 0);
  } else {
    DeadEnd();
  }
}

CFuncTrackTrain::TrackStep CFuncTrackTrain::StepAlongTrack() {
  UpdateSound();
  TrackStep step;
  step.place = pev->origin;
  step.place.z -= m_height;
  step.reached = m_ppath->LookAhead(&step.place, pev->speed * kTrackTrainStep, 1);
  step.place.z += m_height;
  UTIL_SetVelocity(this, (step.place - pev->origin) * (1 / kTrackTrainStep));

  step.front = pev->origin;
  step.front.z -= m_height;
  m_ppath->LookAhead(&step.front, m_length > 0 ? m_length : kTrackLookAhead, 0);
  step.front.z += m_height;
  return step;
}

void CFuncTrackTrain::Next() {
  if (pev->speed == 0) {
    ALERT(at_aiconsole, "TRAIN(%s): Speed is 0\n", STRING(pev->targetname));
    StopSound();
    // Stepped down to a standstill, or set down by a track change: it stands.
    pev->velocity = Vector(0, 0, 0);
    pev->avelocity = Vector(0, 0, 0);
    return;
  }
  if (!m_ppath) {
    ALERT(at_aiconsole, "TRAIN(%s): Lost path\n", STRING(pev->targetname));
    StopSound();
    return;
  }
  const TrackStep step = StepAlongTrack();
  Steer(step.front, step.reached != nullptr);
  if (!step.reached) {
    RollIntoDeadEnd(step.place);
    return;
  }
  // Only a train nobody drives takes the track's speeds.
  if (step.reached != m_ppath) {
    CPathTrack *fire = PassNode(step.reached);
    if ((pev->spawnflags & SF_TRACKTRAIN_NOCONTROL) && fire->pev->speed != 0) {
      pev->speed = fire->pev->speed;
      ALERT(at_aiconsole, "TrackTrain %s speed to %4.2f\n", STRING(pev->targetname), pev->speed);
    }
  }
  SetThink(&CFuncTrackTrain::Next);
  NextThink(kTrackKeepAlive, 1);
}

void CFuncTrackTrain::DeadEnd() {
  ALERT(at_aiconsole, "TRAIN(%s): Dead end ", STRING(pev->targetname));
  CPathTrack *track = m_ppath;
  for (int steps = 0; track && steps < kMaxDeadEndSteps; ++steps) {
    CPathTrack *next = CPathTrack::ValidPath(m_oldSpeed < 0 ? track->GetPrevious() : track->GetNext(), 1);
    if (!next) break;
    track = next;
  }
  UTIL_SetVelocity(this, Vector(0, 0, 0));
  if (!FixedTurn()) UTIL_SetAvelocity(this, Vector(0, 0, 0));
  if (!track) {
    ALERT(at_aiconsole, "\n");
    return;
  }
  ALERT(at_aiconsole, "at %s\n", STRING(track->pev->targetname));
  if (!FStringNull(track->pev->netname)) FireTargets(STRING(track->pev->netname), this, this, USE_TOGGLE, 0);
}

// The track it starts on (on the framework its name may be an alias's).
edict_t *CFuncTrackTrain::FirstTrack() const {
  CBaseEntity *found = MoverFindNamed(nullptr, STRING(pev->target));
  return found ? found->edict() : nullptr;
}

VT_REPLACEABLE void CFuncTrackTrain::SetMotionThink() { SetThink(&CFuncTrackTrain::Next); }

VT_REPLACEABLE bool CFuncTrackTrain::FixedTurn() const { return false; }

// The throttle in quarter steps, truncated towards zero; a top speed below 1
// steps as if it were 1.
VT_REPLACEABLE float CFuncTrackTrain::Throttle() const {
  const int top = UTIL_WholeNumber(m_speed);
  return static_cast<float>(UTIL_WholeNumber(pev->speed * 4) / (top < 1 ? 1 : top)) * 0.25f;
}

VT_REPLACEABLE void CFuncTrackTrain::TurnWithThrottle(float) {}

VT_REPLACEABLE void CFuncTrackTrain::MoveOn() { Next(); }

// A set use moves the throttle by quarter steps (a train that only goes
// forward stops at 0); any other use starts a standing train at its top
// speed or stops a moving one where it is.
void CFuncTrackTrain::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (type == USE_SET) {
    float throttle = std::fmax(-1.0f, std::fmin(1.0f, Throttle() + value * 0.25f));
    if ((pev->spawnflags & SF_TRACKTRAIN_FORWARDONLY) && throttle < 0) throttle = 0;
    pev->speed = m_speed * throttle;
    TurnWithThrottle(throttle);
    MoveOn();
    ALERT(at_aiconsole, "TRAIN(%s), speed to %.2f\n", STRING(pev->targetname), pev->speed);
    return;
  }
  const int moving = pev->speed != 0;
  if (!ShouldToggle(type, moving)) return;
  if (moving) {
    pev->speed = 0;
    UTIL_SetVelocity(this, Vector(0, 0, 0));
    if (!FixedTurn()) UTIL_SetAvelocity(this, Vector(0, 0, 0));
    StopSound();
    SetThink(nullptr);
  } else {
    pev->speed = m_speed * m_dir;
    MoveOn();
  }
}

void CFuncTrackTrain::Blocked(CBaseEntity *other) {
  entvars_t *blocker = other->pev;
  // A passenger is lifted clear instead of hurt.
  if ((blocker->flags & FL_ONGROUND) && blocker->groundentity && VARS(blocker->groundentity) == pev) {
    if (blocker->velocity.z == 0) blocker->velocity.z += std::fmin(std::fabs(pev->speed), kPassengerLift);
    return;
  }
  const Vector away = blocker->origin - pev->origin;
  blocker->velocity = (away == Vector(0, 0, 0) ? Vector(0, 0, 1) : away.Normalize()) * pev->dmg;
  ALERT(at_aiconsole, "TRAIN(%s): Blocked by %s (dmg:%.2f)\n", STRING(pev->targetname),
        STRING(blocker->classname), pev->dmg);
  if (pev->dmg > 0) other->TakeDamage(pev, pev, pev->dmg, DMG_CRUSH);
}

void CFuncTrackTrain::NearestPath() {
  CPathTrack *node = NearestTrackNode(this);
  if (!node) {
    SetThink(nullptr);
    return;
  }
  m_ppath = node;
  if (pev->speed != 0) {
    NextThink(kFirstThink, 0);
    SetMotionThink();
  }
}

void CFuncTrackTrain::OverrideReset() {
  NextThink(kFirstThink, 0);
  SetThink(&CFuncTrackTrain::NearestPath);
}

// --- func_traincontrols ----------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_traincontrols, CFuncTrainControls)

void SpawnControlsBrush(CBaseEntity *controls) {
  entvars_t *pev = controls->pev;
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  g_engfuncs.set_model(controls->edict(), STRING(pev->model));
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  UTIL_SetOrigin(pev, pev->origin);
  controls->SetNextThink(0);
}

edict_t *FindNamedOfClass(string_t name, const char *classname) {
  edict_t *found = nullptr;
  do {
    found = g_engfuncs.find_entity_by_string(found, "targetname", STRING(name));
  } while (!FNullEnt(found) && !FClassnameIs(VARS(found), classname));
  return FNullEnt(found) ? nullptr : found;
}

void CFuncTrainControls::Spawn() {
  SpawnControlsBrush(this);
  SetThink(&CFuncTrainControls::Find);
}

void CFuncTrainControls::Find() {
  // Through aliases on the framework.
  CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  while (found && !FClassnameIs(found->pev, "func_tracktrain"))
    found = UTIL_FindEntityByTargetname(found, STRING(pev->target));
  CFuncTrackTrain *train = found ? CFuncTrackTrain::Instance(found->edict()) : nullptr;
  if (!train) {
    ALERT(at_console, "No train %s\n", STRING(pev->target));
    return;
  }
  train->SetControls(pev);
  UTIL_Remove(this);
}

// --- func_guntarget ------------------------------------------------------------------------

namespace {
enum { SF_GUNTARGET_START_ON = 1 };
constexpr float kGunTargetStartDelay = 0.3f;
constexpr float kDefaultGunTargetSpeed = 100;
constexpr int kMaxChainedCorners = 64;
constexpr float kChainResumeDelay = 0.01f;
}  // namespace

// A shooting-range target: travels the path corners like a train once
// started, and stops and fires its message when shot down. It is a monster
// only so that weapons and aiming treat it as a living target.
class CGunTarget : public CBaseMonster {
 public:
  int m_on;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }  // never across a level change, parent or not
  void Activate() override;
  int Classify() override { return CLASS_MACHINE; }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int BloodColor() override { return DONT_BLEED; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  Vector BodyTarget(const Vector &from) override { return pev->origin; }
  void Stop() override;

  VT_EXPORT void Start();
  VT_EXPORT void Next();
  VT_EXPORT void Wait();

 private:
  // Where the target stands with its box centred on the corner.
  Vector PlaceAt(CBaseEntity *corner) const { return corner->pev->origin - BoxCentreOffset(pev); }
  void FireMessage(CBaseEntity *owner) {
    if (!FStringNull(owner->pev->message)) FireTargets(STRING(owner->pev->message), this, this, USE_TOGGLE, 0);
  }
};

LINK_ENTITY_TO_CLASS(func_guntarget, CGunTarget)

TYPEDESCRIPTION CGunTarget::m_SaveData[] = {
    DEFINE_FIELD(CGunTarget, m_on, ftBoolean),
};

IMPLEMENT_SAVERESTORE(CGunTarget, CBaseMonster)

void CGunTarget::Spawn() {
  pev->solid = SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  UTIL_SetOrigin(pev, pev->origin);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (pev->speed == 0) pev->speed = kDefaultGunTargetSpeed;
  pev->takedamage = DAMAGE_NO;
  pev->flags |= FL_MONSTER;
  m_on = 0;
  pev->max_health = pev->health;
  if (pev->spawnflags & SF_GUNTARGET_START_ON) {
    SetThink(&CGunTarget::Start);
    SetNextThink(kGunTargetStartDelay);
  }
}

void CGunTarget::Activate() {
  if (CBaseEntity *corner = GetNextTarget()) {
    m_hTargetEnt = corner;
    UTIL_SetOrigin(pev, PlaceAt(corner));
  }
  // Linked to its parent once it stands on its corner.
  CBaseEntity::Activate();
}

void CGunTarget::Start() { Use(this, this, USE_ON, 0); }

// Every use but off starts it again from the corner its target names, with
// full health: nothing ever sets it on.
void CGunTarget::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type, m_on)) return;
  pev->takedamage = DAMAGE_AIM;
  m_hTargetEnt = GetNextTarget();
  if (!m_hTargetEnt) return;
  pev->health = pev->max_health;
  Next();
}

void CGunTarget::Next() {
  SetThink(nullptr);
  m_hTargetEnt = GetNextTarget();
  CBaseEntity *corner = m_hTargetEnt;
  if (!corner) {
    Stop();
    return;
  }
  SetMoveDone(&CGunTarget::Wait);
  LinearMove(PlaceAt(corner), pev->speed);
}

void CGunTarget::Wait() {
  CBaseEntity *corner = m_hTargetEnt;
  if (!corner) {
    Stop();
    return;
  }
  if (!FStringNull(corner->pev->message)) {
    FireMessage(corner);
    if (corner->pev->spawnflags & SF_CORNER_FIREONCE) corner->pev->message = 0;
  }
  m_flWait = corner->GetDelay();
  pev->target = corner->pev->target;
  // Without a wait it goes straight on; corners stacked on one spot in a
  // loop would chain for ever, so a long chain waits for the next frame.
  static int sChained = 0;
  if (m_flWait == 0 && sChained < kMaxChainedCorners) {
    ++sChained;
    Next();
    --sChained;
    return;
  }
  SetThink(&CGunTarget::Next);
  // A pusher thinks only at a time ahead of its own clock: a cut chain goes
  // on a moment later, in the next frame.
  SetNextThink(m_flWait == 0 ? kChainResumeDelay : m_flWait);
}

void CGunTarget::Stop() {
  pev->velocity = Vector(0, 0, 0);
  DontThink();
  pev->takedamage = DAMAGE_NO;
}

int CGunTarget::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (pev->health <= 0) return 0;
  pev->health -= damage;
  if (pev->health <= 0) {
    pev->health = 0;
    Stop();
    FireMessage(this);
  }
  return 0;
}
