// The female assassin: fast and silent, a silenced pistol and grenades; she
// leaps high to escape or to strike from above, fades nearly invisible while
// she stands still on the hardest skill, and grows frustrated (and throws
// grenades) while she is kept pinned down.
#include "hassassin.h"

#include <cmath>

#include "grenade.h"
#include "monsters.h"
#include "skilldata.h"
#include "weapons.h"
#include "scripted.h"
#include "profile_hooks.h"

namespace {

// Runs a monster that shoots, throws timed grenades and leaps, using its own schedule tables and
// animation events. The attack checks decide what is possible and store a throw or leap velocity,
// CombatSchedule turns the resulting conditions into a schedule, and HandleAnimEvent spends the
// stored velocity when the animation reaches its event. A leap sets the toss movetype, which
// CombatSchedule must turn back to stepping after the landing. The frustration count ties damage
// and exposure to the grenade check. RunAI adds the fading and the footsteps after the base class
// has thought.
enum { ASSASSIN_AE_SHOOT1 = 1, ASSASSIN_AE_TOSS1 = 2, ASSASSIN_AE_JUMP = 3 };

// Numbered past the common tasks, so the base class's task numbers cannot collide with it.
enum { TASK_ASSASSIN_FALL_TO_GROUND = LAST_COMMON_TASK + 1 };

enum {
  SCHED_ASSASSIN_EXPOSED = LAST_COMMON_SCHEDULE + 1,
  SCHED_ASSASSIN_JUMP,
  SCHED_ASSASSIN_JUMP_ATTACK,
  SCHED_ASSASSIN_JUMP_LAND,
};
// Pins the numbering: 46 here means LAST_COMMON_SCHEDULE is 42, so adding a common schedule stops
// the build until this is looked at.
static_assert(SCHED_ASSASSIN_JUMP_LAND == 46);

// A landing that found no cover: the next leap may start from any distance.
constexpr int kMemoryBadJump = static_cast<int>(0x80000000u);
// Bit pattern of the memory bit as a task argument.
constexpr float kBadJumpArgument = 2147483648.0f;

constexpr int kAssassinRenderNormal = 0;
constexpr int kAssassinRenderTexture = 2;
constexpr int kAssassinFaded = 20;
constexpr int kAssassinSolid = 255;
// Applied once per Fade call: going from 255 to 20 passes 205, 155, 105 and 55, so it takes five
// calls.
constexpr int kAssassinFadeStep = 50;
constexpr int kAssassinHardSkill = 3;
constexpr float kAssassinLeapHeight = 160;
// The least gravity a leap is worked out for: none, or gravity that pulls
// up, would give a leap of no finite speed.
constexpr float kAssassinLeastGravity = 1;

// How fast the assassin leaps to a point the leap's height above it: the
// scale of the way there that reaches it at the top of a toss under the
// server's gravity.
float AssassinLeapScale() {
  // With gravity 800 the time is about 0.63 s and the scale about 3.16, so a rise of 160 starts at
  // about 506 units per second, which gravity uses up at just that height.
  const float gravity = std::fmax(g_engfuncs.cvar_float("sv_gravity"), kAssassinLeastGravity);
  const float time = std::sqrt(kAssassinLeapHeight / (0.5f * gravity));
  return gravity * time / kAssassinLeapHeight;
}
constexpr float kAssassinGunRange = 2048;

constexpr int kAssassinDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;

// The closing chase request comes back through GetScheduleOfType as the hunt table.
const Task_t tlAssassinFail[] = {{TASK_STOP_MOVING, 0},
                                 {TASK_SET_ACTIVITY, ACT_IDLE},
                                 {TASK_WAIT_FACING_ENEMY, 2},
                                 {TASK_SET_SCHEDULE, SCHEDULE_CHASE_ENEMY}};
// Fires first and only then asks for cover; GetScheduleOfType picks one of the two cover tables by
// health.
const Task_t tlAssassinExposed[] = {{TASK_STOP_MOVING, 0},
                                    {TASK_RANGE_ATTACK1, 0},
                                    {TASK_SET_FAIL_SCHEDULE, SCHED_ASSASSIN_JUMP},
                                    {TASK_SET_SCHEDULE, SCHEDULE_TAKE_COVER_FROM_ENEMY}};
// The fail schedule is set before the search, so when no lateral cover is found she shoots
// instead.
const Task_t tlAssassinTakeCoverFromEnemy[] = {
    {TASK_STOP_MOVING, 0},        {TASK_WAIT_SECONDS, 0.2f},
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_RANGE_ATTACK1}, {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},
    {TASK_RUN_PATH, 0},           {TASK_WAIT_FOR_MOVEMENT, 0},
    {TASK_REMEMBER, MEM_IN_COVER}, {TASK_FACE_ENEMY, 0},
};
// The variant for health of 30 or less: she fires before she runs, looks for far cover, and falls
// back on the grenade attack when that fails.
const Task_t tlAssassinTakeCoverFromEnemy2[] = {
    {TASK_STOP_MOVING, 0},       {TASK_WAIT_SECONDS, 0.2f},       {TASK_FACE_ENEMY, 0},
    {TASK_RANGE_ATTACK1, 0},     {TASK_SET_FAIL_SCHEDULE, SCHEDULE_RANGE_ATTACK2},
    {TASK_FIND_FAR_COVER_FROM_ENEMY, 384}, {TASK_RUN_PATH, 0},   {TASK_WAIT_FOR_MOVEMENT, 0},
    {TASK_REMEMBER, MEM_IN_COVER}, {TASK_FACE_ENEMY, 0},
};
// Failing here asks for SCHEDULE_MELEE_ATTACK1, which for this monster is the leap, or the fail
// table while the next leap is not yet due.
const Task_t tlAssassinTakeCoverFromBestSound[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_MELEE_ATTACK1}, {TASK_STOP_MOVING, 0},       {TASK_FIND_COVER_FROM_BEST_SOUND, 0},
    {TASK_RUN_PATH, 0},                               {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_TURN_LEFT, 179},
};
// Reached through SCHEDULE_ALERT_STAND in combat, when CombatSchedule has found nothing better to
// do.
const Task_t tlAssassinHide[] = {{TASK_STOP_MOVING, 0},
                                 {TASK_SET_ACTIVITY, ACT_IDLE},
                                 {TASK_WAIT_SECONDS, 2},
                                 {TASK_SET_SCHEDULE, SCHEDULE_CHASE_ENEMY}};
