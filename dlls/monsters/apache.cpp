// The attack helicopter: it flies a chain of path nodes with a small flight
// model of its own (thrust along the rotor, gravity, drag, turn rates),
// hunts what it sees with a turret gun and pairs of rockets, smokes as it
// weakens and, shot down, spins to the ground in a storm of explosions.
#include "apache.h"

#include <cmath>

#include "skilldata.h"
#include "util.h"
#include "weapons.h"

// Everything runs from a chain of think functions. HuntThink picks an enemy and a node, sets a
// desired heading and position, lets Flight turn these into speeds and turn rates, and then tries
// the gun and the rockets. Death swaps in DyingThink and CrashTouch, which lead to FallOver and
// removal. Particulars that may differ between helicopters come through OwnMake, and
// m_flNextRocket serves first as the rocket timer and then as the end of the fall. The direction
// helpers leave their result in gpGlobals, so each user must set those vectors again before
// reading them.
LINK_ENTITY_TO_CLASS(monster_apache, CApache)
LINK_ENTITY_TO_CLASS(hvr_rocket, CApacheHVR)

TYPEDESCRIPTION CApache::m_SaveData[] = {
    DEFINE_FIELD(CApache, m_iRockets, ftInteger),     DEFINE_FIELD(CApache, m_flForce, ftFloat),
    DEFINE_FIELD(CApache, m_flNextRocket, ftTime),    DEFINE_FIELD(CApache, m_vecTarget, ftVector),
    DEFINE_FIELD(CApache, m_posTarget, ftPosition),   DEFINE_FIELD(CApache, m_vecDesired, ftVector),
    DEFINE_FIELD(CApache, m_posDesired, ftPosition),  DEFINE_FIELD(CApache, m_vecGoal, ftVector),
    DEFINE_FIELD(CApache, m_angGun, ftVector),        DEFINE_FIELD(CApache, m_flLastSeen, ftTime),
    DEFINE_FIELD(CApache, m_flPrevSeen, ftTime),      DEFINE_FIELD(CApache, m_pBeam, ftHandle),
    DEFINE_FIELD(CApache, m_flGoalSpeed, ftFloat),    DEFINE_FIELD(CApache, m_iDoSmokePuff, ftInteger),
#ifdef VT_GNAWFIELD
    DEFINE_FIELD(CApache, m_iShots, ftInteger),
#endif
};

// The thrust direction has to be saved because it cannot be worked out again in flight:
// AccelerateThink keeps rewriting the angles from the velocity.
TYPEDESCRIPTION CApacheHVR::m_SaveData[] = {
    DEFINE_FIELD(CApacheHVR, m_vecForward, ftVector),
};

IMPLEMENT_SAVERESTORE(CApacheHVR, CGrenade)

float CApache::s_flRocketSide = 1;

namespace {

// The wait flag covers two bits, and Spawn tests it with a plain AND, so either bit alone makes
// the helicopter wait.
enum { SF_APACHE_WAITFORTRIGGER = 0x4 | 0x40, SF_APACHE_SHORT_CRASH = 0x8 };
enum { EF_ROCKET_LIGHT = 0x40 };
enum { HITGROUP_ARMOUR = 6 };
enum { kEasySkill = 1 };

constexpr int kRocketLoad = 10;
// Flight adds its forces once per think, so its per-think numbers hold only for this interval:
// 38.4 of gravity ten times a second is the 384 used in its prediction.
constexpr float kApacheThink = 0.1f;
constexpr float kLookDistance = 4092;
constexpr float kTopGoalSpeed = 800;
constexpr float kGunGoalSpeed = 400;
constexpr float kNodeReached = 128;
constexpr float kLineUpDistance = 250;
constexpr float kTilt = 5;  // the rotor axis leans forward of the body
constexpr float kGravityPerThink = 38.4f;
constexpr float kGunTurn = 12;
constexpr float kGunOnTarget = 0.98f;
constexpr float kRocketOnTarget = 0.965f;
constexpr float kRocketReach = 4096;
constexpr float kRocketNearTarget = 512;
constexpr int kArmourProofBits = DMG_ENERGYBEAM | DMG_BULLET | DMG_CLUB;
constexpr float kApacheHeavyHit = 50;
constexpr float kWorldEdge = 4096;
constexpr float kRocketTopSpeed = 1800;
constexpr float kRocketThrust = 200;

const char *const kRotorSound = "apache/ap_rotor2.wav";

// An angle in -180 .. 180, wrapped once each way.
float WrapOnce(float angle) {
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;
  return angle;
}

// Moves by at most `step` and lands exactly on the target once within reach, so it cannot
// overshoot: from 0 toward 30 by 12 gives 12, 24, 30.
float StepToward(float target, float value, float step) {
  if (target - value > step) return value + step;
  if (target - value < -step) return value - step;
  return target;
}

Vector Direction(const Vector &v) { return UnitOrUp(v); }

// A temporary effect sent to the clients that can see `seenFrom`, which
// need not be where the effect is.
void BeginEffect(const Vector &seenFrom, int code) {
  // The message is left open here. The caller must write the rest of the effect's fields in order
  // and then call message_end, with no other message begun in between.
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, seenFrom, nullptr);
  g_engfuncs.write_byte(code);
}

