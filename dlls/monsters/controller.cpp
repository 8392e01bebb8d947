// The controller: a floating alien that glides with its own steering, keeps
// glowing orbs in its hands and attacks while it moves: volleys of energy
// balls aimed with lead at its enemy, and a homing head ball that zaps what
// it reaches.
#include "controller.h"

#include <cmath>

#include "effects.h"
#include "game_entry.h"
#include "saturating_int.h"
#include "monsters.h"
#include "skilldata.h"
#include "weapons.h"
#include "profile_hooks.h"

namespace {

// Numbers the model's animation events carry; HandleAnimEvent switches on them and hands unlisted
// ones to CBaseMonster.
enum {
  CONTROLLER_AE_HEAD_OPEN = 1,
  CONTROLLER_AE_BALL_SHOOT = 2,
  CONTROLLER_AE_SMALL_SHOOT = 3,
  CONTROLLER_AE_POWERUP_FULL = 4,
  CONTROLLER_AE_POWERUP_HALF = 5,
};

constexpr float kControllerVolleyGap = 0.2f;         // five energy balls a second
// Applied on each axis as a share of the ball's speed: at 1000 units a second a ball is pushed off
// by up to 34.9 units a second per axis.
constexpr float kControllerAimSpread = 0.0349f;       // about two degrees
constexpr float kControllerDimmedOrb = 64;
constexpr float kControllerCheckReach = 200;
// The controller's box runs from 0 to 64 above its origin, while the large hull is centred on the
// traced point, so traces are raised by half the height.
constexpr float kControllerHullLift = 32;
constexpr float kControllerBlockerWait = 3;
constexpr int kControllerStrafeMove = 1;
constexpr float kControllerBallLife = 5;
constexpr float kControllerWorldEdge = 4096;
constexpr float kControllerSteerLimit = 400;
constexpr float kControllerSteerPull = 100;
constexpr float kControllerZapReach = 64;
constexpr int kControllerLightR = 255, kControllerLightG = 192, kControllerLightB = 64;
constexpr int kControllerAdditive = 5;
constexpr int kControllerNoDissipation = 14;
constexpr const char *kControllerOrbSprite = "sprites/xspark4.spr";

// The 128 reaches PathToEnemy as the least distance for the nearest-route search.
const Task_t tlControllerChaseEnemy[] = {{TASK_PATH_TO_ENEMY, 128}, {TASK_WAIT_FOR_MOVEMENT, 0}};
// No task here fires anything. The attack animation is started by RunTask during the waits and the
// flight, which is how the controller shoots while it moves.
const Task_t tlControllerStrafe[] = {
    {TASK_WAIT_SECONDS, 0.2f}, {TASK_PATH_TO_ENEMY, 128}, {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_WAIT_SECONDS, 1}};
const Task_t tlControllerTakeCover[] = {{TASK_WAIT_SECONDS, 0.2f},
                                        {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},
                                        {TASK_WAIT_FOR_MOVEMENT, 0},
                                        {TASK_WAIT_SECONDS, 1}};
const Task_t tlControllerFail[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_SECONDS, 2}, {TASK_WAIT_FOR_CLIENT_PVS, 0}};

#define VT_CONTROLLER_SCHEDULE(symbol, tasks, interrupts, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, 0, name}

// A failed task breaks the chase off as well as a new enemy does; the strafe and cover schedules
// below are interrupted by a new enemy alone.
VT_CONTROLLER_SCHEDULE(slControllerChaseEnemy, tlControllerChaseEnemy, COND_NEW_ENEMY | COND_TASK_FAILED,
                       "ControllerChaseEnemy");
VT_CONTROLLER_SCHEDULE(slControllerStrafe, tlControllerStrafe, COND_NEW_ENEMY, "ControllerStrafe");
VT_CONTROLLER_SCHEDULE(slControllerTakeCover, tlControllerTakeCover, COND_NEW_ENEMY, "ControllerTakeCover");
VT_CONTROLLER_SCHEDULE(slControllerFail, tlControllerFail, 0, "ControllerFail");

#undef VT_CONTROLLER_SCHEDULE

// A light that follows an entity's attachment, to every client.
void ControllerEntityLight(CBaseEntity *entity, int attachment, const Vector &position, float radius, int r, int g, int b,
                 int life, float decay) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_ELIGHT);
  // The entity index sits in the low twelve bits and the attachment number above them: entity 37
  // on attachment 2 is sent as 37 + 0x2000 = 8229.
  g_engfuncs.write_short(entity->entindex() + 0x1000 * attachment);
  WriteCoords(position);
  g_engfuncs.write_coord(radius);
  g_engfuncs.write_byte(r);
  g_engfuncs.write_byte(g);
  g_engfuncs.write_byte(b);
  // Life is counted in tenths of a second, so a value of 20 lasts two seconds.
  g_engfuncs.write_byte(life);
  g_engfuncs.write_coord(decay);
  g_engfuncs.message_end();
}

void ControllerLight(CBaseEntity *entity, int attachment, const Vector &position, float radius, int life,
                     float decay) {
  ControllerEntityLight(entity, attachment, position, radius, kControllerLightR, kControllerLightG, kControllerLightB, life, decay);
}

