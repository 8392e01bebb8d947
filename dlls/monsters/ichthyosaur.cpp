// The ichthyosaur: a big swimmer that steers itself through the water by
// probing ahead for walls and the surface, circles its enemy closer or
// farther as the enemy looks at it or away, and closes in to bite and shake.
// Dead, it turns belly up and floats.
#include <cmath>

#include "skilldata.h"
#include "soundent.h"
#include "swimmers.h"
#include "util.h"
#include "weapons.h"

namespace {

// HandleAnimEvent treats both numbers alike; other events go on to CFlyingMonster.
enum { ICHTHYOSAUR_AE_SHAKE_RIGHT = 1, ICHTHYOSAUR_AE_SHAKE_LEFT = 2 };
// Values for pev->skin: MonsterThink switches between them to blink, and the corpse gets the
// normal eye when it starts to float.
enum { kIchyEyeAngry = 0, kIchyEyeNormal = 1, kIchyEyeClosed = 2 };
enum { CAP_SWIM = 0x10 };

// Numbered from just past the common tasks, so StartTask and RunTask can tell these from the ones
// they hand to CFlyingMonster.
enum {
  TASK_ICHTHYOSAUR_CIRCLE_ENEMY = LAST_COMMON_TASK + 1,
  TASK_ICHTHYOSAUR_SWIM,
  TASK_ICHTHYOSAUR_FLOAT,
};
// Pins the last number of the enum: a task added, removed or moved above it shifts the value and
// stops the build.
static_assert(TASK_ICHTHYOSAUR_FLOAT == TaskOfStockNumber(93));

constexpr float kIchyWanderSpeed = 80;
constexpr float kIchyAlertSpeed = 150;
constexpr float kIchyCombatTopSpeed = 400;
// Added on each Swim call, not per second, while an attack is on and the top speed is not reached.
// The test comes before the addition, so 390 with a top of 400 becomes 430.
constexpr float kIchyAttackBurst = 40;
constexpr float kIchyRunAnimSpeed = 180;
constexpr float kIchyAnimBaseSpeed = 150;
constexpr float kIchyBiteReach = 80;
// Seconds for which a touch by the enemy still counts, both for starting a melee attack and for
// landing a shake.
constexpr float kIchyTouchMemory = 0.2f;
constexpr float kIchyFarProbe = 150;
constexpr float kIchyNearProbe = 50;
constexpr float kIchyBackingSpeed = 80;
// Serves twice: in ChangeYaw as the yaw difference above which it banks and the bank it then aims
// for, in TurnBody as the hard limit of roll.
constexpr float kIchyBankLimit = 20;
constexpr float kIchyPitchLimit = 80;
// The floor for m_idealDist in CircleEnemy, and the line between backing off and attacking when it
// flinches.
constexpr float kIchyClosestCircle = 128;
constexpr float kIchyBackOffDist = 512;

const Task_t tlSwimAround[] = {{TASK_SET_ACTIVITY, ACT_WALK}, {TASK_ICHTHYOSAUR_SWIM, 0}};
// The schedule for failure. With no interrupt conditions it runs its two seconds out before
// anything else is chosen.
const Task_t tlSwimAgitated[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_RUN}, {TASK_WAIT_SECONDS, 2}};
// The circling task completes only when the enemy is gone. Otherwise it is the interrupts of
// slCircleEnemy that end it, so a condition that should break off the circling has to be listed
// there.
const Task_t tlCircleEnemy[] = {{TASK_SET_ACTIVITY, ACT_WALK}, {TASK_ICHTHYOSAUR_CIRCLE_ENEMY, 0}};
// The float task comes last because it never completes: the corpse stays in it and RunTask keeps
// calling Float.
const Task_t tlTwitchDie[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SOUND_DEATH, 0}, {TASK_DIE, 0}, {TASK_ICHTHYOSAUR_FLOAT, 0}};

#define VT_ICHY_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

// COND_HEAR_SOUND works together with the sound mask: player and combat sounds are the kinds this
// schedule listens for.
VT_ICHY_SCHEDULE(slSwimAround, tlSwimAround,
                 COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE | COND_SEE_ENEMY | COND_NEW_ENEMY | COND_HEAR_SOUND,
                 AISOUND_PLAYER | AISOUND_COMBAT, "SwimAround");