void SmokeSeenFrom(const Vector &seenFrom, const Vector &at, int scale, int frameRate) {
  BeginEffect(seenFrom, TE_SMOKE);
  WriteCoords(at);
  g_engfuncs.write_short(g_sModelIndexSmoke);
  g_engfuncs.write_byte(scale);
  g_engfuncs.write_byte(frameRate);
  g_engfuncs.message_end();
}

// The three draws are separate statements because the order in which C++ evaluates call arguments
// is not fixed. The height is always negative, so the bursts sit below the origin.
Vector RandomBlastOffset() {
  const float x = RANDOM_FLOAT(-150, 150);
  const float y = RANDOM_FLOAT(-150, 150);
  const float z = RANDOM_FLOAT(-150, -50);
  return Vector(x, y, z);
}

// record, model, health, gibs, rocket, its side, launch speed, smoke first,
// launch light, chain restarted
const CApache::Make kStockApache = {
    "CApache", "models/apache.mdl", &skilldata_t::sk_apache_health, "models/metalplategibs_green.mdl",
    "hvr_rocket", &CApache::s_flRocketSide, 100, false, true, false};

}  // namespace

const CApache::Make &CApache::OwnMake() const { return kStockApache; }

// The goal handle is copied into m_pGoalEnt before the base class writes, and Restore copies it
// back only after the base class has read. The record name must be the same in both, so both take
// it from OwnMake.
int CApache::Save(CSave &save) {
  m_pGoalEnt = m_hGoalEnt;
  if (!CBaseMonster::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), OwnMake().record, this, m_SaveData,
                          static_cast<int>(ARRAYSIZE(m_SaveData)));
}

// Gnawfield's: a saved gun count beyond what play reaches (negative, or near the top
// where one more shot would overflow) is reduced to its cadence: the count
// modulo 6, read as unsigned, keeps both the helicopter's every-second call
// and the boss's every-third.
int CApache::Restore(CRestore &restore) {
  if (!CBaseMonster::Restore(restore)) return 0;
  m_hGoalEnt = m_pGoalEnt;
  if (!restore.ReadFields(OwnMake().record, this, m_SaveData, static_cast<int>(ARRAYSIZE(m_SaveData)))) return 0;
#ifdef VT_GNAWFIELD
  constexpr int kShotsInPlay = 1 << 24;
  // A count of -1, for example, reads as 4294967295 and becomes 3, which is still odd and still a
  // multiple of three.
  if (m_iShots < 0 || m_iShots >= kShotsInPlay) m_iShots = static_cast<int>(static_cast<unsigned>(m_iShots) % 6u);
#endif
  return 1;
}

// Gnawfield's helicopter wears the map's model.
const char *CApache::Model() {
#ifdef VT_GNAWFIELD
  if (!FStringNull(pev->model)) return STRING(pev->model);
#endif
  return CreatureModel(OwnMake().model);
}

void CApache::Spawn() {
  // Precaching comes first because the engine refuses set_model for a model that has not been
  // precached.
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), Model());
  UTIL_SetSize(pev, Vector(-32, -32, -64), Vector(32, 32, 0));
  UTIL_SetOrigin(pev, pev->origin);

  pev->flags |= FL_MONSTER;
  pev->takedamage = DAMAGE_AIM;
  pev->health = KeptHealth(*this, gSkillData.*OwnMake().health);
  // This is the cosine of 135 degrees, so the view cone covers all but the quarter circle behind
  // it.
  m_flFieldOfView = -0.707f;

  pev->sequence = 0;
  ResetSequenceInfo();
  pev->frame = static_cast<float>(RANDOM_LONG(0, 0xFF));
  InitBoneControllers();

  // A waiting helicopter gets neither think nor touch here; StartupUse installs both when it is
  // triggered.
  if (pev->spawnflags & SF_APACHE_WAITFORTRIGGER) {
    SetUse(&CApache::StartupUse);
  } else {
    SetThink(&CApache::HuntThink);
    SetTouch(&CApache::FlyTouch);
    SetNextThink(1.0f);
  }
  // HuntThink reloads only after firing from an odd count, so a helicopter that starts with 0 is
  // not rearmed there.
  m_iRockets = kApacheSpawnsArmed ? kRocketLoad : 0;
}