const Task_t tlAssassinHunt[] = {{TASK_PATH_TO_ENEMY, 0}, {TASK_RUN_PATH, 0}, {TASK_WAIT_FOR_MOVEMENT, 0}};
// The hop only plays the animation; the push off the ground comes from ASSASSIN_AE_JUMP in
// HandleAnimEvent.
const Task_t tlAssassinJump[] = {
    {TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE, ACT_HOP}, {TASK_SET_SCHEDULE, SCHED_ASSASSIN_JUMP_ATTACK}};
// Its one working task lasts until she is on the ground; CombatSchedule then sees the toss
// movetype and picks the landing.
const Task_t tlAssassinJumpAttack[] = {{TASK_SET_FAIL_SCHEDULE, SCHED_ASSASSIN_JUMP_LAND},
                                       {TASK_ASSASSIN_FALL_TO_GROUND, 0}};
// The bad-jump memory is set before the cover search and forgotten only after it. If the search
// fails, the forget step is never reached, the memory stays, and CheckMeleeAttack1 stops limiting
// the leap to 128 units.
const Task_t tlAssassinJumpLand[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHED_ASSASSIN_EXPOSED},
    {TASK_SET_ACTIVITY, ACT_IDLE},
    {TASK_REMEMBER, kBadJumpArgument},
    {TASK_FIND_COVER_FROM_ENEMY, 0},
    {TASK_RUN_PATH, 0},
    {TASK_FORGET, kBadJumpArgument},
    {TASK_WAIT_FOR_MOVEMENT, 0},
    {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_FACE_ENEMY, 0},
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_RANGE_ATTACK1},
};

