// The headcrab and the baby crab: small leapers that jump at the enemy's eyes
// and bite whatever they land on while still in the air.
#include <cmath>

#include "headcrab.h"

#include "monsters.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"

namespace {

enum { HC_AE_JUMPATTACK = 2 };

constexpr int kAcidDamage = 0x100000;
constexpr float kMaxLeapSpeed = 650;
constexpr float kBlindLeapSpeed = 350;
constexpr float kLeastLeapRise = 16;

const Task_t tlHCRangeAttack1[] = {
    {TASK_STOP_MOVING, 0},         {TASK_FACE_IDEAL, 0},  {TASK_RANGE_ATTACK1, 0},
    {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_FACE_IDEAL, 0},  {TASK_WAIT_RANDOM, 0.5f},
};
// The baby crab chains its leaps: no second turn and no pause.
const Task_t tlHCRangeAttack1Fast[] = {
    {TASK_STOP_MOVING, 0},
    {TASK_FACE_IDEAL, 0},
    {TASK_RANGE_ATTACK1, 0},
    {TASK_SET_ACTIVITY, ACT_IDLE},
};

const Schedule_t slHCRangeAttack1 = {tlHCRangeAttack1, static_cast<int32_t>(ARRAYSIZE(tlHCRangeAttack1)),
                                     COND_ENEMY_OCCLUDED | COND_NO_AMMO_LOADED, 0, "HCRangeAttack1"};
const Schedule_t slHCRangeAttack1Fast = {tlHCRangeAttack1Fast,
                                         static_cast<int32_t>(ARRAYSIZE(tlHCRangeAttack1Fast)),
                                         COND_ENEMY_OCCLUDED | COND_NO_AMMO_LOADED, 0, "HCRAFast"};

}  // namespace

LINK_ENTITY_TO_CLASS(monster_headcrab, CHeadCrab)
LINK_ENTITY_TO_CLASS(monster_babycrab, CBabyCrab)

const char *const CHeadCrab::pIdleSounds[] = {"headcrab/hc_idle1.wav", "headcrab/hc_idle2.wav",
                                              "headcrab/hc_idle3.wav"};
const char *const CHeadCrab::pAlertSounds[] = {"headcrab/hc_alert1.wav"};
const char *const CHeadCrab::pPainSounds[] = {"headcrab/hc_pain1.wav", "headcrab/hc_pain2.wav",
                                              "headcrab/hc_pain3.wav"};
const char *const CHeadCrab::pAttackSounds[] = {"headcrab/hc_attack1.wav", "headcrab/hc_attack2.wav",
                                                "headcrab/hc_attack3.wav"};
const char *const CHeadCrab::pDeathSounds[] = {"headcrab/hc_die1.wav", "headcrab/hc_die2.wav"};
const char *const CHeadCrab::pBiteSounds[] = {"headcrab/hc_headbite.wav"};
const Schedule_t *const CHeadCrab::m_scheduleList[] = {&slHCRangeAttack1, &slHCRangeAttack1Fast};

void CHeadCrab::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/headcrab.mdl"));
  UTIL_SetSize(pev, Vector(-12, -12, 0), Vector(12, 12, 24));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = SmallAlienBlood();
  pev->effects = 0;
  pev->health = CreatureHealth(gSkillData.sk_headcrab_health);
  pev->view_ofs = Vector(0, 0, 20);
  pev->yaw_speed = 5;
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  MonsterInit();
}

void CHeadCrab::Precache() {
  PrecacheSoundList(pIdleSounds);
  PrecacheSoundList(pAlertSounds);
  PrecacheSoundList(pPainSounds);
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pDeathSounds);
  PrecacheSoundList(pBiteSounds);
  g_engfuncs.precache_model(CreatureModel("models/headcrab.mdl"));
}

// A cry two leaps in three, never the task's own first cry.
void CHeadCrab::AttackSound() {
  const int cry = RANDOM_LONG(0, 2);
  if (cry != 0) Play(CHAN_VOICE, pAttackSounds[cry]);
}

void CHeadCrab::StartAttackSound() { Play(CHAN_WEAPON, pAttackSounds[0]); }

void CHeadCrab::BiteSound() { Play(CHAN_WEAPON, pBiteSounds[0]); }

// Acid (the big mother's spit) does them no harm, but the hit still counts.
int CHeadCrab::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (damage_bits & kAcidDamage) damage = 0;
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CHeadCrab::SetYawSpeed() {
  switch (m_Activity) {
    case ACT_TURN_LEFT:
    case ACT_TURN_RIGHT:
      pev->yaw_speed = 60;
      break;
    case ACT_WALK:
    case ACT_RUN:
      pev->yaw_speed = 20;
      break;
    default:
      pev->yaw_speed = 30;
      break;
  }
}