void CApache::Precache() {
  const Make &make = OwnMake();
  g_engfuncs.precache_model(Model());
  g_engfuncs.precache_sound("apache/ap_rotor1.wav");
  g_engfuncs.precache_sound("apache/ap_rotor2.wav");
  g_engfuncs.precache_sound("apache/ap_rotor3.wav");
  g_engfuncs.precache_sound("apache/ap_whine1.wav");
  g_engfuncs.precache_sound("weapons/mortarhit.wav");
  m_iSpriteTexture = g_engfuncs.precache_model("sprites/white.spr");
  g_engfuncs.precache_sound("turret/tu_fire1.wav");
  g_engfuncs.precache_model("sprites/lgtning.spr");
  m_iExplode = g_engfuncs.precache_model("sprites/fexplo.spr");
  m_iBodyGibs = g_engfuncs.precache_model(make.gibs);
  UTIL_PrecacheOther(make.rocket);
}

// Clearing the use function at the end makes this a one-time start: later triggers do not set the
// think again.
void CApache::StartupUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetThink(&CApache::HuntThink);
  SetTouch(&CApache::FlyTouch);
  SetNextThink(kApacheThink);
  SetUse(nullptr);
}

// Shots and touches find the rotor far beyond the model's own box.
void CApache::SetObjectCollisionBox() {
  pev->absmin = pev->origin + Vector(-300, -300, -172);
  pev->absmax = pev->origin + Vector(300, 300, 8);
}

void CApache::NullThink() {
  StudioFrameAdvance();
  SetNextThink(0.5f);
}

// A null node clears the goal but leaves the old position and heading in place. HuntThink then
// looks up pev->target again on its next think, which is how a chain restarts. Otherwise the
// node's origin is the place to reach and its angles give the way to face there.
void CApache::FlyTo(CBaseEntity *node) {
  m_hGoalEnt = node;
  m_pGoalEnt = node;
  if (!node) return;
  m_posDesired = node->pev->origin;
  UTIL_MakeAimVectors(node->pev->angles);
  m_vecGoal = gpGlobals->forward;
}