// The task count is taken from the array itself, so a table can grow without a second number to
// keep in step.
#define VT_ASSASSIN_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

// COND_HEAR_SOUND works together with the sound mask that follows: here player and danger sounds
// can break the wait.
VT_ASSASSIN_SCHEDULE(slAssassinFail, tlAssassinFail,
                     kAssassinDamage | COND_CAN_RANGE_ATTACK1 | COND_CAN_MELEE_ATTACK1 | COND_CAN_RANGE_ATTACK2 |
                         COND_UNNAMED_IDLE_INTERRUPT | COND_HEAR_SOUND,
                     AISOUND_PLAYER | AISOUND_DANGER, "AssassinFail");
VT_ASSASSIN_SCHEDULE(slAssassinExposed, tlAssassinExposed, COND_CAN_MELEE_ATTACK1, 0, "AssassinExposed");
VT_ASSASSIN_SCHEDULE(slAssassinTakeCoverFromEnemy, tlAssassinTakeCoverFromEnemy,
                     COND_CAN_MELEE_ATTACK1 | COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_DANGER,
                     "AssassinTakeCoverFromEnemy");
VT_ASSASSIN_SCHEDULE(slAssassinTakeCoverFromEnemy2, tlAssassinTakeCoverFromEnemy2,
                     COND_CAN_MELEE_ATTACK2 | COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_DANGER,
                     "AssassinTakeCoverFromEnemy2");
VT_ASSASSIN_SCHEDULE(slAssassinTakeCoverFromBestSound, tlAssassinTakeCoverFromBestSound, COND_NEW_ENEMY, 0,
                     "AssassinTakeCoverFromBestSound");
VT_ASSASSIN_SCHEDULE(slAssassinHide, tlAssassinHide,
                     COND_SEE_FEAR | COND_SEE_ENEMY | kAssassinDamage | COND_UNNAMED_IDLE_INTERRUPT | COND_NEW_ENEMY |
                         COND_HEAR_SOUND,
                     AISOUND_DANGER, "AssassinHide");
VT_ASSASSIN_SCHEDULE(slAssassinHunt, tlAssassinHunt, COND_CAN_RANGE_ATTACK1 | COND_NEW_ENEMY | COND_HEAR_SOUND,
                     AISOUND_DANGER, "AssassinHunt");
// The empty interrupt masks of the three jump tables keep conditions from breaking off a leap
// between take-off and landing.
VT_ASSASSIN_SCHEDULE(slAssassinJump, tlAssassinJump, 0, 0, "AssassinJump");
VT_ASSASSIN_SCHEDULE(slAssassinJumpAttack, tlAssassinJumpAttack, 0, 0, "AssassinJumpAttack");
VT_ASSASSIN_SCHEDULE(slAssassinJumpLand, tlAssassinJumpLand, 0, 0, "AssassinJumpLand");

#undef VT_ASSASSIN_SCHEDULE

}  // namespace

LINK_ENTITY_TO_CLASS(monster_human_assassin, CHAssassin)

TYPEDESCRIPTION CHAssassin::m_SaveData[] = {
    DEFINE_FIELD(CHAssassin, m_flLastShot, ftTime),
    DEFINE_FIELD(CHAssassin, m_flDiviation, ftFloat),
    DEFINE_FIELD(CHAssassin, m_flNextJump, ftTime),
    DEFINE_FIELD(CHAssassin, m_vecJumpVelocity, ftVector),
    DEFINE_FIELD(CHAssassin, m_flNextGrenadeCheck, ftTime),
    DEFINE_FIELD(CHAssassin, m_vecTossVelocity, ftVector),
    DEFINE_FIELD(CHAssassin, m_fThrowGrenade, ftBoolean),
    DEFINE_FIELD(CHAssassin, m_iTargetRanderamt, ftInteger),
    DEFINE_FIELD(CHAssassin, m_iFrustration, ftInteger),
};

