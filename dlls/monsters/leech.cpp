// The leech: a tiny swimmer that roams a band of water between the floor and
// the surface and nips at players who come into the water. It steers itself
// every think instead of running schedules: a height in the band, a heading,
// a look ahead for obstacles, and the speed, turn, lean and bank that follow.
#include <cmath>

#include "skilldata.h"
#include "swimmers.h"
#include "util.h"

namespace {

enum { LEECH_AE_ATTACK = 1, LEECH_AE_FLOP = 2 };
enum { FL_BASEVELOCITY = 0x400000 };

constexpr float kLeechSwimSpeed = 50;
constexpr float kLeechChaseSpeed = 100;
constexpr float kLeechAccelerate = 8;
constexpr float kLeechCheckDist = 45;
constexpr float kLeechSwimAvoid = 90;
constexpr float kLeechMaxCorrection = 67.5f;
constexpr float kLeechNarrowCheck = 10;
constexpr float kLeechWideCheck = 20;
constexpr float kLeechBiteRange = 40;
constexpr float kLeechBandSearch = 400;
constexpr float kLeechBandTrim = 0.2f;
constexpr float kLeechThink = 0.1f;

}  // namespace

LINK_ENTITY_TO_CLASS(monster_leech, CLeech)

TYPEDESCRIPTION CLeech::m_SaveData[] = {
    DEFINE_FIELD(CLeech, m_flTurning, ftFloat),     DEFINE_FIELD(CLeech, m_fPathBlocked, ftBoolean),
    DEFINE_FIELD(CLeech, m_flAccelerate, ftFloat),  DEFINE_FIELD(CLeech, m_obstacle, ftFloat),
    DEFINE_FIELD(CLeech, m_top, ftFloat),           DEFINE_FIELD(CLeech, m_bottom, ftFloat),
    DEFINE_FIELD(CLeech, m_height, ftFloat),        DEFINE_FIELD(CLeech, m_waterTime, ftTime),
    DEFINE_FIELD(CLeech, m_sideTime, ftTime),       DEFINE_FIELD(CLeech, m_zTime, ftTime),
    DEFINE_FIELD(CLeech, m_stateTime, ftTime),      DEFINE_FIELD(CLeech, m_attackSoundTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CLeech, CBaseMonster)

const char *const CLeech::pAttackSounds[] = {"leech/leech_bite1.wav", "leech/leech_bite2.wav",
                                             "leech/leech_bite3.wav"};
const char *const CLeech::pAlertSounds[] = {"leech/leech_alert1.wav", "leech/leech_alert2.wav"};

void CLeech::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/leech.mdl"));
  // A point, so that the water checks at its origin hold for all of it.
  UTIL_SetSize(pev, Vector(-1, -1, 0), Vector(1, 1, 2));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_FLY;
  pev->flags |= FL_SWIM;
  pev->health = CreatureHealth(gSkillData.sk_leech_health);
  m_flFieldOfView = -0.5f;
  MonsterInit();
  // The framework's start-up sets its own sight range; the leech sees less.
  m_flDistLook = 750;
  SetThink(&CLeech::SwimThink);
  SetUse(nullptr);
  SetTouch(nullptr);
  pev->view_ofs = Vector(0, 0, 0);
  m_flTurning = 0;
  m_fPathBlocked = 0;
  SetActivity(ACT_SWIM);
  SetState(MS_IDLE);
  m_stateTime = gpGlobals->time + RANDOM_FLOAT(1, 5);
}

void CLeech::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/leech.mdl"));
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pAlertSounds);
}

// Traces and touches find it in a box larger than its own.
void CLeech::SetObjectCollisionBox() {
  pev->absmin = pev->origin + Vector(-8, -8, 0);
  pev->absmax = pev->origin + Vector(8, 8, 2);
}

int CLeech::IRelationship(CBaseEntity *target) {
  if (target->IsPlayer()) return R_DISLIKE;
  return CBaseMonster::IRelationship(target);
}

// A player swimming into it carries it along.
void CLeech::Touch(CBaseEntity *other) {
  if (!other->IsPlayer() || gpGlobals->trace_entity != edict()) return;
  pev->basevelocity = other->pev->velocity;
  pev->flags |= FL_BASEVELOCITY;
}