void CApache::HuntThink() {
  StudioFrameAdvance();
  SetNextThink(kApacheThink);
  ShowDamage();

  if (!m_hGoalEnt && !FStringNull(pev->target)) FlyTo(UTIL_FindEntityByTargetname(nullptr, STRING(pev->target)));

  Look(static_cast<int>(kLookDistance));
  m_hEnemy = BestVisibleEnemy();
  // The wanted speed grows by 50 a second. After the gun has cut it to 400, it takes 80 thinks, or
  // 8 seconds, to get back to 800.
  if (m_flGoalSpeed < kTopGoalSpeed) m_flGoalSpeed += 5;

  const float now = gpGlobals->time;
  if (CBaseEntity *enemy = m_hEnemy) {
    if (FVisible(enemy)) {
      // m_flPrevSeen marks the start of a sighting and moves only after more than 5 seconds
      // without one. An enemy seen at 100 after a long gap can be shot at from just after 102,
      // while a brief loss of sight does not restart that wait.
      if (m_flLastSeen < now - 5) m_flPrevSeen = now;
      m_flLastSeen = now;
      // The position outlives the enemy handle, so heading, gun and rockets go on using the last
      // place the enemy was seen.
      m_posTarget = enemy->Center();
    } else {
      m_hEnemy = nullptr;
    }
  }
  m_vecTarget = Direction(m_posTarget - pev->origin);

  float length = (pev->origin - m_posDesired).Length();
  if (CBaseEntity *node = m_hGoalEnt) {
    // The last node of a chain keeps the helicopter hovering there.
    CBaseEntity *next =
        length < kNodeReached && !FStringNull(node->pev->target)
            ? UTIL_FindEntityByTargetname(nullptr, STRING(node->pev->target))
            : nullptr;
    // The distance is measured again for the new node; with the old, short one the helicopter
    // would line up with the new node's heading while still far away from it.
    if (next) {
      FlyTo(next);
      length = (pev->origin - m_posDesired).Length();
    } else if (length < kNodeReached && OwnMake().restartsChain) {
      FlyTo(nullptr);
    }
  } else {
    m_posDesired = pev->origin;
  }

  // Far from the node it faces the enemy, provided one was seen in the last 90 seconds and lies
  // within about 75 degrees of the route; otherwise it faces the route. Within 250 units it takes
  // the node's own heading.
  if (length > kLineUpDistance) {
    const Vector toTarget = Direction(m_posTarget - pev->origin);
    const Vector toGoal = Direction(m_posDesired - pev->origin);
    m_vecDesired = m_flLastSeen + 90 > now && DotProduct(toTarget, toGoal) > 0.25f ? toTarget : toGoal;
  } else {
    m_vecDesired = m_vecGoal;
  }

  Flight();

  if (m_flLastSeen + 1 > now && m_flPrevSeen + 2 < now) {
    // FireGun also turns the gun, so the gun tracks only while the sighting is fresh. A shot slows
    // the helicopter, and on easy skill each think spent here puts the next pair of rockets off by
    // 10 seconds.
    if (FireGun() && m_flGoalSpeed > kGunGoalSpeed) m_flGoalSpeed = kGunGoalSpeed;
    if (g_iSkillLevel == kEasySkill) m_flNextRocket = now + 10;
  }

  UTIL_MakeAimVectors(pev->angles);
  const Vector est = Direction(gpGlobals->forward * 800 + pev->velocity);
  // An odd count means half a pair is gone, so the second rocket follows on the next think with no
  // aim check. From 10, one think leaves 9 and the next leaves 8, followed by a half-second wait;
  // going from 1 to 0 refills the load and waits 10 seconds.
  if (m_iRockets % 2 == 1) {
    FireRocket();
    m_flNextRocket = now + 0.5f;
    if (m_iRockets <= 0) {
      m_flNextRocket = now + 10;
      m_iRockets = kRocketLoad;
    }
  } else if (pev->angles.x < 0 && DotProduct(pev->velocity, gpGlobals->forward) > -100 && now > m_flNextRocket &&
             m_flLastSeen + 60 > now) {
    const bool hasEnemy = m_hEnemy;
    if (!hasEnemy || DotProduct(m_vecTarget, est) > kRocketOnTarget) {
      TraceResult tr;
      UTIL_TraceLine(pev->origin, pev->origin + est * kRocketReach, hasEnemy ? ignore_monsters : dont_ignore_monsters,
                     edict(), &tr);
      // The trace must end within 512 units of the target position, so a wall well short of it
      // holds the rocket back.
      if ((tr.end_position - m_posTarget).Length() < kRocketNearTarget) FireRocket();
    }
  }
}