IMPLEMENT_SAVERESTORE(CHAssassin, CBaseMonster)

const Schedule_t *const CHAssassin::m_scheduleList[] = {
    &slAssassinFail,   &slAssassinExposed, &slAssassinTakeCoverFromEnemy, &slAssassinTakeCoverFromEnemy2,
    &slAssassinTakeCoverFromBestSound, &slAssassinHide, &slAssassinHunt, &slAssassinJump,
    &slAssassinJumpAttack, &slAssassinJumpLand,
};

void CHAssassin::Spawn() {
  // The model has to be precached before set_model may use it.
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/hassassin.mdl"));
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kHumanBlood;
  pev->effects = 0;
  pev->health = CreatureHealth(gSkillData.sk_hassassin_health);
  // A cosine: -0.7 lets her see about 134 degrees to either side, so only a wedge behind her is
  // blind.
  m_flFieldOfView = -0.7f;
  m_MonsterState = MS_NONE;
  m_afCapability = 0x2000 | 0x200 | 0x100 | 0x40;
  pev->friction = 1;
  m_HackedGunPos = Vector(0, 24, 48);
  // She starts faded, but without an enemy Fade aims for solid, so the first five calls bring her
  // from 20 through 70, 120, 170 and 220 to 255.
  m_iTargetRanderamt = kAssassinFaded;
  pev->rendermode = kAssassinRenderTexture;
  pev->renderamt = kAssassinFaded;
  MonsterInit();
}

void CHAssassin::Precache() {
  static const char *const kSounds[] = {"weapons/pl_gun1.wav", "weapons/pl_gun2.wav", "debris/beamstart1.wav"};
  g_engfuncs.precache_model(CreatureModel("models/hassassin.mdl"));
  PrecacheSoundList(kSounds);
  m_iShell = g_engfuncs.precache_model("models/shell.mdl");
}

// --- attacks --------------------------------------------------------------------------

// Shots in quick succession tighten from 0.1 to 0.02; a pause of 2 s resets.
void CHAssassin::Shoot() {
  // A script may have it fire at the script's target, enemy or not.
  if (!m_hEnemy.Get() && !ScriptAimsAttacks(*this)) return;
  const Vector source = GetGunPosition();
  const Vector direction = ShootAtEnemy(source);
  // A steady burst goes 0.10, 0.09, 0.08 and so on, and reaches the floor of 0.02 with the ninth
  // shot.
  if (m_flLastShot + 2 < gpGlobals->time) {
    m_flDiviation = 0.10f;
  } else {
    m_flDiviation = std::fmax(0.02f, m_flDiviation - 0.01f);
  }
  m_flLastShot = gpGlobals->time;

  // Sets the global direction vectors that the shell's velocity and starting point are built from.
  UTIL_MakeVectors(pev->angles);
  const float right = RANDOM_FLOAT(40, 90), up = RANDOM_FLOAT(75, 200), forward = RANDOM_FLOAT(-40, 40);
  const Vector shellVelocity = gpGlobals->right * right + gpGlobals->up * up + gpGlobals->forward * forward;
  EjectBrass(pev->origin + gpGlobals->up * 32 + gpGlobals->forward * 12, shellVelocity, pev->angles.y, m_iShell,
             TE_BOUNCE_SHELL);
  FireBullets(1, source, direction, Vector(m_flDiviation, m_flDiviation, m_flDiviation), kAssassinGunRange,
              BULLET_MONSTER_9MM, 4);
  const char *shot = RANDOM_LONG(0, 1) == 0 ? "weapons/pl_gun1.wav" : "weapons/pl_gun2.wav";
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, shot, RANDOM_FLOAT(0.6f, 0.8f), ATTN_NORM, 0, 100);
  pev->effects |= EF_MUZZLEFLASH;
  // Tilts the aim blend to the pitch of the shot just fired.
  SetBlending(0, UTIL_VecToAngles(direction).x);
  --m_cAmmoLoaded;
}