// Attachments are counted from zero here but from one in the light message and in the sprite's
// body field, so callers pair index 0 with light 1, and hand + 2 with hand + 3.
Vector ControllerAttachment(CBaseAnimating *entity, int attachment) {
  Vector origin;
  Vector angles;
  entity->GetAttachment(attachment, origin, angles);
  return origin;
}

// A projectile credits its launcher, or the world when it had none.
EHANDLE ControllerBallLauncher(entvars_t *pev) {
  EHANDLE launcher;
  launcher = CBaseEntity::Instance(pev->owner);
  return launcher;
}

// Leaving the range on a single axis is enough; exactly 4096 still counts as inside.
bool ControllerBallOutside(const Vector &v) {
  return std::fabs(v.x) > kControllerWorldEdge || std::fabs(v.y) > kControllerWorldEdge || std::fabs(v.z) > kControllerWorldEdge;
}

// The balls of both kinds: a glowing sprite that flies straight.
void SpawnControllerBall(CBaseEntity *ball, float scale) {
  ball->pev->movetype = MOVETYPE_FLY;
  ball->pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(ball->edict(), kControllerOrbSprite);
  ball->pev->rendermode = kControllerAdditive;
  ball->pev->rendercolor = Vector(255, 255, 255);
  ball->pev->renderamt = 255;
  ball->pev->scale = scale;
  // Must follow set_model, which gives the entity the model's own bounds; the ball flies as a
  // point.
  UTIL_SetSize(ball->pev, Vector(0, 0, 0), Vector(0, 0, 0));
  UTIL_SetOrigin(ball->pev, ball->pev->origin);
  // Holds the moment of birth, not a damage time: both balls' thinks subtract it from the clock to
  // find their age.
  ball->pev->dmgtime = gpGlobals->time;
  ball->SetNextThink(0.1f);
}

}  // namespace

// Finds the velocity that leads a moving target. It solves a*t*t + c = 0 for the flight time,
// which is exact for a target crossing the line of fire at a right angle. With the target 600
// units off, crossing at 300, and a ball speed of 500, a is -160000, c is 360000 and t is 1.5; the
// aim point lies 450 to the side and 750 away, just what the ball flies in 1.5 seconds.
Vector Intersect(const Vector &start, const Vector &target, const Vector &targetVelocity, float speed) {
  const Vector to = target - start;
  const float a = DotProduct(targetVelocity, targetVelocity) - speed * speed;
  const float c = DotProduct(to, to);
  float t;
  // Equal speeds would make the division by 2 * a below a division by zero, so the time is taken
  // from the distance alone.
  if (a == 0) {
    t = c / (speed * speed);
  } else {
    const float discriminant = -4 * a * c;
    // Faster than the ball and moving away: no meeting, so straight at it.
    if (discriminant < 0) return UnitOrUp(to) * speed;
    const float t1 = std::sqrt(discriminant) / (2 * a);
    const float t2 = -t1;
    // The two roots differ in sign alone. For a target slower than the ball a is negative, so t1
    // is negative and t2 is taken.
    t = (t1 < 0 || t2 < t1) ? t2 : t1;
  }
  // Limits the lead to between a tenth of a second and ten seconds of the target's motion, so a
  // speed close to the ball's cannot throw the aim point extremely far out.
  t = std::fmin(std::fmax(t, 0.1f), 10.0f);
  return UnitOrUp(to + targetVelocity * t) * speed;
}

// Create and UTIL_PrecacheOther find the two balls by these names, so the strings there and here
// must stay the same.
LINK_ENTITY_TO_CLASS(monster_alien_controller, CController)
LINK_ENTITY_TO_CLASS(controller_head_ball, CControllerHeadBall)
LINK_ENTITY_TO_CLASS(controller_energy_ball, CControllerZapBall)

TYPEDESCRIPTION CController::m_SaveData[] = {
    DEFINE_ARRAY(CController, m_pBall, ftHandle, 2),
    DEFINE_ARRAY(CController, m_iBall, ftInteger, 2),
    DEFINE_ARRAY(CController, m_iBallTime, ftTime, 2),
    DEFINE_ARRAY(CController, m_iBallCurrent, ftInteger, 2),
    DEFINE_FIELD(CController, m_vecEstVelocity, ftVector),
};

// The orbs' deadlines are saved as times, which the save system shifts to the clock of the
// restored game; as plain floats they would lose their meaning.
IMPLEMENT_SAVERESTORE(CController, CSquadMonster)

const char *const CController::pAttackSounds[] = {"controller/con_attack1.wav", "controller/con_attack2.wav",
                                                  "controller/con_attack3.wav"};
const char *const CController::pIdleSounds[] = {"controller/con_idle1.wav", "controller/con_idle2.wav",
                                                "controller/con_idle3.wav", "controller/con_idle4.wav",
                                                "controller/con_idle5.wav"};
const char *const CController::pAlertSounds[] = {"controller/con_alert1.wav", "controller/con_alert2.wav",
                                                 "controller/con_alert3.wav"};
const char *const CController::pPainSounds[] = {"controller/con_pain1.wav", "controller/con_pain2.wav",
                                                "controller/con_pain3.wav"};
const char *const CController::pDeathSounds[] = {"controller/con_die1.wav", "controller/con_die2.wav"};