// Runs once per think and changes only velocity, turn rates and rotor force; the engine does the
// moving. It steers by where the helicopter will be rather than where it is, which damps the swing
// that such coarse steps would otherwise cause.
void CApache::Flight() {
  // Turn toward the desired direction, as seen two seconds of turning ahead.
  UTIL_MakeAimVectors(pev->angles + pev->avelocity * 2 + Vector(kTilt, 0, 0));
  // A negative product puts the wanted heading to the left, and a positive yaw rate turns left.
  // The rate stays below 68 degrees a second.
  if (DotProduct(m_vecDesired, gpGlobals->right) < 0) {
    if (pev->avelocity.y < 60) pev->avelocity.y += 8;
  } else if (pev->avelocity.y > -60) {
    pev->avelocity.y -= 8;
  }
  pev->avelocity.y *= 0.98f;

  UTIL_MakeAimVectors(pev->angles + pev->avelocity + Vector(kTilt, 0, 0));
  // The position two seconds ahead: a steady acceleration covers half of it times four. Gravity
  // gives 384 * 2, and the force, added ten times a second, gives 20 times its value.
  const Vector est = pev->origin + pev->velocity * 2 + gpGlobals->up * m_flForce * 20 - Vector(0, 0, 384 * 2);

  // The vectors from this call serve the thrust and all the code below it down to the drag.
  // Another call that sets gpGlobals in between would change them.
  UTIL_MakeAimVectors(pev->angles + Vector(kTilt, 0, 0));
  pev->velocity = pev->velocity + gpGlobals->up * m_flForce;
  pev->velocity.z -= kGravityPerThink;

  float speed = pev->velocity.Length();
  const Vector forward = gpGlobals->forward;
  // Speed gets a sign here: negative while the helicopter moves backward over the ground.
  if (forward.x * pev->velocity.x + forward.y * pev->velocity.y < 0) speed = -speed;
  const float dist = DotProduct(m_posDesired - est, forward);
  const float lateral = DotProduct(m_posDesired - est, gpGlobals->right);

  // It banks toward the side where the goal lies, up to about 30 degrees of roll; past that angle
  // or rate, the roll rate is eased back by smaller steps.
  if (lateral < 0) {
    if (pev->angles.z > -30 && pev->avelocity.z > -15) {
      pev->avelocity.z -= 4;
    } else {
      pev->avelocity.z += 2;
    }
  } else if (pev->angles.z < 30 && pev->avelocity.z < 15) {
    pev->avelocity.z += 4;
  } else {
    pev->avelocity.z -= 2;
  }

  // Sideways drag, then drag all round.
  for (int i = 0; i < 3; ++i)
    pev->velocity[i] = static_cast<float>(pev->velocity[i] * (1.0 - std::fabs(gpGlobals->right[i]) * 0.05));
  pev->velocity = pev->velocity * 0.995f;

  // An upright rotor balances gravity at a force of 38.4. The steps keep the force above 22 and
  // below 92, so it can both climb and sink.
  if (m_flForce < 80 && est.z < m_posDesired.z) {
    m_flForce += 12;
  } else if (m_flForce > 30 && est.z > m_posDesired.z) {
    m_flForce -= 8;
  }

  // The pitch expected one second ahead. Lowering the nose gains forward speed until the goal
  // speed is met, raising it brakes when the goal is behind, and otherwise the pitch is brought
  // back toward level by 4 a think.
  const float pitch = pev->angles.x + pev->avelocity.x;
  if (dist > 0 && speed < m_flGoalSpeed && pitch > -40) {
    pev->avelocity.x -= 12;
  } else if (dist < 0 && speed > -50 && pitch < 20) {
    pev->avelocity.x += 12;
  } else if (pitch > 0) {
    pev->avelocity.x -= 4;
  } else if (pitch < 0) {
    pev->avelocity.x += 4;
  }

  // The loop has to be started once before its pitch can be changed, so the first call does only
  // that.
  if (m_iSoundState == 0) {
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, kRotorSound, 1.0f, 0.3f, 0, 110);
    m_iSoundState = SND_CHANGE_PITCH;
    return;
  }
  // The first player hears the rotor's pitch shift with the closing speed.
  CBaseEntity *player = UTIL_FirstPlayer();
  if (!player) return;
  const float closing =
      DotProduct(pev->velocity - player->pev->velocity, Direction(player->pev->origin - pev->origin));
  // Bounded before it becomes a whole number: a player flung by a push the
  // engine has not yet slowed closes at any speed, even one past a float's.
  float heard = 100 + closing / 50;
  // Written as a negated test so that a value that is not a number also ends up at 50 and not in
  // the conversion below.
  if (!(heard > 50)) heard = 50;
  if (heard > 250) heard = 250;
  int rotorPitch = static_cast<int>(heard);
  if (rotorPitch == 100) rotorPitch = 101;
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, kRotorSound, 1.0f, 0.3f, SND_CHANGE_PITCH | SND_CHANGE_VOL, rotorPitch);
}

// Turns the gun one step toward the target and returns the true direction to it, with the gun's
// position in `gun`. The direction is first expressed along the body's axes, since the bone
// controllers turn relative to the body. Dead ahead gives a yaw of 0, or 270 wrapped to -90 when
// quarter turned; a target 30 degrees below gives 330, negated and wrapped to 30.
Vector CApache::AimGun(bool quarterTurned, Vector *gun) {
  UTIL_MakeAimVectors(pev->angles);
  Vector gunAngles;
  GetAttachment(1, *gun, gunAngles);
  const Vector to = Direction(m_posTarget - *gun);
  const float forward = DotProduct(gpGlobals->forward, to);
  const float right = DotProduct(gpGlobals->right, to);
  const Vector out = quarterTurned ? Vector(-right, -forward, DotProduct(gpGlobals->up, to))
                                   : Vector(forward, -right, DotProduct(gpGlobals->up, to));
  Vector aim = UTIL_VecToAngles(out);
  aim.x = WrapOnce(-aim.x);
  aim.y = WrapOnce(aim.y);

  // The stored angle is what SetBoneController hands back, so the next step starts from there. At
  // 12 degrees a think, a quarter turn takes 8 thinks.
  m_angGun.y = SetBoneController(0, StepToward(aim.y, m_angGun.y, kGunTurn));
  m_angGun.x = SetBoneController(1, StepToward(aim.x, m_angGun.x, kGunTurn));
  return to;
}