void CHAssassin::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case ASSASSIN_AE_SHOOT1:
      Shoot();
      break;
    case ASSASSIN_AE_TOSS1: {
      UTIL_MakeVectors(pev->angles);
      const Vector launch = pev->origin + gpGlobals->forward * 34 + Vector(0, 0, 32);
      // CheckRangeAttack2 worked this velocity out when it allowed the throw; a scripted action
      // replaces it below.
      Vector velocity = m_vecTossVelocity;
      // A scripted action throws at its target, or lobs ahead.
      if (ScriptAimsAttacks(*this) && m_pCine->IsAction()) {
        CBaseEntity *target = m_hTargetEnt;
        velocity = ScriptedAimHolds() ? VecCheckToss(pev, launch, target->pev->origin, 0.5f)
                                      : ScriptedLob(gSkillData.sk_hgrunt_gspeed);
      }
      CGrenade::ShootTimed(pev, launch, velocity, 2.0f);
      // Holds off the next grenade for 6 s. Clearing the flag as well makes a repeated throw task
      // end at once in StartTask until a new check succeeds.
      m_flNextGrenadeCheck = gpGlobals->time + 6;
      m_fThrowGrenade = 0;
      break;
    }
    case ASSASSIN_AE_JUMP:
      // Sets the global forward vector that the scripted leap reads below.
      UTIL_MakeAimVectors(pev->angles);
      // The toss movetype is also the mark by which CombatSchedule knows a leap is under way. The
      // ground flag must go too, or the falling task would count her as landed at once.
      pev->movetype = MOVETYPE_TOSS;
      pev->flags &= ~FL_ONGROUND;
      pev->velocity = m_vecJumpVelocity;
      // A script leaps it onto its target, or ahead when no toss gets there.
      if (ScriptAimsAttacks(*this)) {
        const Vector forward = gpGlobals->forward;
        // Zero stands for no usable toss, whether the aim did not hold or VecCheckToss found none.
        Vector velocity(0, 0, 0);
        if (ScriptedAimHolds()) {
          CBaseEntity *target = m_hTargetEnt;
          velocity = VecCheckToss(pev, pev->origin, target->pev->origin + Vector(0, 50, 0), 0.5f);
        }
        if (velocity == Vector(0, 0, 0))
          velocity = (forward * 32 + Vector(0, 0, kAssassinLeapHeight)) * AssassinLeapScale();
        // Replaces the stored leap velocity. The fallback aims 32 ahead and 160 up, which at
        // gravity 800 is about 101 forward and 506 upward.
        pev->velocity = velocity;
      }
      // Both CheckMeleeAttack1 and GetScheduleOfType read this time, so neither starts another
      // leap for 3 s.
      m_flNextJump = gpGlobals->time + 3.0f;
      break;
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