// ScheduleFromName searches this list, so a schedule handed out by GetScheduleOfType must stand
// here to be found again by name.
const Schedule_t *const CController::m_scheduleList[] = {&slControllerChaseEnemy, &slControllerStrafe,
                                                         &slControllerTakeCover, &slControllerFail};

void CController::Spawn() {
  // The model has to be precached before set_model may use it.
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/controller.mdl"));
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_FLY;
  pev->flags |= FL_FLY;
  m_bloodColor = LargeAlienBlood(this);
  pev->health = CreatureHealth(gSkillData.sk_controller_health);
  pev->view_ofs = Vector(0, 0, -2);
  m_flFieldOfView = -1;  // it sees all around
  m_MonsterState = MS_NONE;
  // Comes last because it starts the monster from the health, flags and movement type set above.
  MonsterInit();
}

void CController::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/controller.mdl"));
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pIdleSounds);
  PrecacheSoundList(pAlertSounds);
  PrecacheSoundList(pPainSounds);
  PrecacheSoundList(pDeathSounds);
  g_engfuncs.precache_model(kControllerOrbSprite);
  // Loads what the balls need while the map loads, since they are first created in the middle of a
  // fight.
  UTIL_PrecacheOther("controller_energy_ball");
  UTIL_PrecacheOther("controller_head_ball");
}

// --- voice ----------------------------------------------------------------------------

namespace {
void ControllerVoice(CBaseEntity *controller, const char *sample) {
  // The pitch varies by five percent either way so repeated samples sound different. All cries
  // share the voice channel, so a new one cuts off the one still playing.
  EMIT_SOUND_DYN(controller->edict(), CHAN_VOICE, sample, 1, ATTN_NORM, 0, RANDOM_LONG(95, 105));
}
}  // namespace

void CController::PainSound() {
  // RANDOM_LONG includes both ends, so 0 and 1 out of six values give a cry on one call in three.
  if (RANDOM_LONG(0, 5) < 2) ControllerVoice(this, RandomSound(pPainSounds));
}
void CController::AlertSound() { ControllerVoice(this, RandomSound(pAlertSounds)); }
void CController::IdleSound() { ControllerVoice(this, RandomSound(pIdleSounds)); }
void CController::AttackSound() { ControllerVoice(this, RandomSound(pAttackSounds)); }
void CController::DeathSound() { ControllerVoice(this, RandomSound(pDeathSounds)); }

// --- life and death -------------------------------------------------------------------

int CController::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // Asked before the damage is applied, so the blow that kills can still draw a cry of pain, while
  // hits on the corpse stay silent.
  if (IsAlive()) PainSound();
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

// Dying, the orbs fade out; gibbed or removed, they go at once.
void CController::Killed(entvars_t *attacker, int gib) {
  for (EHANDLE &ball : m_pBall) {
    CBaseEntity *orb = ball;
    if (orb) orb->SUB_StartFadeOut();
    // Emptying the handle leaves the orb to its fade: a later RemoveOrbs no longer finds it and
    // cannot cut the fade short.
    ball = nullptr;
  }
  CSquadMonster::Killed(attacker, gib);
}

// The orbs are entities of their own and would outlive the controller if nobody removed them.
// Handles are emptied on the way, so a second call, as when a gibbed controller is later removed,
// does nothing.
void CController::RemoveOrbs() {
  for (EHANDLE &ball : m_pBall) {
    CBaseEntity *orb = ball;
    if (orb) UTIL_Remove(orb);
    ball = nullptr;
  }
}

void CController::GibMonster() {
  RemoveOrbs();
  CBaseMonster::GibMonster();
}

void CController::UpdateOnRemove() {
  CSquadMonster::UpdateOnRemove();
  RemoveOrbs();
}

// --- attacks --------------------------------------------------------------------------

int CController::CheckRangeAttack1(float dot, float distance) { return dot > 0.5f && distance > 256 && distance <= 2048; }

// Between 64 and 256 units this is the one ranged attack that qualifies; farther out both do, and
// StartAttackOrFloat then prefers the first. A dot above 0.5 keeps the enemy within 60 degrees of
// straight ahead.
int CController::CheckRangeAttack2(float dot, float distance) { return dot > 0.5f && distance > 64 && distance <= 2048; }

// Sets the goal alone: the brightness wanted and the absolute time to reach it. UpdateOrb does the
// fading, one think at a time.
void CController::PowerOrbs(int brightness, float deadline) {
  for (int i = 0; i < 2; ++i) {
    m_iBall[i] = brightness;
    m_iBallTime[i] = deadline;
  }
}

