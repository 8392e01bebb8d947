// Entities that move others by locus values: trigger_motion sets or changes a
// target's motion once per use; motion_manager gives each of its targets a
// motion_thread that applies a position rule and a facing rule every frame
// while its locus and its target live.
#include "locus.h"
#include "movewith.h"
#include "util.h"

namespace {

// The bit is shared by all three entities: a manager copies its spawnflags to its threads, so
// setting it on a manager makes the threads report too.
enum { SF_MOTION_DEBUG = 1 };
constexpr float kExpireDelay = 0.1f;

// The direction angles and the vectors of angles disagree in the pitch's
// sign: the vertical part of a turned vector is negated back.
Vector Forward(const Vector &angles, float length) {
  // UTIL_MakeVectors leaves its result in gpGlobals, so the vectors held there before are lost.
  // Straight up, as UTIL_VecToAngles gives it, is a pitch of 90; the forward vector of that pitch
  // points down, and negating z turns it up again.
  UTIL_MakeVectors(angles);
  Vector v = gpGlobals->forward * length;
  v.z = -v.z;
  return v;
}

// The text is parsed at each call, so a thread that uses it reads its string again every frame.
// The numbers go in through the address of x, which relies on x, y and z lying side by side.
Vector Literal(string_t text) {
  Vector v(0, 0, 0);
  UTIL_StringToRandomVector(&v.x, STRING(text));
  return v;
}

void Note(bool debug, const char *what, const Vector &from, const Vector &to) {
  if (debug)
    ALERT(at_console, "DEBUG: %s from %f %f %f to %f %f %f\n", what, from.x, from.y, from.z, to.x, to.y, to.z);
}

// True means the key was this one and has been taken, which lets the KeyValue methods chain these
// calls with || and stop at the first match.
bool ReadIntKey(KeyValueData *kvd, const char *key, int *field) {
  if (!FStrEq(kvd->szKeyName, key)) return false;
  *field = UTIL_TextToInt(kvd->szValue);
  kvd->fHandled = 1;
  return true;
}

// ALLOC_STRING keeps a lasting copy in the engine's string memory; the text in kvd is only lent
// for the call.
bool ReadStringKey(KeyValueData *kvd, const char *key, string_t *field) {
  if (!FStrEq(kvd->szKeyName, key)) return false;
  *field = ALLOC_STRING(kvd->szValue);
  kvd->fHandled = 1;
  return true;
}

}  // namespace

// --- trigger_motion ---------------------------------------------------------------