VT_ICHY_SCHEDULE(slSwimAgitated, tlSwimAgitated, 0, 0, "SwimAgitated");
VT_ICHY_SCHEDULE(slCircleEnemy, tlCircleEnemy,
                 COND_NEW_ENEMY | COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE | COND_CAN_MELEE_ATTACK1 |
                     COND_CAN_RANGE_ATTACK1,
                 0, "CircleEnemy");
VT_ICHY_SCHEDULE(slTwitchDie, tlTwitchDie, 0, 0, "Die");

#undef VT_ICHY_SCHEDULE

// Of a - b, a - b + 360 and a - b - 360 the one of least size.
float ShortestTurn(float a, float b) {
  // For a = 350 and b = 10 the candidates are 340, 700 and -20, so the turn is -20. Two angles
  // less than 360 apart give a turn of at most 180 either way.
  const float candidates[] = {a - b, a - b + 360, a - b - 360};
  // Larger than the answer for such angles, so a candidate replaces it. The strict comparison
  // keeps the first of two equal sizes: a difference of 180 stays 180 and does not become -180.
  float turn = 360;
  for (float c : candidates)
    if (std::fabs(c) < std::fabs(turn)) turn = c;
  return turn;
}

}  // namespace

LINK_ENTITY_TO_CLASS(monster_ichthyosaur, CIchthyosaur)

float CIchthyosaur::s_yawAdj = 0;

// What a saved game keeps of the steering: wanted velocity, circling distance, speed limits and
// attack flag. A new field that must survive a load needs its own entry.
TYPEDESCRIPTION CIchthyosaur::m_SaveData[] = {
    DEFINE_FIELD(CIchthyosaur, m_SaveVelocity, ftVector), DEFINE_FIELD(CIchthyosaur, m_idealDist, ftFloat),
    DEFINE_FIELD(CIchthyosaur, m_flBlink, ftFloat),       DEFINE_FIELD(CIchthyosaur, m_flEnemyTouched, ftFloat),
    DEFINE_FIELD(CIchthyosaur, m_bOnAttack, ftBoolean),   DEFINE_FIELD(CIchthyosaur, m_flMaxSpeed, ftFloat),
    DEFINE_FIELD(CIchthyosaur, m_flMinSpeed, ftFloat),    DEFINE_FIELD(CIchthyosaur, m_flMaxDist, ftFloat),
    DEFINE_FIELD(CIchthyosaur, m_flNextAlert, ftTime),
};

IMPLEMENT_SAVERESTORE(CIchthyosaur, CFlyingMonster)

const char *const CIchthyosaur::pIdleSounds[] = {"ichy/ichy_idle1.wav", "ichy/ichy_idle2.wav", "ichy/ichy_idle3.wav",
                                                 "ichy/ichy_idle4.wav"};
const char *const CIchthyosaur::pAlertSounds[] = {"ichy/ichy_alert2.wav", "ichy/ichy_alert3.wav"};
const char *const CIchthyosaur::pAttackSounds[] = {"ichy/ichy_attack1.wav", "ichy/ichy_attack2.wav"};
const char *const CIchthyosaur::pBiteSounds[] = {"ichy/ichy_bite1.wav", "ichy/ichy_bite2.wav"};
const char *const CIchthyosaur::pPainSounds[] = {"ichy/ichy_pain2.wav", "ichy/ichy_pain3.wav",
                                                 "ichy/ichy_pain5.wav"};
const char *const CIchthyosaur::pDieSounds[] = {"ichy/ichy_die2.wav", "ichy/ichy_die4.wav"};

// ScheduleFromName searches this list, so a schedule left out of it cannot be found by name here.
const Schedule_t *const CIchthyosaur::m_scheduleList[] = {&slSwimAround, &slSwimAgitated, &slCircleEnemy,
                                                          &slTwitchDie};

void CIchthyosaur::Voice(const char *sample) {
  // An attenuation of 0.6 is below ATTN_NORM, so the cry carries farther than an ordinary sound.
  // The pitch varies by 5 around the normal 100.
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, 1, 0.6f, 0, RANDOM_LONG(95, 105));
}