void CController::HandleAnimEvent(MonsterEvent_t *event) {
  // The event's option text is a length in fifteenths of a second: "30" at time 100 gives a
  // deadline of 102. Events without options have a null pointer, which must not reach the parser.
  const float deadline = gpGlobals->time + UTIL_TextToInt(event->options ? event->options : "") / 15.0f;
  switch (event->event) {
    case CONTROLLER_AE_HEAD_OPEN:
      // The negative decay makes the light grow: from radius 1 by 32 a second over two seconds, to
      // about 65.
      ControllerLight(this, 1, ControllerAttachment(this, 0), 1, 20, -32);
      m_iBall[0] = 192;
      m_iBallTime[0] = deadline;
      m_iBall[1] = 255;
      m_iBallTime[1] = deadline;
      break;
    case CONTROLLER_AE_BALL_SHOOT: {
      ControllerLight(this, 1, Vector(0, 0, 0), 32, 10, 32);
      // Passing the controller as owner matters: the ball's Spawn reads pev->owner to remember its
      // launcher, and HuntThink removes a ball without one.
      CBaseEntity *ball = Create("controller_head_ball", ControllerAttachment(this, 0), pev->angles, edict());
      if (ball) {
        // This slow rise also seeds the steering, as MovetoTarget copies the velocity on its first
        // call.
        ball->pev->velocity = Vector(0, 0, 32);
        if (CBaseMonster *head = ball->MyMonsterPointer()) {
          // The ball hunts whatever this handle holds and is removed on its next think if it is
          // empty.
          head->m_hEnemy = m_hEnemy;
          // Under a script it hunts the script's target, whatever that holds.
          if (ScriptAimsAttacks(*this)) head->m_hEnemy = m_hTargetEnt;
        }
      }
      // The deadlines are left as they were; where they have passed, the orbs go dark at the next
      // update instead of fading.
      m_iBall[0] = 0;
      m_iBall[1] = 0;
      break;
    }
    case CONTROLLER_AE_SMALL_SHOOT:
      AttackSound();
      // Fires nothing yet. It opens a window from now to the deadline, and RunTask calls
      // FireVolley while that window lasts.
      m_zapTime = gpGlobals->time;
      m_zapEndTime = deadline;
      break;
    case CONTROLLER_AE_POWERUP_FULL:
      PowerOrbs(255, deadline);
      break;
    case CONTROLLER_AE_POWERUP_HALF:
      PowerOrbs(192, deadline);
      break;
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

// The balls of the volley that were due since the last think, each from
// where the hand was at its moment and already as far as it would have flown.
void CController::FireVolley() {
  const Vector hand = ControllerAttachment(this, 2);
  const float speed = gSkillData.sk_controller_speedball;
  // Thinks come at uneven moments, so the loop catches up on each ball due before now. With the
  // next ball due at 10.0, the window ending at 11.0 and the clock at 10.3, it fires those of 10.0
  // and 10.2 and leaves 10.4 as the next.
  while (m_zapTime < m_zapEndTime && m_zapTime < gpGlobals->time) {
    // The factor is negative or zero, which carries the hand back along the controller's motion:
    // at 50 units a second and 0.3 seconds late, 15 units back.
    Vector start = hand + pev->velocity * (m_zapTime - gpGlobals->time);
    CBaseEntity *enemy = m_hEnemy;
    Vector direction;
    bool fires = false;
    // A script aims the volley at its target, or straight ahead, enemy or not.
    if (ScriptAimsAttacks(*this)) {
      UTIL_MakeVectors(pev->angles);
      direction = ScriptedAimDirection(pev->origin, gpGlobals->forward) * speed;
      fires = true;
    }
    if (!fires && enemy) {
      // The estimate moves once per ball, not per think. In sight it closes half the gap to the
      // enemy's real velocity: from 0 toward 200 it goes 100, 150, 175. Out of sight it shrinks by
      // a fifth, 200 to 160 to 128, so the lead dies away.
      if (HasConditions(COND_SEE_ENEMY))
        m_vecEstVelocity = m_vecEstVelocity * 0.5f + enemy->pev->velocity * 0.5f;
      else
        m_vecEstVelocity = m_vecEstVelocity * 0.8f;
      direction = Intersect(start, enemy->BodyTarget(pev->origin), m_vecEstVelocity, speed);
      fires = true;
    }
    if (fires) {
      const float dx = RANDOM_FLOAT(-kControllerAimSpread, kControllerAimSpread);
      const float dy = RANDOM_FLOAT(-kControllerAimSpread, kControllerAimSpread);
      const float dz = RANDOM_FLOAT(-kControllerAimSpread, kControllerAimSpread);
      direction = direction + Vector(dx, dy, dz) * speed;
      // Moves the ball to where it would be by now: at 500 units a second, one due 0.3 seconds ago
      // starts 150 units out. Without this, balls fired in the same think would leave bunched
      // together.
      start = start + direction * (gpGlobals->time - m_zapTime);
      CBaseEntity *ball = Create("controller_energy_ball", start, pev->angles, edict());
      if (ball) ball->pev->velocity = direction;
    }
    // Time moves on even when there was nothing to fire at; a skipped ball is not made up later,
    // and the loop is sure to end.
    m_zapTime += kControllerVolleyGap;
  }
  // True as soon as the next ball would fall past the window, which can be before the window
  // closes: with the end at 11.0, the ball of 10.9 moves the time to 11.1. The orbs then dim over
  // what remains, and the cleared flag lets StartAttackOrFloat choose a new animation.
  if (m_zapTime > m_zapEndTime) {
    PowerOrbs(static_cast<int>(kControllerDimmedOrb), m_zapEndTime);
    m_attackAnimPlaying = 0;
  }
}

// Between attacks it plays the flight sequence of its drift.
void CController::StartAttackOrFloat() {
  // An attack animation keeps the model until RunTask sees its sequence finish or FireVolley ends
  // the volley; each clears this flag.
  if (m_attackAnimPlaying) return;
  int sequence;
  if (HasConditions(COND_CAN_RANGE_ATTACK1)) {
    sequence = LookupActivity(ACT_RANGE_ATTACK1);
  } else if (HasConditions(COND_CAN_RANGE_ATTACK2)) {
    sequence = LookupActivity(ACT_RANGE_ATTACK2);
  } else {
    sequence = LookupFloat();
    // Leaves a running flight sequence alone; restarting it on each think would hold the model at
    // its first frame.
    if (!m_fSequenceFinished && sequence == pev->sequence) return;
    pev->sequence = sequence;
    pev->frame = 0;
    ResetSequenceInfo();
    return;
  }
  pev->sequence = sequence;
  pev->frame = 0;
  ResetSequenceInfo();
  m_attackAnimPlaying = 1;
}

int CController::LookupFloat() {
  // Below 32 units a second the drift counts as hovering and plays "up". Otherwise the largest
  // part along the controller's own axes decides: 50 forward, 80 to the left and 10 up gives
  // "left".
  if (m_flightVelocity.Length() < 32) return LookupSequence("up");
  UTIL_MakeAimVectors(pev->angles);
  const float x = DotProduct(gpGlobals->forward, m_flightVelocity);
  const float y = DotProduct(gpGlobals->right, m_flightVelocity);
  const float z = DotProduct(gpGlobals->up, m_flightVelocity);
  if (std::fabs(x) > std::fabs(y) && std::fabs(x) > std::fabs(z)) return LookupSequence(x > 0 ? "forward" : "backward");
  if (std::fabs(y) > std::fabs(z)) return LookupSequence(y > 0 ? "right" : "left");
  return LookupSequence(z > 0 ? "up" : "down");
}

// --- the orbs -------------------------------------------------------------------------

void CController::UpdateOrb(int hand) {
  CBaseEntity *orb = m_pBall[hand];
  // Orbs are made here on demand, so the first think after spawning creates them and a lost one is
  // replaced.
  if (!orb) {
    CSprite *sprite = CSprite::SpriteCreate(kControllerOrbSprite, pev->origin, 1);
    if (!sprite) return;
    sprite->pev->rendermode = kRenderGlow;
    sprite->pev->rendercolor = Vector(255, 255, 255);
    sprite->pev->renderamt = 255;
    sprite->pev->renderfx = kControllerNoDissipation;
    // With MOVETYPE_FOLLOW the client draws the sprite at an attachment of the entity in aiment;
    // skin carries that entity's index and body the attachment number.
    sprite->pev->aiment = edict();
    sprite->pev->skin = entindex();
    sprite->pev->body = hand + 3;
    sprite->pev->movetype = MOVETYPE_FOLLOW;
    sprite->pev->scale = 1;
    m_pBall[hand] = sprite;
    orb = sprite;
  }
  const float left = m_iBallTime[hand] - gpGlobals->time;
  // Each update covers a tenth of a second's share of the time left, which makes the fade linear.
  // From 0 to 255 with 0.5 seconds left the share is 0.2, giving 51; with 0.4 left it is 0.25,
  // giving 102. At or past the deadline the share is 1, which lands on the goal and avoids
  // dividing by zero.
  const float share = left > 0.1f ? 0.1f / left : 1.0f;
  m_iBallCurrent[hand] = static_cast<int>(m_iBallCurrent[hand] + (m_iBall[hand] - m_iBallCurrent[hand]) * share);
  orb->pev->renderamt = static_cast<float>(m_iBallCurrent[hand]);
  const Vector position = ControllerAttachment(this, hand + 2);
  UTIL_SetOrigin(orb->pev, position);
  // The radius is an eighth of the brightness in whole numbers, 31 at 255. Each light lasts half a
  // second, so successive updates overlap without flicker.
  ControllerLight(this, hand + 3, position, static_cast<float>(m_iBallCurrent[hand] / 8), 5, 0);
}

void CController::RunAI() {
  CBaseMonster::RunAI();
  // Killed has emptied the orb handles, and UpdateOrb would answer that by making new orbs on a
  // dying controller.
  if (HasMemory(MEM_KILLED)) return;
  for (int hand = 0; hand < 2; ++hand) UpdateOrb(hand);
}

// --- schedules and tasks --------------------------------------------------------------

const Schedule_t *CController::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CSquadMonster::ScheduleFromName(name);
}

// Attack requests turn into movement: the first ranged attack becomes the strafe, and the second
// ranged attack and both melee attacks become a sideways dash for cover.
const Schedule_t *CController::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_CHASE_ENEMY:
      return &slControllerChaseEnemy;
    case SCHEDULE_RANGE_ATTACK1:
      return &slControllerStrafe;
    case SCHEDULE_TAKE_COVER_FROM_ENEMY:
    case SCHEDULE_MELEE_ATTACK1:
    case SCHEDULE_MELEE_ATTACK2:
    case SCHEDULE_RANGE_ATTACK2:
      return &slControllerTakeCover;
    case SCHEDULE_FAIL:
      return &slControllerFail;
    default:
      return CBaseMonster::GetScheduleOfType(type);
  }
}