class CTriggerMotion : public CPointEntity {
 public:
  string_t m_iszPosition;
  // 0 puts the target at a locus position, 1 adds a locus vector to its origin. Any other value
  // leaves the origin alone, as does an empty m_iszPosition.
  int m_iPosMode;
  string_t m_iszAngles;
  // 0 and 1 read m_iszAngles as a locus vector whose direction is set or added; 2 reads it as
  // literal angles to add.
  int m_iAngMode;
  string_t m_iszVelocity;
  // 0 sets and 1 adds a locus velocity; 2 and 3 turn the present velocity, by a locus vector's
  // direction or by literal angles.
  int m_iVelMode;
  string_t m_iszAVelocity;
  // 0 replaces the turn rate, 1 adds to it; the text is literal numbers in both.
  int m_iAVelMode;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(trigger_motion, CTriggerMotion)

TYPEDESCRIPTION CTriggerMotion::m_SaveData[] = {
    DEFINE_FIELD(CTriggerMotion, m_iszPosition, ftString), DEFINE_FIELD(CTriggerMotion, m_iPosMode, ftInteger),
    DEFINE_FIELD(CTriggerMotion, m_iszAngles, ftString),   DEFINE_FIELD(CTriggerMotion, m_iAngMode, ftInteger),
    DEFINE_FIELD(CTriggerMotion, m_iszVelocity, ftString), DEFINE_FIELD(CTriggerMotion, m_iVelMode, ftInteger),
    DEFINE_FIELD(CTriggerMotion, m_iszAVelocity, ftString), DEFINE_FIELD(CTriggerMotion, m_iAVelMode, ftInteger),
};

IMPLEMENT_SAVERESTORE(CTriggerMotion, CPointEntity)

void CTriggerMotion::KeyValue(KeyValueData *kvd) {
  // The base class sees a key only when none of these eight names matched.
  if (ReadStringKey(kvd, "m_iszPosition", &m_iszPosition) || ReadIntKey(kvd, "m_iPosMode", &m_iPosMode) ||
      ReadStringKey(kvd, "m_iszAngles", &m_iszAngles) || ReadIntKey(kvd, "m_iAngMode", &m_iAngMode) ||
      ReadStringKey(kvd, "m_iszVelocity", &m_iszVelocity) || ReadIntKey(kvd, "m_iVelMode", &m_iVelMode) ||
      ReadStringKey(kvd, "m_iszAVelocity", &m_iszAVelocity) || ReadIntKey(kvd, "m_iAVelMode", &m_iAVelMode))
    return;
  CPointEntity::KeyValue(kvd);
}

// The target's variables are written directly, without relinking.
void CTriggerMotion::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // Only the first entity of that name is changed, where a motion_manager goes through them all.
  // The activator is the locus the values are worked out from, so a use without one changes
  // nothing.
  CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target), activator);
  if (!target || !activator) return;
  entvars_t *t = target->pev;
  const bool debug = (pev->spawnflags & SF_MOTION_DEBUG) != 0;
  if (debug) ALERT(at_console, "DEBUG: trigger_motion affects %s \"%s\":\n", STRING(t->classname), STRING(t->targetname));

  // The parts run in the order origin, angles, velocity, turn rate, and write at once: a locus
  // that reads the target itself in a later part meets values already changed here.
  if (!FStringNull(m_iszPosition) && (m_iPosMode == 0 || m_iPosMode == 1)) {
    const Vector old = t->origin;
    if (m_iPosMode == 0)
      t->origin = CalcLocus_Position(this, activator, STRING(m_iszPosition));
    else
      t->origin = t->origin + CalcLocus_Velocity(this, activator, STRING(m_iszPosition));
    // The engine does not let an entity flagged as on the ground fall, so one lifted off the floor
    // could hang there if the flag stayed.
    t->flags &= ~FL_ONGROUND;
    Note(debug, "Set origin", old, t->origin);
  }

  if (!FStringNull(m_iszAngles) && m_iAngMode >= 0 && m_iAngMode <= 2) {
    const Vector old = t->angles;
    if (m_iAngMode == 0)
      t->angles = UTIL_VecToAngles(CalcLocus_Velocity(this, activator, STRING(m_iszAngles)));
    else if (m_iAngMode == 1)
      t->angles = t->angles + UTIL_VecToAngles(CalcLocus_Velocity(this, activator, STRING(m_iszAngles)));
    else
      t->angles = t->angles + Literal(m_iszAngles);
    Note(debug, m_iAngMode == 0 ? "Set angles" : "Rotate angles", old, t->angles);
  }

  if (!FStringNull(m_iszVelocity) && m_iVelMode >= 0 && m_iVelMode <= 3) {
    const Vector old = t->velocity;
    if (m_iVelMode == 0) {
      t->velocity = CalcLocus_Velocity(this, activator, STRING(m_iszVelocity));
    } else if (m_iVelMode == 1) {
      t->velocity = t->velocity + CalcLocus_Velocity(this, activator, STRING(m_iszVelocity));
    } else {
      // The turn is added to the velocity's own angles and the old length is kept, so the speed
      // does not change. With velocity 100 0 0 and a literal turn of 0 90 0 the sum is yaw 90, and
      // Forward gives 0 100 0. A target at rest has length 0 and stays at rest.
      const Vector turn = m_iVelMode == 2 ? UTIL_VecToAngles(CalcLocus_Velocity(this, activator, STRING(m_iszVelocity)))
                                          : Literal(m_iszVelocity);
      t->velocity = Forward(turn + UTIL_VecToAngles(t->velocity), t->velocity.Length());
    }
    Note(debug, m_iVelMode <= 1 ? "Set velocity" : "Rotate velocity", old, t->velocity);
  }

  // An empty value reads as no rotation: mode 0 stops the target turning.
  if (m_iAVelMode == 0 || m_iAVelMode == 1) {
    const Vector old = t->avelocity;
    // On a target turning at 0 60 0, the text 0 30 0 gives 0 90 0 in mode 1 and 0 30 0 in mode 0.
    t->avelocity = (m_iAVelMode == 1 ? t->avelocity : Vector(0, 0, 0)) + Literal(m_iszAVelocity);
    Note(debug, "Set avelocity", old, t->avelocity);
  }
}

// --- motion_thread ----------------------------------------------------------------