void CIchthyosaur::BiteSound() {
  const char *bite = RandomSound(pBiteSounds);
  // The weapon channel, not the voice channel, so a bite does not cut off a cry still playing.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, bite, 1, 0.6f, 0, RANDOM_LONG(95, 105));
}

void CIchthyosaur::Spawn() {
  // Comes first because the engine demands that a model be precached before set_model uses it.
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/icky.mdl"));
  UTIL_SetSize(pev, Vector(-32, -32, -32), Vector(32, 32, 32));
  pev->solid = SOLID_BBOX;
  // More than a way of moving: GetStoppedActivity and ChangeYaw test for this value to know that
  // it is swimming.
  pev->movetype = MOVETYPE_FLY;
  m_bloodColor = kAlienBlood;
  pev->health = CreatureHealth(gSkillData.sk_ichthyosaur_health);
  pev->view_ofs = Vector(0, 0, 16);
  // A cosine: -0.7 lets it see to about 134 degrees on either side, leaving a blind cone behind.
  m_flFieldOfView = -0.7f;
  m_MonsterState = MS_NONE;
  pev->flags |= FL_SWIM;
  m_flFlySpeed = kIchyAlertSpeed;
  m_flMomentum = 2.5f;
  m_afCapability = CAP_RANGE_ATTACK1 | CAP_SWIM;
  MonsterInit();
  // Both handlers are set after MonsterInit, so whatever that call installs, these are the ones
  // left in place.
  SetTouch(&CIchthyosaur::BiteTouch);
  SetUse(&CIchthyosaur::CombatUse);

  // Starts at its own limit of 384, well outside the 192 at which CheckRangeAttack1 lets it close
  // in without being provoked.
  m_idealDist = 384;
  m_flMinSpeed = 80;
  m_flMaxSpeed = 300;
  m_flMaxDist = 384;

  Vector forward;
  Vector right;
  Vector up;
  g_engfuncs.angle_vectors(pev->angles, forward, right, up);
  pev->velocity = UnitOrUp(forward) * m_flFlySpeed;
  // Swim takes its heading from this field and not from pev->velocity, so it needs a real
  // direction before the first think.
  m_SaveVelocity = pev->velocity;
}

void CIchthyosaur::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/icky.mdl"));
  PrecacheSoundList(pIdleSounds);
  PrecacheSoundList(pAlertSounds);
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pBiteSounds);
  PrecacheSoundList(pDieSounds);
  PrecacheSoundList(pPainSounds);
}

// Touched by its enemy, it turns on it.
void CIchthyosaur::BiteTouch(CBaseEntity *other) {
  // With no enemy the handle yields null, which no touching entity equals, so the touch is
  // ignored.
  if (other != static_cast<CBaseEntity *>(m_hEnemy)) return;
  m_flEnemyTouched = gpGlobals->time;
  m_bOnAttack = 1;
}

void CIchthyosaur::CombatUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  // Passes only a use that would change the state: switching on an attack already under way does
  // nothing.
  if (!ShouldToggle(type, m_bOnAttack)) return;
  m_bOnAttack = !m_bOnAttack;
}

int CIchthyosaur::CheckMeleeAttack1(float dot, float) {
  // Contact stands in for a distance test, so the distance goes unused. The enemy must also be
  // within about 45 degrees of straight ahead. Touched at 10.0, it may bite at 10.1 but no longer
  // at 10.3.
  return dot >= 0.7f && m_flEnemyTouched > gpGlobals->time - kIchyTouchMemory;
}

// The ichthyosaur's "range attack" is the leave to close in for a bite.
int CIchthyosaur::CheckRangeAttack1(float dot, float distance) {
  // An enemy almost straight behind is refused even during an attack.
  if (dot <= -0.7f) return 0;
  // Once provoked it may close in from any distance. Unprovoked, both the real and the ideal
  // distance must be down to 192. CircleEnemy takes 4 off per call while the enemy looks away, so
  // from 384 that needs 48 calls.
  return m_bOnAttack || (distance <= 192 && m_idealDist <= 192);
}