void CController::SetActivity(Activity activity) {
  CBaseMonster::SetActivity(activity);
  // Replaces whatever ground speed the base call left. Move builds up from this value.
  m_flGroundSpeed = 100;
}

void CController::PathToEnemy(const Vector &goal, const Vector &viewOffset, float least, const char *failure) {
  // The search may reach 1024 units farther than the straight distance: a goal 600 away gives a
  // limit of 1624.
  if (BuildNearestRoute(goal, viewOffset, least, (goal - pev->origin).Length() + 1024)) {
    TaskComplete();
  } else {
    ALERT(at_aiconsole, "%s", failure);
    TaskFail();
  }
}

void CController::StartTask(const Task_t *task) {
  CBaseEntity *enemy = m_hEnemy;
  switch (task->iTask) {
    case TASK_PATH_TO_ENEMY:
      if (!enemy) {
        TaskFail();
        break;
      }
      PathToEnemy(enemy->pev->origin, enemy->pev->view_ofs, task->flData, "GetPathToEnemy failed!!\n");
      break;
    case TASK_PATH_TO_ENEMY_LKP:
      // Here the goal is a remembered place rather than the enemy itself, so the view height is
      // the controller's own.
      PathToEnemy(m_vecEnemyLKP, pev->view_ofs, task->flData, "GetPathToEnemyLKP failed!!\n");
      break;
    default:
      CBaseMonster::StartTask(task);
      break;
  }
}