int CLeech::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  pev->velocity = Vector(0, 0, 0);
  if (inflictor) pev->velocity = (pev->origin - inflictor->origin).Normalize() * 25;
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CLeech::AlertSound() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(pAlertSounds), 1, ATTN_NORM * 0.5f, 0, PITCH_NORM);
}

void CLeech::AttackSound() {
  if (gpGlobals->time <= m_attackSoundTime) return;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(pAttackSounds), 1, ATTN_NORM, 0, PITCH_NORM);
  m_attackSoundTime = gpGlobals->time + 0.5f;
}

void CLeech::MakeVectors() { UTIL_MakeVectors(Vector(-pev->angles.x, pev->angles.y, pev->angles.z)); }

void CLeech::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case LEECH_AE_ATTACK: {
      AttackSound();
      if (CBaseEntity *enemy = m_hEnemy) {
        Vector face;
        Vector right;
        Vector up;
        g_engfuncs.angle_vectors(pev->angles, face, right, up);
        face.z = 0;
        face = face.Normalize();
        Vector dir = enemy->pev->origin - pev->origin;
        dir.z = 0;
        dir = dir.Normalize();
        if (DotProduct(dir, face) > 0.9f) enemy->TakeDamage(pev, pev, gSkillData.sk_leech_dmg_bite, DMG_SLASH);
      }
      // Every bite shortens the hunt.
      m_stateTime -= 2;
      break;
    }
    case LEECH_AE_FLOP:
      break;
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

float CLeech::TraceFraction(const Vector &end) {
  TraceResult tr;
  UTIL_TraceLine(pev->origin, end, dont_ignore_monsters, edict(), &tr);
  return tr.fraction;
}

// The band it swims in: the water between the floor below and the surface
// above, less a fifth at each end.
void CLeech::RecalculateWaterlevel() {
  const Vector below = pev->origin - Vector(0, 0, kLeechBandSearch);
  TraceResult tr;
  UTIL_TraceLine(pev->origin, below, dont_ignore_monsters, edict(), &tr);
  const float bottom = tr.fraction != 1.0f ? tr.end_position.z + 1 : below.z;
  const float top = UTIL_WaterLevel(pev->origin, pev->origin.z, pev->origin.z + kLeechBandSearch) - 1;
  m_bottom = bottom * (1 - kLeechBandTrim) + top * kLeechBandTrim;
  m_top = bottom * kLeechBandTrim + top * (1 - kLeechBandTrim);
  m_height = RANDOM_FLOAT(m_bottom, m_top);
  m_waterTime = gpGlobals->time + RANDOM_FLOAT(5, 7);
}

void CLeech::SwitchLeechState() {
  m_stateTime = gpGlobals->time + RANDOM_FLOAT(3, 6);
  if (m_MonsterState == MS_COMBAT) {
    m_hEnemy = nullptr;
    SetState(MS_IDLE);
    m_sideTime = 0;
    return;
  }
  Look(static_cast<int>(m_flDistLook));
  CBaseEntity *enemy = BestVisibleEnemy();
  // Only prey in the water.
  if (!enemy || !UTIL_InLiquid(enemy->pev)) return;
  m_hEnemy = enemy;
  SetState(MS_COMBAT);
  m_stateTime = gpGlobals->time + RANDOM_FLOAT(18, 25);
  AlertSound();
}

// How clear the way ahead is, 1 for clear; the target itself does not block
// once the leech is at its height.
float CLeech::ObstacleDistance(CBaseEntity *target) {
  MakeVectors();
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin + forward * kLeechCheckDist, dont_ignore_monsters, edict(), &tr);
  if (tr.start_solid) pev->speed = -kLeechSwimSpeed * 0.5f;
  if (tr.fraction != 1.0f) {
    const bool atTarget = target && tr.hit == target->edict() && std::fabs(m_height - pev->origin.z) <= 10;
    if (!atTarget) return tr.fraction;
  }
  if (m_sideTime < gpGlobals->time) {
    const float rightSide = TraceFraction(pev->origin + right * kLeechWideCheck + forward * kLeechCheckDist);
    if (rightSide != 1.0f) return rightSide;
    const float leftSide = TraceFraction(pev->origin - right * kLeechWideCheck + forward * kLeechCheckDist);
    if (leftSide != 1.0f) return leftSide;
    m_sideTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 1);
  }
  return 1.0f;
}