// In the water there is no standing still: being stopped means the slow swim, and ChangeYaw
// compares against this to decide whether to bank.
Activity CIchthyosaur::GetStoppedActivity() { return pev->movetype == MOVETYPE_FLY ? ACT_WALK : ACT_IDLE; }

void CIchthyosaur::Stop() {
  // Does not halt it, only drops it to wandering speed; an attacker keeps its pace.
  if (!m_bOnAttack) m_flFlySpeed = kIchyWanderSpeed;
}

// Swim does the moving; the route only gives the way.
void CIchthyosaur::MoveExecute(CBaseEntity *, const Vector &direction, float) {
  // Kept at full speed length, not as a unit vector, because Swim adds probe pushes that also grow
  // with m_flFlySpeed before it normalises the sum.
  m_SaveVelocity = direction * m_flFlySpeed;
}

void CIchthyosaur::Killed(entvars_t *attacker, int gib) {
  CBaseMonster::Killed(attacker, gib);
  // Drops the last swimming speed, so the body does not glide on.
  pev->velocity = Vector(0, 0, 0);
}

// The floating corpse can be shot to pieces.
void CIchthyosaur::BecomeDead() {
  pev->takedamage = DAMAGE_YES;
  // Must be worked out before max_health is overwritten: a maximum of 200 leaves the corpse 100
  // health, while the other order would leave 2.5.
  pev->health = pev->max_health * 0.5f;
  pev->max_health = 5;
}

void CIchthyosaur::HandleAnimEvent(MonsterEvent_t *event) {
  if (event->event != ICHTHYOSAUR_AE_SHAKE_RIGHT && event->event != ICHTHYOSAUR_AE_SHAKE_LEFT) {
    CFlyingMonster::HandleAnimEvent(event);
    return;
  }
  CBaseEntity *victim = m_hEnemy;
  if (victim && FVisible(victim)) {
    const bool touched = m_flEnemyTouched > gpGlobals->time - kIchyTouchMemory;
    // Without a recent touch the victim's body must be within 80 units. Farther off the shake ends
    // here, without bite sound or bubbles.
    if (!touched && (victim->BodyTarget(pev->origin) - pev->origin).Length() > kIchyBiteReach) return;
    const Vector shootDir = ShootAtEnemy(pev->origin);
    // Fills gpGlobals->forward and gpGlobals->right, which the aim test and the sideways throw
    // below read.
    UTIL_MakeAimVectors(pev->angles);
    // The victim must be within 45 degrees of where the body points.
    if (DotProduct(shootDir, gpGlobals->forward) > 0.707f) {
      m_bOnAttack = 1;
      victim->pev->punchangle.z = -18;
      victim->pev->punchangle.x = 5;
      // Minus right: the victim is thrown to the creature's left.
      victim->pev->velocity = victim->pev->velocity - gpGlobals->right * 300;
      if (victim->IsPlayer()) {
        victim->pev->angles.x += RANDOM_FLOAT(-35, 35);
        victim->pev->angles.y += RANDOM_FLOAT(-90, 90);
        victim->pev->angles.z = 0;
        // Makes the client take over the angles just set; otherwise the player's own view would
        // override the jerk.
        victim->pev->fixangle = 1;
      }
      victim->TakeDamage(pev, pev, gSkillData.sk_ichthyosaur_shake, DMG_SLASH);
    }
  }
  BiteSound();
  const Vector head = pev->origin + gpGlobals->forward * 32;
  UTIL_Bubbles(head - Vector(8, 8, 8), head + Vector(8, 8, 8), 16);
}

const Schedule_t *CIchthyosaur::ScheduleFromName(const char *name) {
  // The own list goes first, so a name that the base class also uses resolves to the schedule of
  // this class.
  if (const Schedule_t *own = ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), "CIchthyosaur"))
    return own;
  return CFlyingMonster::ScheduleFromName(name);
}