void CController::RunTask(const Task_t *task) {
  // Stands before the switch so a volley goes on whatever task is running.
  if (m_zapEndTime > gpGlobals->time) FireVolley();
  switch (task->iTask) {
    case TASK_WAIT_SECONDS:
    case TASK_WAIT_FACING_ENEMY:
    case TASK_WAIT_FOR_CLIENT_PVS:
    case TASK_WAIT_FOR_MOVEMENT:
      // It keeps facing its enemy while it waits or flies.
      if (m_hEnemy) {
        MakeIdealYaw(m_vecEnemyLKP);
        ChangeYaw(static_cast<int>(pev->yaw_speed));
      }
      // Cleared before StartAttackOrFloat runs below, so the next animation starts in the same
      // think that ends the last one.
      if (m_fSequenceFinished) m_attackAnimPlaying = 0;
      CBaseMonster::RunTask(task);
      StartAttackOrFloat();
      break;
    default:
      CBaseMonster::RunTask(task);
      break;
  }
}

// --- flight ---------------------------------------------------------------------------

int CController::CheckLocalMove(const Vector &start, const Vector &end, CBaseEntity *target, float *distance) {
  const Vector lift(0, 0, kControllerHullLift);
  TraceResult tr;
  UTIL_TraceHull(start + lift, end + lift, dont_ignore_monsters, large_hull, edict(), &tr);
  // Subtracting the lift brings the trace's end back to the level of start; AvoidObstacle uses
  // this free distance.
  if (distance) *distance = ((tr.end_position - lift) - start).Length();
  if (!tr.start_solid && tr.fraction >= 1.0f) return MOVECHECK_CLEAR;
  // Running into the very entity the route leads to counts as clear, otherwise the controller
  // could not close in on it. The trace just made has set trace_entity.
  return target && target->edict() == gpGlobals->trace_entity ? MOVECHECK_CLEAR : MOVECHECK_BLOCKED;
}

// Glides: its own velocity reaches the commanded one by a fifth each step,
// sideways too while it faces its enemy.
void CController::MoveExecute(CBaseEntity *, const Vector &direction, float interval) {
  if (m_IdealActivity != m_movementActivity) m_IdealActivity = m_movementActivity;
  // From rest with a commanded speed of 100 the steps give 20, 36, then 48.8. A change of
  // direction is therefore a curve, and LookupFloat picks the flight sequence from this same
  // velocity.
  m_flightVelocity = m_flightVelocity * 0.8f + direction * m_flGroundSpeed * 0.2f;
  const Vector goal = pev->origin + m_flightVelocity;
  g_engfuncs.move_to_origin(edict(), &goal.x, m_flightVelocity.Length() * interval, kControllerStrafeMove);
}

// Returns true when Move may carry on with its step and false when it must stop for this think. It
// depends on trace_entity from the CheckLocalMove call just before it, so no other trace may come
// between them.
bool CController::AvoidObstacle(const Vector &waypoint, CBaseEntity *target, float blockedDistance) {
  Stop();
  edict_t *blockerEdict = gpGlobals->trace_entity ? gpGlobals->trace_entity : INDEXENT(0);
  CBaseEntity *blocker = CBaseEntity::Instance(blockerEdict);
  if (blocker) DispatchBlocked(edict(), blockerEdict);
  // A moving monster in the way is likely to clear it, so waiting comes before a detour. Once a
  // wait has ended, another is not begun until three seconds have passed.
  if (blocker && m_moveWaitTime > 0 && blocker->IsMoving() && !blocker->IsPlayer() &&
      gpGlobals->time - m_flMoveWaitFinished > kControllerBlockerWait) {
    // The free stretch covers at least a second of flight, as at speed 100 with the blocker 150
    // units off, so there is no need to stop yet.
    if (m_flGroundSpeed <= blockedDistance) return true;
    m_flMoveWaitFinished = gpGlobals->time + m_moveWaitTime;
    return false;
  }
  Vector apex;
  if (FTriangulate(pev->origin, waypoint, blockedDistance, target, &apex)) {
    InsertWaypoint(apex, WAYPOINT_DETOUR);
    RouteSimplify(target);
    return true;
  }
  ALERT(at_aiconsole, "Couldn't Triangulate\n");
  Stop();
  // With a wait time set, the route is rebuilt and tried again after half that time; without one
  // the task fails at once.
  if (m_moveWaitTime > 0) {
    FRefreshRoute();
    m_flMoveWaitFinished = gpGlobals->time + m_moveWaitTime * 0.5f;
  } else {
    TaskFail();
    ALERT(at_aiconsole, "Failed to move!\n");
  }
  return false;
}