// The leap: a point 160 up and up to 64 aside, reached when the hull's way
// there is clear.
int CHAssassin::CheckMeleeAttack1(float, float distance) {
  // The melee slot stands for the leap, not a blow. Beyond 128 units it is refused unless the last
  // landing found no cover.
  if (m_flNextJump >= gpGlobals->time) return 0;
  if (distance > 128 && !HasMemory(kMemoryBadJump)) return 0;
  if (!m_hEnemy.Get()) return 0;
  // The point is drawn afresh on each call, so a leap blocked now may pass at the next check.
  const Vector destination =
      pev->origin + Vector{RANDOM_FLOAT(-64, 64), RANDOM_FLOAT(-64, 64), kAssassinLeapHeight};
  TraceResult tr;
  // Both ends are raised by 36, half of her height of 72, because her origin is at her feet while
  // the hull is centred on the traced point.
  UTIL_TraceHull(pev->origin + Vector(0, 0, 36), destination + Vector(0, 0, 36), dont_ignore_monsters, human_hull,
                 edict(), &tr);
  if (tr.start_solid || tr.fraction < 1.0f) return 0;
  // Kept for the jump event, which takes off with it later in the hop animation.
  m_vecJumpVelocity = (destination - pev->origin) * AssassinLeapScale();
  return 1;
}

int CHAssassin::CheckRangeAttack1(float, float distance) {
  // Allows distances above 64 and up to and including 2048.
  if (HasConditions(COND_ENEMY_OCCLUDED) || distance <= 64 || distance > kAssassinGunRange) return 0;
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return 0;
  TraceResult tr;
  const Vector source = GetGunPosition();
  UTIL_TraceLine(source, enemy->BodyTarget(source), dont_ignore_monsters, edict(), &tr);
  // The line may arrive unhindered or stop at the enemy itself; anything else in between forbids
  // the shot.
  return tr.fraction == 1.0f || tr.hit == enemy->edict();
}

// Grenades only at an enemy on the ground, and only once she is frustrated.
int CHAssassin::CheckRangeAttack2(float, float distance) {
  // Cleared first, so that each refusal below leaves StartTask with nothing to throw.
  m_fThrowGrenade = 0;
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy || !(enemy->pev->flags & FL_ONGROUND) || m_iFrustration < 3) return 0;
  if (m_flNextGrenadeCheck >= gpGlobals->time || HasConditions(COND_ENEMY_OCCLUDED) || distance > 512) return 0;
  // The distance doubles as the throwing speed: an enemy 300 units away gets a throw of 300, and
  // the limit above caps it at 512.
  const Vector toss = VecCheckThrow(pev, GetGunPosition(), enemy->Center(), distance, 0.5f);
  if (toss == Vector(0, 0, 0)) return 0;
  m_vecTossVelocity = toss;
  m_fThrowGrenade = 1;
  return 1;
}

// --- thinking -------------------------------------------------------------------------

bool CHAssassin::StandsStill() const {
  // Only walking and running count as moving; shooting or leaping passes as standing still, which
  // is why Fade also asks for the ground flag.
  return m_Activity != ACT_WALK && m_Activity != ACT_RUN;
}

void CHAssassin::Fade() {
  // All of these must hold together; losing the enemy, moving or leaving the ground turns the
  // target back to solid.
  const bool hidden = g_iSkillLevel == kAssassinHardSkill && m_hEnemy.Get() && IsAlive() &&
                      StandsStill() && (pev->flags & FL_ONGROUND);
  m_iTargetRanderamt = hidden ? kAssassinFaded : kAssassinSolid;
  const float target = static_cast<float>(m_iTargetRanderamt);
  if (pev->renderamt > target) {
    // Only the step that leaves full solidity sounds, so each fade from solid is heard once, not
    // at every step.
    if (pev->renderamt == kAssassinSolid)
      EMIT_SOUND_DYN(edict(), CHAN_BODY, "debris/beamstart1.wav", 0.2f, ATTN_NORM, 0, 100);
    pev->renderamt = std::fmax(target, pev->renderamt - kAssassinFadeStep);
    pev->rendermode = kAssassinRenderTexture;
  } else if (pev->renderamt < target) {
    pev->renderamt = std::fmin(target, pev->renderamt + kAssassinFadeStep);
    // The normal mode returns only at 255, since the steps before it still need the translucent
    // one.
    if (pev->renderamt == kAssassinSolid) pev->rendermode = kAssassinRenderNormal;
  }
}