const Schedule_t *CIchthyosaur::GetSchedule() {
  switch (m_MonsterState) {
    case MS_IDLE:
      // Idle and alert share the swim-around schedule and differ in speed alone.
      m_flFlySpeed = kIchyWanderSpeed;
      return GetScheduleOfType(SCHEDULE_IDLE_WALK);
    case MS_ALERT:
      m_flFlySpeed = kIchyAlertSpeed;
      return GetScheduleOfType(SCHEDULE_IDLE_WALK);
    case MS_COMBAT:
      m_flMaxSpeed = kIchyCombatTopSpeed;
      // The order matters: a bite beats closing in, and closing in beats circling.
      if (HasConditions(COND_CAN_MELEE_ATTACK1)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
      if (HasConditions(COND_CAN_RANGE_ATTACK1)) return GetScheduleOfType(SCHEDULE_CHASE_ENEMY);
      // Setting the flag does not change this choice: it still circles once more.
      // CheckRangeAttack1 then grants the approach, which interrupts the circling. With a maximum
      // of 200, a health of 179 sets it and 180 does not.
      if (HasConditions(COND_HEAVY_DAMAGE) || pev->health < pev->max_health - 20) m_bOnAttack = 1;
      return GetScheduleOfType(SCHEDULE_STANDOFF);
    default:
      return CFlyingMonster::GetSchedule();
  }
}

const Schedule_t *CIchthyosaur::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_IDLE_WALK: return &slSwimAround;
    case SCHEDULE_CHASE_ENEMY:
      // Asking for this schedule already makes the sound, so do not request it just to look at it.
      AttackSound();
      return CFlyingMonster::GetScheduleOfType(type);
    case SCHEDULE_STANDOFF: return &slCircleEnemy;
    case SCHEDULE_DIE: return &slTwitchDie;
    case SCHEDULE_FAIL: return &slSwimAgitated;
    default: return CFlyingMonster::GetScheduleOfType(type);
  }
}

void CIchthyosaur::StartTask(const Task_t *task) {
  switch (task->iTask) {
    // Nothing to set up, but the cases must stay: the default would hand these numbers to
    // CFlyingMonster, which does not own them.
    case TASK_ICHTHYOSAUR_CIRCLE_ENEMY:
    case TASK_ICHTHYOSAUR_SWIM:
      break;
    case TASK_ICHTHYOSAUR_FLOAT:
      pev->skin = kIchyEyeNormal;
      SetSequenceByName("bellyup");
      break;
    case TASK_SMALL_FLINCH:
      // Hurt from afar it backs off; hurt close by it attacks.
      if (m_idealDist > kIchyClosestCircle) {
        // The limit rises with the distance, so CircleEnemy can return to 512 after the enemy has
        // looked away for a while.
        m_flMaxDist = kIchyBackOffDist;
        m_idealDist = kIchyBackOffDist;
      } else {
        m_bOnAttack = 1;
      }
      CFlyingMonster::StartTask(task);
      break;
    default:
      CFlyingMonster::StartTask(task);
      break;
  }
}

void CIchthyosaur::RunTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_ICHTHYOSAUR_CIRCLE_ENEMY:
      CircleEnemy();
      break;
    case TASK_ICHTHYOSAUR_SWIM:
      // One run of the swimming animation ends the task, so a new schedule is picked after each.
      if (m_fSequenceFinished) TaskComplete();
      break;
    case TASK_DIE:
      if (m_fSequenceFinished) {
        // Marked dead once the death animation has played out; completing the task then moves the
        // schedule on to floating.
        pev->deadflag = DEAD_DEAD;
        TaskComplete();
      }
      break;
    case TASK_ICHTHYOSAUR_FLOAT:
      Float();
      break;
    default:
      CFlyingMonster::RunTask(task);
      break;
  }
}

// Belly up toward the surface, for good; where nothing holds it up (the
// walked-in contents of the framework) it sinks.
void CIchthyosaur::Float() {
  pev->angles.x = UTIL_ApproachAngle(0, pev->angles.x, 20);
  // The damping and the push of 8 settle at a steady speed: v = 0.8v + 8 gives 40 units per second
  // upward, reached by way of 8, 14.4 and 19.5. Sinking settles at 40 downward in the same way.
  pev->velocity = pev->velocity * 0.8f;
  if (pev->waterlevel > 1 && UTIL_InLiquid(pev) && pev->velocity.z < 64) {
    pev->velocity.z += 8;
  } else {
    pev->velocity.z -= 8;
  }
}