Vector CApache::BarrelDirection(const Vector &gun) {
  Vector barrel;
  Vector barrelAngles;
  GetAttachment(0, barrel, barrelAngles);
  return Direction(barrel - gun);
}

// The gun fires whenever it is on target.
VT_REPLACEABLE bool CApache::GunFires(bool onTarget) { return onTarget; }

// Aims first and then compares the barrel's direction with the line to the target. The bullet
// leaves along the barrel, so a shot can miss by the error still allowed. The result is 1 only if
// a shot was fired.
int CApache::FireGun() {
  Vector gun;
  const Vector to = AimGun(false, &gun);
  const Vector gunDirection = BarrelDirection(gun);
  const bool fires = GunFires(DotProduct(gunDirection, to) > kGunOnTarget);
  if (fires) {
    FireBullets(1, gun, gunDirection, Vector(0.0349f, 0.0349f, 0.0349f), 8192, BULLET_MONSTER_12MM, 1, 0, pev);
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "turret/tu_fire1.wav", 1, 0.3f, 0, PITCH_NORM);
    return 1;
  }
  if (CBaseEntity *beam = m_pBeam) UTIL_Remove(beam);
  m_pBeam = nullptr;
  return 0;
}

void CApache::FireRocket() {
  if (m_iRockets <= 0) return;
  const Make &make = OwnMake();
  UTIL_MakeAimVectors(pev->angles);
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  const Vector up = gpGlobals->up;
  // The side is 1 or -1 and flips after each launch, so the two rockets of a pair leave from
  // opposite sides, each 105 units out from the middle.
  Vector start = pev->origin + (forward * 21 + right * 70 * *make.rocketSide + up * -79) * 1.5f;
  // Shifts the launch point a little by the count left: 10 and 5 go right, 6 and 1 left, 7 and 2
  // up, 8 and 3 down, 9 and 4 stay.
  switch (m_iRockets % 5) {
    case 0: start = start + right * 10; break;
    case 1: start = start - right * 10; break;
    case 2: start = start + up * 10; break;
    case 3: start = start - up * 10; break;
    default: break;
  }
  if (make.smokeBeforeRocket) UTIL_TempSmoke(MSG_PVS, start, g_sModelIndexSmoke, 20, 12);
  CBaseEntity *rocket = CBaseEntity::Create(make.rocket, start, pev->angles, edict());
  if (rocket) {
    // The cast is unchecked, so the class named in `rocket` must derive from CGrenade.
    static_cast<CGrenade *>(rocket)->KeepLauncher();
    if (!make.smokeBeforeRocket) UTIL_TempSmoke(MSG_PVS, start, g_sModelIndexSmoke, 20, 12);
    rocket->pev->velocity = pev->velocity + forward * make.launchSpeed;
  } else if (!make.smokeBeforeRocket) {
    // With no rocket made, the count and side stay as they were and a later think tries again. A
    // make that smokes first carries on and uses up the rocket.
    return;
  }
  --m_iRockets;
  *make.rocketSide = -*make.rocketSide;
  if (make.lightsLaunch) UTIL_CreatureMuzzleLight(pev->origin, 160, 255, 255, 128, 0.5f, 320);
}

// More smoke the lower its health, and a burst after each heavy hit.
void CApache::ShowDamage() {
  // At a health of 25, 74 of the 100 possible draws cause smoke; from 99 up only a heavy hit does.
  if (m_iDoSmokePuff > 0 || RANDOM_LONG(0, 99) > pev->health)
    UTIL_TempSmoke(MSG_PVS, pev->origin - Vector(0, 0, 32), g_sModelIndexSmoke, RANDOM_LONG(0, 9) + 20, 12);
  if (m_iDoSmokePuff > 0) --m_iDoSmokePuff;
}