// In combat: its height and heading follow the enemy's eyes. Answers the
// target speed.
float CLeech::ChaseEnemy(float *targetYaw) {
  CBaseEntity *enemy = m_hEnemy;
  m_height = enemy->pev->origin.z + enemy->pev->view_ofs.z - 5;
  if (m_height < m_bottom) m_height = m_bottom;
  if (m_height > m_top) m_height = m_top;
  Vector location = enemy->pev->origin - pev->origin;
  location.z += enemy->pev->view_ofs.z;
  if (location.Length() < kLeechBiteRange) SetConditions(COND_CAN_MELEE_ATTACK1);
  *targetYaw = UTIL_AngleDiff(UTIL_VecToYaw(location), UTIL_AngleMod(pev->angles.y));
  if (*targetYaw < -kLeechMaxCorrection) {
    *targetYaw = -kLeechMaxCorrection;
  } else if (*targetYaw > kLeechMaxCorrection) {
    *targetYaw = kLeechMaxCorrection;
  } else {
    return kLeechChaseSpeed;
  }
  return kLeechSwimSpeed;
}

// Idle: drift up and down the band and nudge the heading now and then.
void CLeech::Wander(float *targetYaw) {
  if (gpGlobals->time > m_zTime) {
    m_height = 0.5f * m_height + 0.5f * RANDOM_FLOAT(m_bottom, m_top);
    m_zTime = gpGlobals->time + RANDOM_FLOAT(1, 4);
  }
  if (RANDOM_LONG(0, 100) < 10) *targetYaw = static_cast<float>(RANDOM_LONG(-30, 30));
  // Stuck: look to the sides again at once.
  if ((pev->origin - pev->oldorigin).Length() < 1) m_sideTime = 0;
}

void CLeech::SwimThink() {
  const float now = gpGlobals->time;
  if (!FClientInPVS(edict())) {
    SetNextThink(RANDOM_FLOAT(1, 1.5f));
    pev->velocity = Vector(0, 0, 0);
    return;
  }
  SetNextThink(kLeechThink);

  float targetSpeed = kLeechSwimSpeed;
  float targetYaw = 0;
  if (now > m_waterTime) RecalculateWaterlevel();
  if (now > m_stateTime) SwitchLeechState();
  ClearConditions(COND_CAN_MELEE_ATTACK1);

  CBaseEntity *target = nullptr;
  if (m_MonsterState == MS_COMBAT) {
    target = m_hEnemy;
    if (target) {
      targetSpeed = ChaseEnemy(&targetYaw);
    } else {
      SwitchLeechState();
    }
  } else {
    Wander(&targetYaw);
  }

  m_obstacle = ObstacleDistance(target);
  pev->oldorigin = pev->origin;
  if (m_obstacle < 0.1f) m_obstacle = 0.1f;
  if (m_obstacle == 1.0f) {
    SwimClear(targetSpeed);
  } else {
    SwimBlocked();
  }
  pev->ideal_yaw = m_flTurning + targetYaw;
  UpdateMotion();
}

void CLeech::SwimClear(float targetSpeed) {
  m_flTurning = 0;
  m_fPathBlocked = 0;
  pev->speed = UTIL_Approach(targetSpeed, pev->speed, kLeechAccelerate);
  pev->velocity = gpGlobals->forward * pev->speed;
}

// Backs off and turns away from the side with less room (either, when the
// two are about the same).
void CLeech::SwimBlocked() {
  m_obstacle = 1.0f / m_obstacle;
  m_fPathBlocked = 1;
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  if (m_flTurning == 0) {
    const Vector ahead = pev->origin + forward * kLeechCheckDist;
    const float rightSide = TraceFraction(ahead + right * kLeechNarrowCheck);
    const float leftSide = TraceFraction(ahead - right * kLeechNarrowCheck);
    const float delta = rightSide - leftSide;
    const bool turnRight = delta > 0.1f || (delta > -0.1f && RANDOM_LONG(0, 100) <= 49);
    m_flTurning = turnRight ? -kLeechSwimAvoid : kLeechSwimAvoid;
  }
  pev->speed = UTIL_Approach(-kLeechSwimSpeed * 0.5f, pev->speed, m_obstacle);
  pev->velocity = forward * pev->speed;
}