// Circles the enemy at the ideal distance: farther and slower while the
// enemy watches it, closer and faster while the enemy looks away.
void CIchthyosaur::CircleEnemy() {
  const float now = gpGlobals->time;
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) {
    TaskComplete();
  } else if (!FVisible(enemy)) {
    // Keeps the next cry just ahead of the clock, so it stays quiet while the enemy is out of
    // sight.
    m_flNextAlert = now + 0.2f;
  } else {
    const Vector from = enemy->EyePosition();
    const Vector delta = UnitOrUp(pev->origin - from);
    // A level direction at right angles to the line from the enemy. With the enemy at the origin
    // and the creature at (100, 0, 0) it is (0, -1, 0), and an ideal distance of 384 puts the goal
    // at (384, -32, 0).
    Vector swim = UnitOrUp(CrossProduct(delta, Vector(0, 0, 1)));
    // Of the two ways round it takes the one it already swims, so it does not reverse between
    // calls.
    if (DotProduct(swim, m_SaveVelocity) < 0) swim = swim * -1.0f;
    Vector goal = from + delta * m_idealDist + swim * 32;
    TraceResult tr;
    UTIL_TraceHull(from, goal, ignore_monsters, 2, enemy->edict(), &tr);
    // A goal behind a wall is pulled in to the wall, unless that lies in the nearer half of the
    // way; then the goal stays and the probes in Swim do the avoiding.
    if (tr.fraction > 0.5f) goal = tr.end_position;
    // Four fifths old course and one fifth new make the turn gradual: after five calls about a
    // third of the old course is left.
    m_SaveVelocity = m_SaveVelocity * 0.8f + UnitOrUp(goal - pev->origin) * 0.2f * m_flFlySpeed;

    if (HasConditions(COND_ENEMY_FACING_ME) && enemy->FVisible(this)) {
      // Being watched brings the next cry closer, being ignored puts it off.
      m_flNextAlert -= 0.1f;
      if (m_idealDist < m_flMaxDist) m_idealDist += 4;
      if (m_flFlySpeed > m_flMinSpeed) {
        m_flFlySpeed -= 2;
      } else if (m_flFlySpeed < m_flMinSpeed) {
        m_flFlySpeed += 2;
      }
      // The slow speed creeps up as well, so a long stare does not keep it slow: from 80 to 400
      // takes 640 such calls.
      if (m_flMinSpeed < m_flMaxSpeed) m_flMinSpeed += 0.5f;
    } else {
      m_flNextAlert += 0.1f;
      if (m_idealDist > kIchyClosestCircle) m_idealDist -= 4;
      if (m_flFlySpeed < m_flMaxSpeed) m_flFlySpeed += 4;
    }
  }
  if (now > m_flNextAlert) {
    AlertSound();
    m_flNextAlert = now + RANDOM_FLOAT(3, 5);
  }
}

float CIchthyosaur::ChangeYaw(int speed) {
  if (pev->movetype == MOVETYPE_FLY) {
    const float diff = FlYawDiff();
    float target = 0;
    // Banks only while moving on; when stopped the target stays 0 and it levels out.
    if (m_IdealActivity != GetStoppedActivity()) {
      if (diff < -kIchyBankLimit) {
        target = kIchyBankLimit;
      } else if (diff > kIchyBankLimit) {
        target = -kIchyBankLimit;
      }
    }
    float rate = 22;
    if (g_engfuncs.cvar_float("monsteryawspeedfix") != 0) {
      const float now = gpGlobals->time;
      // Zero means no earlier call, so the frame time stands in for the elapsed time.
      const float last = m_flLastZYawTime != 0 ? m_flLastZYawTime : now - gpGlobals->frame_time;
      const float elapsed = now - last;
      // 220 degrees per second: 0.1 seconds gives 22, the same as the fixed rate above. From 0.25
      // seconds on it is held at 55, so a long gap causes no sudden roll.
      rate = elapsed >= 0.25f ? 55 : 220 * elapsed;
      m_flLastZYawTime = now;
    }
    pev->angles.z = UTIL_Approach(target, pev->angles.z, rate);
  }
  return CFlyingMonster::ChangeYaw(speed);
}