void CHAssassin::RunAI() {
  // The base class goes first, so the fade and the footsteps follow the activity it has just
  // settled on.
  CBaseMonster::RunAI();
  Fade();
  if (StandsStill()) return;
  // Every assassin steps to the one beat.
  static int iStep = 0;
  // Flips on each moving call, starting from 0: the first call sounds, the second is silent, the
  // third sounds again.
  iStep = !iStep;
  if (!iStep) return;
  static const char *const kSteps[] = {"player/pl_step1.wav", "player/pl_step3.wav", "player/pl_step2.wav",
                                       "player/pl_step4.wav"};
  EMIT_SOUND_DYN(edict(), CHAN_BODY, kSteps[RANDOM_LONG(0, 3)], 0.5f, ATTN_NORM, 0, 100);
}

void CHAssassin::StartTask(const Task_t *task) {
  switch (task->iTask) {
    // Nothing to set up, since RunTask does the work; the case keeps this task number away from
    // the base class.
    case TASK_ASSASSIN_FALL_TO_GROUND:
      break;
    case TASK_RANGE_ATTACK2:
      // Without a velocity approved by CheckRangeAttack2 the task completes at once and the
      // schedule moves on without a throw.
      if (!m_fThrowGrenade) {
        TaskComplete();
        break;
      }
      CBaseMonster::StartTask(task);
      break;
    default:
      CBaseMonster::StartTask(task);
      break;
  }
}

// In the air she turns to the enemy and plays rising, shooting or falling.
void CHAssassin::RunTask(const Task_t *task) {
  if (task->iTask != TASK_ASSASSIN_FALL_TO_GROUND) {
    CBaseMonster::RunTask(task);
    return;
  }
  // Turns toward the enemy's last known position, so it works even when the enemy is out of sight.
  MakeIdealYaw(m_vecEnemyLKP);
  ChangeYaw(pev->yaw_speed);
  // A new sequence is chosen only when the last has run out, by vertical speed: rising plays
  // fly_up, while falling depends on whether she sees the enemy.
  if (m_fSequenceFinished) {
    if (pev->velocity.z > 0) {
      pev->sequence = LookupSequence("fly_up");
    } else {
      pev->sequence = LookupSequence(HasConditions(COND_SEE_ENEMY) ? "fly_attack" : "fly_down");
      pev->frame = 0;
    }
    ResetSequenceInfo();
    SetYawSpeed();
  }
  // The task's only way to finish; the jump event cleared this flag at take-off.
  if (pev->flags & FL_ONGROUND) TaskComplete();
}

// --- schedules ------------------------------------------------------------------------

const Schedule_t *CHAssassin::ScheduleFromName(const char *name) {
  // Her own tables are searched first, so a name found there wins over one in the base class.
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CBaseMonster::ScheduleFromName(name);
}