// Whatever the helicopter owns, its rockets included, cannot hurt it, and blasts count double. The
// call goes straight to CBaseEntity and so passes over the monster class's own damage handling.
int CApache::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (inflictor && inflictor->owner == edict()) return 0;
  if (damage_bits & DMG_BLAST) damage *= 2;
  return CBaseEntity::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CApache::TraceAttack(entvars_t *attacker, float damage, Vector, TraceResult *tr, int damage_bits) {
  if (tr->hit_group == HITGROUP_ARMOUR && (damage_bits & kArmourProofBits)) return;
#ifdef VT_GNAWFIELD
  // Gnawfield's is a weaker machine: a quarter of a heavy or vital hit, a
  // tenth of any other.
  if (damage > kApacheHeavyHit || tr->hit_group == HITGROUP_HEAD || tr->hit_group == HITGROUP_CHEST) {
    AddMultiDamage(attacker, this, damage / 4, damage_bits);
    m_iDoSmokePuff = UTIL_WholeNumber(3 + damage / 20.0f);
  } else {
    AddMultiDamage(attacker, this, damage / 10, damage_bits);
    UTIL_Ricochet(tr->end_position, 2.0f);
  }
  return;
#endif
  // Light hits elsewhere on the body only ricochet. A hit of 100 passes in full and sets 23 puffs,
  // about 2.3 seconds of smoke at one a think.
  if (damage > kApacheHeavyHit || tr->hit_group == HITGROUP_HEAD || tr->hit_group == HITGROUP_CHEST) {
    AddMultiDamage(attacker, this, damage, damage_bits);
    m_iDoSmokePuff = UTIL_WholeNumber(3 + damage / 5.0f);
  } else {
    UTIL_Ricochet(tr->end_position, 2.0f);
  }
}

void CApache::FlyTouch(CBaseEntity *other) {
  if (other->pev->solid != SOLID_BSP) return;
  const TraceResult tr = UTIL_GetGlobalTrace();
  // Pushes it away from the surface by its own speed plus 200, so even a slow contact drives it
  // clear.
  pev->velocity = pev->velocity + tr.plane_normal * (pev->velocity.Length() + 200);
}

void CApache::Killed(entvars_t *, int) {
  pev->movetype = MOVETYPE_TOSS;
  pev->gravity = 0.3f;
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, kRotorSound, 0, 0, SND_STOP, PITCH_NORM);
  UTIL_SetSize(pev, Vector(-32, -32, -64), Vector(32, 32, 0));
  SetThink(&CApache::DyingThink);
  SetTouch(&CApache::CrashTouch);
  SetNextThink(kApacheThink);
  pev->health = 0;
  pev->takedamage = DAMAGE_NO;
  // From here on this field holds the time at which the fall ends: 15 seconds away, or 4 with the
  // short-crash flag.
  m_flNextRocket = gpGlobals->time + ((pev->spawnflags & SF_APACHE_SHORT_CRASH) ? 4 : 15);
}

// Hitting the world ends the fall at once.
void CApache::CrashTouch(CBaseEntity *other) {
  if (other->pev->solid != SOLID_BSP) return;
  SetTouch(nullptr);
  // Ending the time now makes DyingThink go past its explosions to FallOver. The touch is cleared
  // first so that further contacts do not repeat this.
  m_flNextRocket = gpGlobals->time;
  SetNextThink(0);
}

void CApache::DyingThink() {
  StudioFrameAdvance();
  SetNextThink(kApacheThink);
  // The spin grows by 2 percent a think. At the 0.2 seconds set below, a full 15-second fall makes
  // it more than four times as fast.
  pev->avelocity = pev->avelocity * 1.02f;
  if (m_flNextRocket > gpGlobals->time) {
    const Vector blast = pev->origin + RandomBlastOffset();
    BeginEffect(pev->origin, TE_EXPLOSION);
    WriteCoords(blast);
    g_engfuncs.write_short(g_sModelIndexFireball);
    g_engfuncs.write_byte(RANDOM_LONG(0, 29) + 30);
    g_engfuncs.write_byte(12);
    g_engfuncs.write_byte(0);
    g_engfuncs.message_end();

    SmokeSeenFrom(pev->origin, pev->origin + RandomBlastOffset(), 100, 10);

    const Vector centre = pev->origin + (pev->mins + pev->maxs) * 0.5f;
    UTIL_TempBreakModel(centre, Vector(400, 400, 132), pev->velocity, 50, m_iBodyGibs, 4, 30, 2);

    // Touching an entity on the way down must not stop the fall.
    pev->flags &= ~FL_ONGROUND;
    SetNextThink(0.2f);
    return;
  }
  FallOver();
}