void CIchthyosaur::MonsterThink() {
  // Runs first because the schedule sets the wanted velocity and speed that Swim then turns into
  // motion.
  CFlyingMonster::MonsterThink();
  // A corpse is moved by Float and a scripted creature by its script; Swim would overwrite their
  // velocity.
  if (pev->deadflag != DEAD_NO || m_MonsterState == MS_SCRIPT) return;
  Swim();
  const float now = gpGlobals->time;
  if (now <= m_flBlink) return;
  pev->skin = kIchyEyeClosed;
  // With m_flBlink at 10 the eye is shut just after 10 and opens after 10.2, and the next blink
  // falls three to four seconds later.
  if (now > m_flBlink + 0.2f) {
    m_flBlink = now + RANDOM_FLOAT(3, 4);
    pev->skin = m_bOnAttack ? kIchyEyeAngry : kIchyEyeNormal;
  }
}

void CIchthyosaur::SwimAnimation() {
  // Swaps walk and run at 180 and leaves other activities alone, so a bite keeps its own rate.
  // Speed 150 plays at normal rate, 300 at double.
  if (m_flFlySpeed < kIchyRunAnimSpeed) {
    if (m_IdealActivity == ACT_RUN) m_IdealActivity = ACT_WALK;
    if (m_IdealActivity == ACT_WALK) pev->framerate = m_flFlySpeed / kIchyAnimBaseSpeed;
  } else {
    if (m_IdealActivity == ACT_WALK) m_IdealActivity = ACT_RUN;
    if (m_IdealActivity == ACT_RUN) pev->framerate = m_flFlySpeed / kIchyAnimBaseSpeed;
  }
}

void CIchthyosaur::Swim() {
  const Vector start = pev->origin;
  Vector forward;
  Vector right;
  Vector up;

  if (pev->flags & FL_ONGROUND) {
    // Stranded: a flip back toward the water at a new heading.
    pev->angles.x = 0;
    pev->angles.y += RANDOM_FLOAT(-45, 45);
    pev->flags &= ~FL_ONGROUND;
    const Vector body(-pev->angles.x, pev->angles.y, pev->angles.z);
    g_engfuncs.angle_vectors(body, forward, right, up);
    // Returns with this velocity untouched; going on would replace it with the wanted one.
    pev->velocity = forward * 200 + up * 200;
    return;
  }

  if (m_bOnAttack && m_flFlySpeed < m_flMaxSpeed) m_flFlySpeed += kIchyAttackBurst;
  SwimAnimation();

  Vector heading = UTIL_VecToAngles(m_SaveVelocity);
  // UTIL_VecToAngles counts upward pitch as positive and angle_vectors as negative, hence the
  // flipped sign here and on the body angles below.
  heading.x = -heading.x;
  g_engfuncs.angle_vectors(heading, forward, right, up);

  const Vector near = start + forward * kIchyNearProbe;
  // One long feeler ahead and four short ones, each set off by a single unit to a side. Their
  // pushes add up, so walls on opposite sides can cancel out.
  const Vector steer = DoProbe(start + forward * kIchyFarProbe) + DoProbe(near + right) + DoProbe(near - right) +
                       DoProbe(near + up) + DoProbe(near - up);
  m_SaveVelocity = UnitOrUp(m_SaveVelocity + steer * 0.5f);

  g_engfuncs.angle_vectors(Vector(-pev->angles.x, pev->angles.y, pev->angles.z), forward, right, up);
  // How far the body already points along the new course. Above 0.5 it swims at full speed; at 0.2
  // it gets 0.7 of it, and near 0 about half.
  const float d = DotProduct(forward, m_SaveVelocity);
  if (d > 0.5f) {
    m_SaveVelocity = m_SaveVelocity * m_flFlySpeed;
  } else if (d > 0) {
    m_SaveVelocity = m_SaveVelocity * (m_flFlySpeed * (d + 0.5f));
  } else {
    // Facing away from where it goes: slow until the body has turned.
    m_SaveVelocity = m_SaveVelocity * kIchyBackingSpeed;
  }
  pev->velocity = m_SaveVelocity;
  // Comes after the speed is chosen, so d was measured with the body as it stood before this turn.
  TurnBody(UTIL_VecToAngles(m_SaveVelocity));
}