class CMotionThread : public CPointEntity {
 public:
  string_t m_iszPosition;
  int m_iPosMode;
  string_t m_iszFacing;
  int m_iFaceMode;
  // Handles rather than pointers: they read as null once the entity is gone, which is how Think
  // learns that it must stop.
  EHANDLE m_hLocus;
  EHANDLE m_hTarget;

  static TYPEDESCRIPTION m_SaveData[];

  // The manager makes the thread with GetClassPtr, not by class name, so the name is set here; a
  // restore needs it to create the entity again.
  void Spawn() override { pev->classname = MAKE_STRING("motion_thread"); }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Think() override;
};

LINK_ENTITY_TO_CLASS(motion_thread, CMotionThread)

TYPEDESCRIPTION CMotionThread::m_SaveData[] = {
    DEFINE_FIELD(CMotionThread, m_iszPosition, ftString), DEFINE_FIELD(CMotionThread, m_iPosMode, ftInteger),
    DEFINE_FIELD(CMotionThread, m_iszFacing, ftString),   DEFINE_FIELD(CMotionThread, m_iFaceMode, ftInteger),
    DEFINE_FIELD(CMotionThread, m_hLocus, ftHandle),      DEFINE_FIELD(CMotionThread, m_hTarget, ftHandle),
};

IMPLEMENT_SAVERESTORE(CMotionThread, CPointEntity)

// Runs every frame until its locus or its target is gone (also when a saved
// game left either behind): the target then keeps its last motion.
void CMotionThread::Think() {
  // m_pfnThink stays null while the thread works, since this override does the work itself. Only
  // the expiry below fills it, and the base Think then calls it.
  if (m_pfnThink) {  // expired: only its removal is left
    CPointEntity::Think();
    return;
  }
  CBaseEntity *locus = m_hLocus;
  CBaseEntity *target = m_hTarget;
  const bool debug = (pev->spawnflags & SF_MOTION_DEBUG) != 0;
  if (!locus || !target) {
    if (debug) ALERT(at_console, "motion_thread expires\n");
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(kExpireDelay);
    return;
  }
  // The next think is asked for before any work, because the zero vector case below returns early
  // and the thread must still run in the next frame.
  SetNextThink(0);
  entvars_t *t = target->pev;
  const float ft = gpGlobals->frame_time;
  if (debug) ALERT(at_console, "motion_thread affects %s \"%s\":\n", STRING(t->classname), STRING(t->targetname));

  if (!FStringNull(m_iszPosition)) {
    const char *text = STRING(m_iszPosition);
    const Vector oldOrigin = t->origin;
    const Vector oldVelocity = t->velocity;
    switch (m_iPosMode) {
      case 0:
        // UTIL_AssignOrigin relinks the target and takes its move-with children along, which the
        // direct write in trigger_motion does not.
        UTIL_AssignOrigin(target, CalcLocus_Position(this, locus, text));
        t->flags &= ~FL_ONGROUND;
        Note(debug, "Set origin", oldOrigin, t->origin);
        break;
      case 1:
        // The vector counts as units per second: 100 0 0 in a frame of 0.02 seconds moves the
        // target by 2 0 0.
        UTIL_AssignOrigin(target, t->origin + CalcLocus_Velocity(this, locus, text) * ft);
        t->flags &= ~FL_ONGROUND;
        Note(debug, "Offset origin", oldOrigin, t->origin);
        break;
      case 2:
        // For a target that has a parent, UTIL_SetVelocity adds the parent's velocity to the value
        // given.
        UTIL_SetVelocity(target, CalcLocus_Velocity(this, locus, text));
        Note(debug, "Set velocity", oldVelocity, t->velocity);
        break;
      case 3:
        UTIL_SetVelocity(target, t->velocity + CalcLocus_Velocity(this, locus, text) * ft);
        Note(debug, "Accelerate", oldVelocity, t->velocity);
        break;
      case 4:
        // The gap itself becomes the velocity, enough to close it in one second. It is worked out
        // again every frame, so the target slows as it comes near: 200 units away gives a speed of
        // 200, 50 units away gives 50.
        UTIL_SetVelocity(target, CalcLocus_Position(this, locus, text) - t->origin);
        Note(debug, "Set velocity (path)", oldVelocity, t->velocity);
        break;
      default:
        break;
    }
  }

  if (!FStringNull(m_iszFacing)) {
    const Vector oldAngles = t->angles;
    switch (m_iFaceMode) {
      case 0:
      case 1: {
        const Vector v = CalcLocus_Velocity(this, locus, STRING(m_iszFacing));
        // A zero vector has no direction, and the angles made from it would swing the target to a
        // heading nobody asked for.
        if (v == Vector(0, 0, 0)) {
          if (debug) ALERT(at_console, "Zero velocity, don't change angles\n");
          return;
        }
        if (m_iFaceMode == 0) {
          UTIL_SetAngles(target, UTIL_VecToAngles(v));
          Note(debug, "Set angles", oldAngles, t->angles);
        } else {
          UTIL_SetAngles(target, t->angles + UTIL_VecToAngles(v) * ft);
          Note(debug, "Offset angles", oldAngles, t->angles);
        }
        break;
      }
      case 2:
        // Literal degrees per second: 0 90 0 in a frame of 0.1 seconds turns the target by 9
        // degrees of yaw.
        UTIL_SetAngles(target, t->angles + Literal(m_iszFacing) * ft);
        Note(debug, "Rotate angles", oldAngles, t->angles);
        break;
      case 3: {
        const Vector old = t->avelocity;
        // The engine does the turning here, so the rate is not scaled by the frame time.
        UTIL_SetAvelocity(target, Literal(m_iszFacing));
        Note(debug, "Set avelocity", old, t->avelocity);
        break;
      }
      default:
        break;
    }
  }
}