int CHeadCrab::CheckRangeAttack1(float dot, float distance) {
  return (pev->flags & FL_ONGROUND) && distance <= 256 && dot >= 0.65f;
}

// A rider on a player or a monster always has something to bite.
int CBabyCrab::CheckRangeAttack1(float dot, float distance) {
  if (!(pev->flags & FL_ONGROUND)) return 0;
  if (pev->groundentity && (pev->groundentity->v.flags & (FL_CLIENT | FL_MONSTER))) return 1;
  return distance <= 180 && dot >= 0.55f;
}

const Schedule_t *CHeadCrab::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CBaseMonster::ScheduleFromName(name);
}

const Schedule_t *CHeadCrab::GetScheduleOfType(int type) {
  if (type == SCHEDULE_RANGE_ATTACK1) return &slHCRangeAttack1;
  return CBaseMonster::GetScheduleOfType(type);
}

// A baby crab that fails with an enemy about leaps again at once.
const Schedule_t *CBabyCrab::GetScheduleOfType(int type) {
  if (type == SCHEDULE_RANGE_ATTACK1 || (type == SCHEDULE_FAIL && m_hEnemy.Get())) return &slHCRangeAttack1Fast;
  return CBaseMonster::GetScheduleOfType(type);
}

void CHeadCrab::StartTask(const Task_t *task) {
  m_iTaskStatus = TS_RUNNING;
  if (task->iTask != TASK_RANGE_ATTACK1) {
    CBaseMonster::StartTask(task);
    return;
  }
  StartAttackSound();
  m_IdealActivity = ACT_RANGE_ATTACK1;
  SetTouch(&CHeadCrab::LeapTouch);
}

void CHeadCrab::RunTask(const Task_t *task) {
  if (task->iTask != TASK_RANGE_ATTACK1 && task->iTask != TASK_RANGE_ATTACK2) {
    CBaseMonster::RunTask(task);
    return;
  }
  if (!m_fSequenceFinished) return;
  TaskComplete();
  SetTouch(nullptr);
  m_IdealActivity = ACT_IDLE;
}

void CHeadCrab::PrescheduleThink() {
  if (m_MonsterState == MS_COMBAT && RANDOM_FLOAT(0, 5) < 0.1f) IdleSound();
}

// A ballistic jump that peaks at the enemy's eyes (at least a little above
// the crab), never faster than the crab can leap; blind, straight ahead.
Vector CHeadCrab::LeapVelocity() {
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return Vector(gpGlobals->forward.x, gpGlobals->forward.y, gpGlobals->up.z) * kBlindLeapSpeed;
  const float gravity = std::fmax(1.0f, g_engfuncs.cvar_float("sv_gravity"));
  const Vector eyes = enemy->pev->origin + enemy->pev->view_ofs;
  const float height = std::fmax(eyes.z - pev->origin.z, kLeastLeapRise);
  const float speed = std::sqrt(2 * gravity * height);
  const float time = speed / gravity;
  Vector velocity((eyes.x - pev->origin.x) / time, (eyes.y - pev->origin.y) / time, speed);
  const float length = velocity.Length();
  if (length > kMaxLeapSpeed) velocity = velocity * (kMaxLeapSpeed / length);
  return velocity;
}

void CHeadCrab::HandleAnimEvent(MonsterEvent_t *event) {
  if (event->event != HC_AE_JUMPATTACK) {
    CBaseMonster::HandleAnimEvent(event);
    return;
  }
  pev->flags &= ~FL_ONGROUND;
  UTIL_SetOrigin(pev, pev->origin + Vector(0, 0, 1));
  UTIL_MakeVectors(pev->angles);
  const Vector velocity = LeapVelocity();
  AttackSound();
  pev->velocity = velocity;
}

// One bite per leap, and only in the air; walls and fellow crabs are passed
// over with the bite still armed.
void CHeadCrab::LeapTouch(CBaseEntity *other) {
  if (other->pev->takedamage == DAMAGE_NO) return;
  if (other->Classify() == Classify()) return;
  if (!(pev->flags & FL_ONGROUND)) {
    BiteSound();
    other->TakeDamage(pev, pev, GetDamageAmount(), DMG_SLASH);
  }
  SetTouch(nullptr);
}

void CBabyCrab::Spawn() {
  // Chosen before the headcrab's spawn puts its own model on.
  const char *model = CreatureModel("models/baby_headcrab.mdl");
  CHeadCrab::Spawn();
  g_engfuncs.set_model(edict(), model);
  pev->rendermode = 2;  // texture-transparent
  pev->renderamt = 192;
  UTIL_SetSize(pev, Vector(-12, -12, 0), Vector(12, 12, 24));
  pev->health = gSkillData.sk_headcrab_health * 0.25f;
}

void CBabyCrab::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/baby_headcrab.mdl"));
  CHeadCrab::Precache();
}