void CApache::FallOver() {
  const Vector centre = pev->origin + (pev->mins + pev->maxs) * 0.5f;

  const Vector fireball = centre + Vector(0, 0, 256);
  BeginEffect(fireball, TE_SPRITE);
  WriteCoords(fireball);
  g_engfuncs.write_short(m_iExplode);
  g_engfuncs.write_byte(120);
  g_engfuncs.write_byte(255);
  g_engfuncs.message_end();

  const Vector smoke = centre + Vector(0, 0, 512);
  SmokeSeenFrom(smoke, smoke, 250, 5);

  BeginEffect(pev->origin, TE_BEAMCYLINDER);
  WriteCoords(pev->origin);
  WriteCoords(pev->origin + Vector(0, 0, 2000));
  g_engfuncs.write_short(m_iSpriteTexture);
  const int beam[] = {0, 0, 4, 32, 0, 255, 255, 192, 128, 0};  // frames, life, width, noise, colour, speed
  for (int value : beam) g_engfuncs.write_byte(value);
  g_engfuncs.message_end();

  EMIT_SOUND_DYN(edict(), CHAN_STATIC, "weapons/mortarhit.wav", 1.0f, 0.3f, 0, PITCH_NORM);
  RadiusDamage(pev->origin, pev, pev, 300, CLASS_NONE, DMG_BLAST);

  // DyingThink clears this flag on each falling think, so a wreck is left only if the helicopter
  // has come to ground since; one that bursts in the air leaves just gibs.
  if (pev->flags & FL_ONGROUND) {
    if (CBaseEntity *wreck = CBaseEntity::Create("cycler_wreckage", pev->origin, pev->angles)) {
      UTIL_SetSize(wreck->pev, Vector(-200, -200, -128), Vector(200, 200, -32));
      wreck->pev->frame = pev->frame;
      wreck->pev->sequence = pev->sequence;
      wreck->pev->framerate = 0;
      wreck->pev->dmgtime = gpGlobals->time + 5;
    }
  }

  UTIL_TempBreakModel(centre + Vector(0, 0, 64), Vector(400, 400, 128), Vector(0, 0, 200), 30, m_iBodyGibs, 200, 200,
                      2);
#ifdef VT_GNAWFIELD
  // Gnawfield's fires its death trigger as its wreck bursts: it runs no AI
  // while it falls.
  if (m_iTriggerCondition == AITRIGGER_DEATH && !FStringNull(m_iszTriggerTarget)) {
    FireTargets(STRING(m_iszTriggerTarget), this, this, USE_TOGGLE, 0);
    // Clearing the condition keeps the death trigger from being fired a second time.
    m_iTriggerCondition = 0;
  }
#endif
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kApacheThink);
}

// --- the rocket ---------------------------------------------------------------------------

void CApacheHVR::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "models/HVR.mdl");
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  UTIL_SetOrigin(pev, pev->origin);
  SetThink(&CApacheHVR::IgniteThink);
  SetTouch(&CGrenade::ExplodeTouch);
  UTIL_MakeAimVectors(pev->angles);
  // Taken once from the launch angles; the thrust keeps to this line even as the rocket's path
  // bends.
  m_vecForward = gpGlobals->forward;
  pev->gravity = 0.5f;
  SetNextThink(kApacheThink);
  pev->dmg = 150;
}

void CApacheHVR::Precache() {
  g_engfuncs.precache_model("models/HVR.mdl");
  m_iTrail = g_engfuncs.precache_model("sprites/smoke.spr");
  g_engfuncs.precache_sound("weapons/rocket1.wav");
}

// Runs once, a tenth of a second after launch: light, sound and trail start here, and then
// AccelerateThink takes over for the rest of the flight.
void CApacheHVR::IgniteThink() {
  pev->effects |= EF_ROCKET_LIGHT;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/rocket1.wav", 1, 0.5f, 0, PITCH_NORM);

  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMFOLLOW);
  g_engfuncs.write_short(entindex());
  g_engfuncs.write_short(m_iTrail);
  const int trail[] = {15, 5, 224, 224, 255, 255};  // life, width, colour, brightness
  for (int value : trail) g_engfuncs.write_byte(value);
  g_engfuncs.message_end();

  SetThink(&CApacheHVR::AccelerateThink);
  SetNextThink(kApacheThink);
}

void CApacheHVR::AccelerateThink() {
  for (int i = 0; i < 3; ++i) {
    // A rocket that leaves the world's bounds on any axis is removed without exploding, and the
    // return keeps the code below from touching it.
    if (pev->origin[i] < -kWorldEdge || pev->origin[i] > kWorldEdge) {
      UTIL_Remove(this);
      return;
    }
  }
  // The speed is tested before the push, so it can end above 1800: launched at 100 from a hovering
  // helicopter, it reaches 1900 after nine thinks and then coasts.
  if (pev->velocity.Length() < kRocketTopSpeed) pev->velocity = pev->velocity + m_vecForward * kRocketThrust;
  pev->angles = UTIL_VecToAngles(pev->velocity);
  SetNextThink(kApacheThink);
}