// --- motion_manager ---------------------------------------------------------------

class CMotionManager : public CPointEntity {
 public:
  // These rules are copied into a thread when it is made; a later change here does not reach
  // threads already running.
  string_t m_iszPosition;
  int m_iPosMode;
  string_t m_iszFacing;
  int m_iFaceMode;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void PostSpawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  void Affect(CBaseEntity *target, CBaseEntity *activator);
};

LINK_ENTITY_TO_CLASS(motion_manager, CMotionManager)

TYPEDESCRIPTION CMotionManager::m_SaveData[] = {
    DEFINE_FIELD(CMotionManager, m_iszPosition, ftString),
    DEFINE_FIELD(CMotionManager, m_iPosMode, ftInteger),
    DEFINE_FIELD(CMotionManager, m_iszFacing, ftString),
    DEFINE_FIELD(CMotionManager, m_iFaceMode, ftInteger),
};

IMPLEMENT_SAVERESTORE(CMotionManager, CPointEntity)

void CMotionManager::KeyValue(KeyValueData *kvd) {
  if (ReadStringKey(kvd, "m_iszPosition", &m_iszPosition) || ReadIntKey(kvd, "m_iPosMode", &m_iPosMode) ||
      ReadStringKey(kvd, "m_iszFacing", &m_iszFacing) || ReadIntKey(kvd, "m_iFaceMode", &m_iFaceMode))
    return;
  CPointEntity::KeyValue(kvd);
}

// A manager nobody can name starts at once, on its own.
void CMotionManager::PostSpawn() {
  // The manager passes itself as activator, so it becomes the locus of its threads.
  if (FStringNull(pev->targetname)) Use(this, this, USE_ON, 0);
}

void CMotionManager::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const char *name = STRING(pev->target);
  CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, name, activator);
  if (!target) {
    ALERT(at_error, "motion_manager \"%s\" can't find entity \"%s\" to affect\n", STRING(pev->targetname), name);
    return;
  }
  // A use ends no earlier thread: a second use on the same target puts another thread beside the
  // first. With a null activator the threads have no locus and expire at their first think.
  for (; target; target = UTIL_FindEntityByTargetname(target, name, activator)) Affect(target, activator);
}

void CMotionManager::Affect(CBaseEntity *target, CBaseEntity *activator) {
  if (pev->spawnflags & SF_MOTION_DEBUG)
    ALERT(at_console, "DEBUG: Creating MotionThread for %s \"%s\"\n", STRING(target->pev->classname),
          STRING(target->pev->targetname));
  // Given a null pointer, GetClassPtr allocates a new entity. Spawn does not run by itself for one
  // made this way, hence the call below.
  CMotionThread *thread = GetClassPtr(static_cast<CMotionThread *>(nullptr));
  if (!thread) return;
  thread->Spawn();
  thread->m_hLocus = activator;
  thread->m_hTarget = target;
  thread->m_iszPosition = m_iszPosition;
  thread->m_iPosMode = m_iPosMode;
  thread->m_iszFacing = m_iszFacing;
  thread->m_iFaceMode = m_iFaceMode;
  thread->pev->spawnflags = pev->spawnflags;
  thread->SetNextThink(0);
}