// Tilts, turns and banks the body toward the travel direction.
void CIchthyosaur::TurnBody(const Vector &target) {
  float pitch = target.x;
  // Brings the pitch into -180 to 180, so 350 becomes -10 and the approach does not go the long
  // way round.
  if (pitch > 180) pitch -= 360;
  pev->angles.x = UTIL_Approach(pitch, pev->angles.x, 5);
  if (pev->angles.x < -kIchyPitchLimit) pev->angles.x = -kIchyPitchLimit;
  if (pev->angles.x > kIchyPitchLimit) pev->angles.x = kIchyPitchLimit;

  float turn = ShortestTurn(target.y, pev->angles.y);
  // A tenth of the speed in degrees per call: 8 when wandering at 80, 40 at 400.
  const float turnSpeed = m_flFlySpeed * 0.1f;
  if (std::fabs(turn) > turnSpeed) turn = turn < 0 ? -turnSpeed : turnSpeed;
  pev->angles.y += turn;
  // Leans into the turn; the roll step below takes part of it back. At speed 150 a turn of 15
  // rolls a level body to -15, and 7.5 of that is recovered at once.
  pev->angles.z -= turn;
  // Adding 360 first keeps a small negative yaw in range: -10 becomes 350.
  pev->angles.y = static_cast<float>(std::fmod(static_cast<double>(pev->angles.y) + 360.0, 360.0));

  // A fading sum that bends the body through the bone controller. A steady turn of 8 builds up to
  // 40 and so a setting of -10.
  s_yawAdj = s_yawAdj * 0.8f + turn;
  SetBoneController(0, -s_yawAdj / 4);

  const float roll = ShortestTurn(target.z, pev->angles.z);
  const float rollSpeed = m_flFlySpeed * 0.5f * 0.1f;
  if (std::fabs(roll) < rollSpeed) {
    pev->angles.z += roll;
  } else {
    pev->angles.z += roll < 0 ? -rollSpeed : rollSpeed;
  }
  // Clamped last, because a fast turn can add more roll than the recovery takes off.
  if (pev->angles.z < -kIchyBankLimit) pev->angles.z = -kIchyBankLimit;
  if (pev->angles.z > kIchyBankLimit) pev->angles.z = kIchyBankLimit;
}

// A push along the wall or away from the surface met on the way to `probe`,
// the stronger the nearer it is and the more the travel heads into it.
Vector CIchthyosaur::DoProbe(const Vector &probe) {
  // The normal used when ProbeZ alone reports a bump: it points down, so the push leads away from
  // the surface.
  Vector wallNormal(0, 0, -1);
  float fraction = 1;
  bool bumped = ProbeZ(pev->origin, probe, &fraction) != 0;

  TraceResult tr;
  g_engfuncs.trace_monster_hull(edict(), pev->origin, probe, dont_ignore_monsters, edict(), &tr);
  if (tr.all_solid || tr.fraction < 0.99f) {
    const float hit = tr.fraction < 0 ? 0 : (tr.fraction > 1 ? 1 : tr.fraction);
    // The nearer obstacle wins, and only then does its normal replace the downward one.
    if (hit < fraction) {
      fraction = hit;
      bumped = true;
      wallNormal = tr.plane_normal;
    }
  }
  CBaseEntity *enemy = m_hEnemy;
  // The enemy is no obstacle: a push away from it would keep the creature from reaching it to
  // bite.
  if (!bumped || (enemy && tr.hit == enemy->edict())) return Vector(0, 0, 0);

  const Vector probeDir = probe - pev->origin;
  // Leaves the part of the normal that is at right angles to the probe, so the push turns the
  // creature without braking it. A probe along (1, 0, 0) and a normal of (-0.6, 0.8, 0) push along
  // (0, 1, 0).
  const Vector alongWall = CrossProduct(CrossProduct(probeDir, wallNormal), probeDir);
  // At speed 150, with the hit at 0.4 of the way and a cosine of 0.5, the force is 150 * 0.6 * 0.5
  // = 45.
  const float force =
      std::fabs(m_flFlySpeed * (1 - fraction) * DotProduct(UnitOrUp(wallNormal), UnitOrUp(m_SaveVelocity)));
  return UnitOrUp(alongWall) * force;
}