const Schedule_t *CHAssassin::CombatSchedule() {
  // Comes before every other choice, so that no walking or shooting schedule starts in mid-leap.
  if (pev->movetype == MOVETYPE_TOSS) {
    // Despite the name asked for, GetScheduleOfType answers with the falling table, so she does
    // not hop again in the air.
    if (!(pev->flags & FL_ONGROUND)) return GetScheduleOfType(SCHED_ASSASSIN_JUMP);
    // Stepping must be restored before the landing schedule, which runs a path to cover.
    pev->movetype = MOVETYPE_STEP;
    return GetScheduleOfType(SCHED_ASSASSIN_JUMP_LAND);
  }
  if (HasConditions(COND_HEAR_SOUND)) {
    CSound *sound = PBestSound();
    if (sound && (sound->m_iTypeBits & AISOUND_DANGER))
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
  }
  // A hit that raised both conditions counts twice; one such hit and one exposure make the 3 that
  // CheckRangeAttack2 asks for.
  if (HasConditions(COND_LIGHT_DAMAGE)) ++m_iFrustration;
  if (HasConditions(COND_HEAVY_DAMAGE)) ++m_iFrustration;
  if (HasConditions(COND_CAN_MELEE_ATTACK1)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
  if (HasConditions(COND_CAN_RANGE_ATTACK2)) return GetScheduleOfType(SCHEDULE_RANGE_ATTACK2);
  // Being watched counts as frustration even without damage, so three such choices are enough to
  // open the grenade attack.
  if (HasConditions(COND_SEE_ENEMY) && HasConditions(COND_ENEMY_FACING_ME)) {
    ++m_iFrustration;
    return GetScheduleOfType(SCHED_ASSASSIN_EXPOSED);
  }
  if (HasConditions(COND_CAN_RANGE_ATTACK1)) {
    // A shot at an enemy she does not see facing her starts the count anew, and grenades are off
    // again until it is back at 3.
    m_iFrustration = 0;
    return GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
  }
  if (HasConditions(COND_SEE_ENEMY)) return GetScheduleOfType(SCHEDULE_COMBAT_FACE);
  if (HasConditions(COND_NEW_ENEMY)) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
  return GetScheduleOfType(SCHEDULE_ALERT_STAND);
}

const Schedule_t *CHAssassin::GetSchedule() {
  if ((m_MonsterState == MS_IDLE || m_MonsterState == MS_ALERT) && HasConditions(COND_HEAR_SOUND)) {
    if (CSound *sound = PBestSound()) {
      // Danger outranks combat noise when a sound carries both bits; sounds with neither go on to
      // the base class.
      if (sound->m_iTypeBits & AISOUND_DANGER) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
      if (sound->m_iTypeBits & AISOUND_COMBAT) return GetScheduleOfType(SCHEDULE_INVESTIGATE_SOUND);
    }
  }
  // The enemy must exist and not be flagged dead; otherwise the base class chooses.
  if (m_MonsterState == MS_COMBAT && m_hEnemy.Get() && !HasConditions(COND_ENEMY_DEAD)) return CombatSchedule();
  return CBaseMonster::GetSchedule();
}

const Schedule_t *CHAssassin::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_ALERT_STAND:
      if (m_MonsterState == MS_COMBAT) return &slAssassinHide;
      break;
    case SCHEDULE_CHASE_ENEMY:
      return &slAssassinHunt;
    case SCHEDULE_TAKE_COVER_FROM_ENEMY:
      // Health of 31 still takes the lateral cover, 30 the variant that shoots first.
      return pev->health > 30 ? &slAssassinTakeCoverFromEnemy : &slAssassinTakeCoverFromEnemy2;
    case SCHEDULE_TAKE_COVER_FROM_BEST_SOUND:
      return &slAssassinTakeCoverFromBestSound;
    case SCHEDULE_MELEE_ATTACK1:
      // In the air this request continues the fall. On the ground it starts a hop, or the fail
      // table when the 3 s since the last leap are not over.
      if (!(pev->flags & FL_ONGROUND)) return &slAssassinJumpAttack;
      return m_flNextJump > gpGlobals->time ? &slAssassinFail : &slAssassinJump;
    case SCHEDULE_FAIL:
      if (m_MonsterState == MS_COMBAT) return &slAssassinFail;
      break;
    case SCHED_ASSASSIN_EXPOSED:
      return &slAssassinExposed;
    // Both requests share the falling table; the hop itself is reached only through
    // SCHEDULE_MELEE_ATTACK1.
    case SCHED_ASSASSIN_JUMP:
    case SCHED_ASSASSIN_JUMP_ATTACK:
      return &slAssassinJumpAttack;
    case SCHED_ASSASSIN_JUMP_LAND:
      return &slAssassinJumpLand;
    default:
      break;
  }
  // Also takes the alert and fail requests made outside combat, which broke out of the switch
  // above.
  return CBaseMonster::GetScheduleOfType(type);
}