void CController::Move(float interval) {
  if (FRouteClear()) {
    ALERT(at_aiconsole, "Tried to move with no route!\n");
    TaskFail();
    return;
  }
  if (m_flMoveWaitFinished > gpGlobals->time) return;
  // The speed is a divisor below, so it must not be zero.
  if (m_flGroundSpeed == 0) m_flGroundSpeed = 100;
  float toMove = m_flGroundSpeed * interval;
  float checkDistance = 0;
  float waypointDistance = 0;
  // One think can pass several waypoints. At speed 400 over 0.1 seconds there are 40 units to fly;
  // a waypoint 15 away uses 15, and the other 25 go toward the next. A waypoint at no distance
  // ends the loop, which would otherwise spin without using up any movement.
  do {
    const Vector waypoint = m_Route[m_iRouteIndex].vecLocation;
    const Vector direction = UnitOrUp(waypoint - pev->origin);
    waypointDistance = (waypoint - pev->origin).Length();
    checkDistance = std::fmin(waypointDistance, kControllerCheckReach);
    CBaseEntity *target = nullptr;
    // The goal and no-simplify marks are flags mixed into the type; they must be masked off before
    // comparing.
    const int kind = m_Route[m_iRouteIndex].iType & ~(WAYPOINT_GOAL | WAYPOINT_NO_SIMPLIFY);
    if (kind == WAYPOINT_TO_TARGET) target = m_hTargetEnt;
    else if (kind == WAYPOINT_TO_ENEMY) target = m_hEnemy;

    float blockedDistance = 0;
    if (CheckLocalMove(pev->origin, pev->origin + direction * checkDistance, target, &blockedDistance) !=
            MOVECHECK_CLEAR &&
        !AvoidObstacle(waypoint, target, blockedDistance))
      return;

    if (checkDistance < toMove) {
      MoveExecute(target, direction, checkDistance / m_flGroundSpeed);
      AdvanceRoute(waypointDistance);
      toMove -= checkDistance;
    } else {
      MoveExecute(target, direction, toMove / m_flGroundSpeed);
      if (ShouldAdvanceRoute(waypointDistance - toMove)) AdvanceRoute(waypointDistance);
      toMove = 0;
    }
    if (m_movementGoal == GOAL_NONE) {
      Stop();
      RouteClear();
      break;  // the route is done: nothing is left to steer by
    }
  } while (toMove > 0 && checkDistance > 0);

  // Near a waypoint it cuts the corner and slows; on a long leg it speeds up.
  if (waypointDistance < 128) {
    RouteSimplify(m_movementGoal == GOAL_ENEMY ? static_cast<CBaseEntity *>(m_hEnemy)
                                               : static_cast<CBaseEntity *>(m_hTargetEnt));
    FRefreshRoute();
    // Slowing goes in steps of 40 while above 100, so from 400 it takes eight steps and ends at
    // 80. Speeding up goes by 10 and stops at 400.
    if (m_flGroundSpeed > 100) m_flGroundSpeed -= 40;
  } else if (m_flGroundSpeed < 400) {
    m_flGroundSpeed += 10;
  }
}

// --- the head ball --------------------------------------------------------------------

void CControllerHeadBall::Spawn() {
  Precache();
  SpawnControllerBall(this, 2);
  SetThink(&CControllerHeadBall::HuntThink);
  SetTouch(&CControllerHeadBall::BounceTouch);
  // Zero marks the steering as not yet started; MovetoTarget then takes over the launch velocity.
  m_steerVelocity = Vector(0, 0, 0);
  m_hLauncher = ControllerBallLauncher(pev);
}

void CControllerHeadBall::Precache() {
  g_engfuncs.precache_model("sprites/xspark1.spr");
  g_engfuncs.precache_sound("debris/zap4.wav");
  g_engfuncs.precache_sound("weapons/electro4.wav");
}

// It fades as it hunts, and is gone once old, faint, lost or far out.
void CControllerHeadBall::HuntThink() {
  SetNextThink(0.1f);
  // Starting from 255 and losing 5 every tenth of a second, the ball drops below 64 on its 39th
  // think, after about 3.9 seconds, ahead of the age limit of five.
  pev->renderamt -= 5;
  ControllerEntityLight(this, 0, pev->origin, pev->renderamt / 16, 255, 255, 255, 2, 0);

  CBaseEntity *enemy = m_hEnemy;
  // The launcher is tested here because Zap uses it without a test of its own.
  if (gpGlobals->time - pev->dmgtime > kControllerBallLife || pev->renderamt < 64 || !enemy || !m_hLauncher ||
      ControllerBallOutside(pev->origin)) {
    // Removal takes effect later, so the touch is switched off to keep the ball from bouncing in
    // the meantime.
    SetTouch(nullptr);
    UTIL_Remove(this);
    return;
  }
  MovetoTarget(enemy->Center());
  if ((enemy->Center() - pev->origin).Length() < kControllerZapReach) Zap(enemy);
}