void CLeech::UpdateMotion() {
  float flap = std::fabs(pev->speed - m_flAccelerate) / 10 + 1;
  if (flap < 0.5f) flap = 0.5f;
  if (flap > 1.9f) flap = 1.9f;
  m_flAccelerate = m_flAccelerate * 0.8f + pev->speed * 0.2f;
  pev->framerate = flap;

  pev->avelocity.y = pev->ideal_yaw;
  if (m_fPathBlocked) pev->avelocity.y *= m_obstacle;
  if (pev->avelocity.y > 150) {
    m_IdealActivity = ACT_TURN_LEFT;
  } else if (pev->avelocity.y < -150) {
    m_IdealActivity = ACT_TURN_RIGHT;
  } else {
    m_IdealActivity = ACT_SWIM;
  }

  const float rise = m_height - pev->origin.z;
  const float lean = rise < -10 ? -30 : (rise > 10 ? 30 : 0);
  pev->angles.x = UTIL_Approach(lean, pev->angles.x, 6);
  pev->avelocity.z = -(pev->angles.z + pev->avelocity.y * 0.25f);

  if (m_MonsterState == MS_COMBAT && HasConditions(COND_CAN_MELEE_ATTACK1)) m_IdealActivity = ACT_MELEE_ATTACK1;

  if (!UTIL_InLiquid(pev)) {
    // Out of the water it flops about on the ground.
    pev->movetype = MOVETYPE_TOSS;
    m_IdealActivity = ACT_TWITCH;
    pev->velocity = Vector(0, 0, 0);
    pev->angles.z = 0;
    pev->angles.x = 0;
    if (pev->framerate < 1) pev->framerate = 1;
  } else if (pev->movetype == MOVETYPE_TOSS) {
    pev->movetype = MOVETYPE_FLY;
    pev->flags &= ~FL_ONGROUND;
    RecalculateWaterlevel();
    m_waterTime = gpGlobals->time + 2;
  }

  if (m_Activity != m_IdealActivity) SetActivity(m_IdealActivity);
  DispatchAnimEvents(StudioFrameAdvance());
}

void CLeech::Killed(entvars_t *, int) {
  // A monster maker counts its children this way.
  if (CBaseEntity *owner = CBaseEntity::Instance(pev->owner)) owner->DeathNotice(pev);
  if (UTIL_InLiquid(pev)) {
    pev->angles.z = 0;
    pev->angles.x = 0;
    pev->origin.z += 1;
    pev->avelocity = Vector(0, 0, 0);
    if (RANDOM_LONG(0, 99) < 70) pev->avelocity.y = RANDOM_FLOAT(-720, 720);
    pev->gravity = 0.02f;
    pev->flags &= ~FL_ONGROUND;
    SetActivity(ACT_DIESIMPLE);
  } else {
    SetActivity(ACT_DIEFORWARD);
  }
  pev->movetype = MOVETYPE_TOSS;
  pev->takedamage = DAMAGE_NO;
  SetThink(&CLeech::DeadThink);
}

// Sinks, then lies in its death pose; it never slides into a wall.
void CLeech::DeadThink() {
  if (m_fSequenceFinished) {
    if (m_Activity == ACT_DIEFORWARD) {
      SetThink(nullptr);
      pev->framerate = 0;
      return;
    }
    if (pev->flags & FL_ONGROUND) {
      pev->solid = SOLID_NOT;
      SetActivity(ACT_DIEFORWARD);
    }
  }
  StudioFrameAdvance();
  SetNextThink(kLeechThink);
  if (pev->velocity.x != 0 || pev->velocity.y != 0) {
    if (TraceFraction(pev->origin + pev->velocity * 0.5f) != 1.0f) {
      pev->velocity.x = 0;
      pev->velocity.y = 0;
    }
  }
}