void CControllerHeadBall::Zap(CBaseEntity *enemy) {
  TraceResult tr;
  // Whatever stands between the ball and the enemy stops the trace and takes the shock in its
  // place.
  UTIL_TraceLine(pev->origin, enemy->Center(), dont_ignore_monsters, edict(), &tr);
  CBaseEntity *hit = tr.hit ? CBaseEntity::Instance(tr.hit) : nullptr;
  CBaseEntity *launcher = m_hLauncher;
  if (hit && hit->pev->takedamage != DAMAGE_NO) {
    // Damage is gathered by TraceAttack and dealt by ApplyMultiDamage; clearing first keeps out
    // anything left from an earlier attack.
    ClearMultiDamage();
    hit->TraceAttack(launcher->pev, gSkillData.sk_controller_dmgzap, pev->velocity, &tr, DMG_SHOCK);
    ApplyMultiDamage(pev, launcher->pev);
  }
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMENTPOINT);
  g_engfuncs.write_short(entindex());
  WriteCoords(tr.end_position);
  g_engfuncs.write_short(g_sModelIndexLaser);
  static const int kControllerZapBeam[] = {0, 10, 3, 20, 0, 255, 255, 255, 255, 10};  // frame, rate, life, width, noise, rgb, bright, scroll
  for (int value : kControllerZapBeam) g_engfuncs.write_byte(value);
  g_engfuncs.message_end();
  UTIL_EmitAmbientSound(edict(), tr.end_position, "weapons/electro4.wav", 0.5f, ATTN_NORM, 0, RANDOM_LONG(140, 160));
  // Replaces the hunt, so the ball strikes once. It stays for 0.3 seconds, the life of the beam,
  // which is drawn from this entity.
  SetThink(&CControllerHeadBall::DieThink);
  SetNextThink(0.3f);
}

void CControllerHeadBall::DieThink() { UTIL_Remove(this); }

// It curves toward its target; only the last pull may carry it past 400.
void CControllerHeadBall::MovetoTarget(const Vector &target) {
  if (m_steerVelocity.Length() == 0) m_steerVelocity = pev->velocity;
  // The limit comes before the pull, so a ball at 400 heading straight for its target leaves with
  // 500 and is cut back to 400 on the next call.
  if (m_steerVelocity.Length() > kControllerSteerLimit) m_steerVelocity = m_steerVelocity.Normalize() * kControllerSteerLimit;
  m_steerVelocity = m_steerVelocity + UnitOrUp(target - pev->origin) * kControllerSteerPull;
  pev->velocity = m_steerVelocity;
}

void CControllerHeadBall::BounceTouch(CBaseEntity *) {
  // Mirrors the direction at the surface touched and keeps the speed: (0.6, 0, -0.8) on a floor
  // becomes (0.6, 0, 0.8). This changes the steering alone; pev->velocity follows at the next
  // MovetoTarget.
  const Vector direction = m_steerVelocity.Normalize();
  const Vector normal = gpGlobals->trace_plane_normal;
  const Vector reflected = direction - normal * (2 * DotProduct(direction, normal));
  m_steerVelocity = reflected * m_steerVelocity.Length();
}

// --- the energy ball ------------------------------------------------------------------

void CControllerZapBall::Spawn() {
  Precache();
  SpawnControllerBall(this, 0.5f);
  SetThink(&CControllerZapBall::AnimateThink);
  SetTouch(&CControllerZapBall::ExplodeTouch);
  m_hLauncher = ControllerBallLauncher(pev);
}

void CControllerZapBall::Precache() { g_engfuncs.precache_model(kControllerOrbSprite); }

void CControllerZapBall::AnimateThink() {
  UTIL_CreatureMuzzleLight(pev->origin, 80, 255, 192, 64, 0.2f, 0);
  SetNextThink(0.1f);
  // Cycles through frames 0 to 10. The sum is made in long long so adding one cannot overflow even
  // at the largest int.
  pev->frame = static_cast<float>((static_cast<long long>(SaturatingInt(pev->frame)) + 1) % 11);
  // A ball that has all but stopped is removed as well as one older than five seconds.
  if (gpGlobals->time - pev->dmgtime > kControllerBallLife || pev->velocity.Length() < 10) {
    SetTouch(nullptr);
    UTIL_Remove(this);
  }
}

void CControllerZapBall::ExplodeTouch(CBaseEntity *other) {
  if (other->pev->takedamage != DAMAGE_NO) {
    TraceResult tr = UTIL_GetGlobalTrace();
    CBaseEntity *launcher = m_hLauncher;
    // The launcher may be gone before its ball lands; the ball is then credited with the damage
    // itself.
    entvars_t *attacker = launcher ? launcher->pev : pev;
    ClearMultiDamage();
    other->TraceAttack(attacker, gSkillData.sk_controller_dmgball, pev->velocity.Normalize(), &tr, DMG_ENERGYBEAM);
    ApplyMultiDamage(attacker, attacker);
    UTIL_EmitAmbientSound(edict(), tr.end_position, "weapons/electro4.wav", 0.3f, ATTN_NORM, 0, RANDOM_LONG(90, 99));
  }
  // Any touch ends the ball; the damage and the sound above need something that can be hurt.
  UTIL_Remove(this);
}
