// Turrets wait retracted, deploy when switched on or when they see an enemy,
// sweep and ping while searching, track and fire, retract when the search
// runs out, go berserk when nearly destroyed and die in smoke and sparks. The
// sentry gun is one of them that wakes on a touch and never gives up.
#include "turret.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects.h"
#include "monsters.h"
#include "skilldata.h"
#include "util.h"
#include "weapons.h"
#include "library_data.h"

namespace {

// Whether a ceiling turret takes its pitch at its spawn rather than when it
// starts, and a sentry its rest from the map: Hollowmere's creatures.
bool CeilingPitchAtSpawn() { return g_LibraryData.ceiling_turret_pitched_at_spawn; }
bool SentryRestsFromMap() { return g_LibraryData.sentry_rest_from_map; }

// One distance serves three purposes: how far Look searches, where ActiveThink counts an enemy as
// lost, and how far the bullets reach. Keep them equal or the gun will hold targets its shots
// cannot reach.
constexpr float kTurretRange = 1200;
constexpr float kFiringCone = 0.866f;  // cosine of 30 degrees
constexpr float kMachineVolume = 0.5f;
// MoveTurret and SearchThink multiply the turn rate by a literal 0.1 to get degrees per think, so
// changing this interval alone would change the real turning speed.
constexpr float kTurretThink = 0.1f;
constexpr int kArmourHitGroup = 10;
constexpr int kEyeGlowFx = 14;
constexpr int kEffectInvertedLight = 16;

const char *const kTurretSounds[] = {
    "turret/tu_fire1.wav",  "turret/tu_ping.wav",   "turret/tu_active2.wav", "turret/tu_die.wav",
    "turret/tu_die2.wav",   "turret/tu_die3.wav",   "turret/tu_deploy.wav",  "turret/tu_spinup.wav",
    "turret/tu_spindown.wav", "turret/tu_search.wav", "turret/tu_alert.wav",
};
const char *const kHksSounds[] = {"weapons/hks1.wav", "weapons/hks2.wav", "weapons/hks3.wav"};
// The loop is started and stopped by this exact sample name on CHAN_STATIC. It is also in
// kTurretSounds, which is how it gets precached.
const char *const kHum = "turret/tu_active2.wav";

// Yaw into 0..360 and pitch into -180..180, as the goal angles keep them.
float WrapYaw(float yaw) {
  if (yaw > 360) return yaw - 360;
  if (yaw < 0) return yaw + 360;
  return yaw;
}
// Also one turn at most: 350 becomes -10, which AimAtSight can then compare with its signed pitch
// limits.
float WrapPitch(float pitch) {
  if (pitch > 180) return pitch - 360;
  if (pitch < -180) return pitch + 360;
  return pitch;
}

}  // namespace

LINK_ENTITY_TO_CLASS(monster_turret, CTurret)
LINK_ENTITY_TO_CLASS(monster_miniturret, CMiniTurret)
LINK_ENTITY_TO_CLASS(monster_sentry, CSentry)

TYPEDESCRIPTION CBaseTurret::m_SaveData[] = {
    DEFINE_FIELD(CBaseTurret, m_flMaxSpin, ftFloat),
    DEFINE_FIELD(CBaseTurret, m_iSpin, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_pEyeGlow, ftHandle),
    DEFINE_FIELD(CBaseTurret, m_eyeBrightness, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_iDeployHeight, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_iRetractHeight, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_iMinPitch, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_iBaseTurnRate, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_fTurnRate, ftFloat),
    DEFINE_FIELD(CBaseTurret, m_iOrientation, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_iOn, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_fBeserk, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_iAutoStart, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_vecLastSight, ftPosition),
    DEFINE_FIELD(CBaseTurret, m_flLastSight, ftTime),
    DEFINE_FIELD(CBaseTurret, m_flMaxWait, ftFloat),
    DEFINE_FIELD(CBaseTurret, m_iSearchSpeed, ftInteger),
    DEFINE_FIELD(CBaseTurret, m_flStartYaw, ftFloat),
    DEFINE_FIELD(CBaseTurret, m_vecCurAngles, ftVector),
    DEFINE_FIELD(CBaseTurret, m_vecGoalAngles, ftVector),
    DEFINE_FIELD(CBaseTurret, m_flPingTime, ftTime),
    DEFINE_FIELD(CBaseTurret, m_flSpinUpTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CBaseTurret, CBaseMonster)

TYPEDESCRIPTION CTurret::m_SaveData[] = {
    DEFINE_FIELD(CTurret, m_iStartSpin, ftInteger),
};

// Only the field CTurret adds is in its own table; the rest is saved through CBaseTurret. Without
// m_iStartSpin a game saved during spin-up would begin the spin-up again when loaded.
IMPLEMENT_SAVERESTORE(CTurret, CBaseTurret)

// --- spawn ----------------------------------------------------------------------------

void CBaseTurret::KeyValue(KeyValueData *kvd) {
  struct IntKey {
    const char *name;
    int CBaseTurret::*field;
  };
  // Integer keys are written through member pointers, so a new one needs only a row here.
  static const IntKey kIntKeys[] = {
      {"orientation", &CBaseTurret::m_iOrientation},
      {"searchspeed", &CBaseTurret::m_iSearchSpeed},
      {"turnrate", &CBaseTurret::m_iBaseTurnRate},
  };
  // These keys are accepted and dropped: marking them handled keeps them from
  // CBaseMonster::KeyValue, and they change nothing.
  static const char *const kIgnored[] = {"style", "height", "value1", "value2", "value3"};
  if (FStrEq(kvd->szKeyName, "maxsleep")) {
    m_flMaxWait = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  for (const IntKey &key : kIntKeys) {
    if (!FStrEq(kvd->szKeyName, key.name)) continue;
    this->*key.field = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  for (const char *name : kIgnored) {
    if (!FStrEq(kvd->szKeyName, name)) continue;
    kvd->fHandled = 1;
    return;
  }
  CBaseMonster::KeyValue(kvd);
}

void CBaseTurret::Precache() { PrecacheSoundList(kTurretSounds); }

// The shared middle part of each gun's Spawn. The model is set before it because ResetSequenceInfo
// reads the model; the hull heights, the size and SpawnCommon follow it.
void CBaseTurret::Spawn() {
  Precache();
  // SpawnCommon replaces this with 0.3 s and installs the think function that goes with it.
  SetNextThink(1);
  pev->movetype = MOVETYPE_FLY;
  pev->sequence = TURRET_ANIM_NONE;
  pev->frame = 0;
  pev->solid = SOLID_SLIDEBOX;
  pev->takedamage = DAMAGE_AIM;
  pev->flags |= FL_MONSTER;
  SetUse(&CBaseTurret::TurretUse);
  // The start-inactive flag wins over auto-activate here, but TurretUse looks at the auto-activate
  // flag alone, so such a turret starts hunting by itself once it has been switched on.
  m_iAutoStart = (pev->spawnflags & SF_MONSTER_TURRET_AUTOACTIVATE) &&
                 !(pev->spawnflags & SF_MONSTER_TURRET_STARTINACTIVE);
  ResetSequenceInfo();
  SetBoneController(0, 0);
  SetBoneController(1, 0);
  m_flFieldOfView = -1;  // all round
  if (m_iOrientation == 1 && CeilingPitchAtSpawn()) {
    pev->idealpitch = 180;
    pev->angles.x = 180;
  }
}

// Must come last in a Spawn: the rest of the setup waits for Initialize, which reads the map's
// keys and the angles.
void CBaseTurret::SpawnCommon() {
  SetThink(&CBaseTurret::Initialize);
  SetNextThink(0.3f);
}

// Makes the hull symmetrical about the origin and keeps its width: a half height of 32 gives a box
// 64 units tall.
void CBaseTurret::SetHullHeight(int halfHeight) {
  const float h = static_cast<float>(halfHeight);
  UTIL_SetSize(pev, Vector(pev->mins.x, pev->mins.y, -h), Vector(pev->maxs.x, pev->maxs.y, h));
}

void CTurret::Precache() {
  CBaseTurret::Precache();
  g_engfuncs.precache_model(CreatureModel("models/turret.mdl"));
  g_engfuncs.precache_model("sprites/flare3.spr");
}

void CTurret::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/turret.mdl"));
  pev->health = CreatureHealth(gSkillData.sk_turret_health);
  m_HackedGunPos = Vector(0, 0, 12.75f);
  // Seconds of fruitless searching before the barrel spins down. The 0 of CMiniTurret switches
  // that timer off in SearchThink.
  m_flMaxSpin = 5;
  pev->view_ofs.z = 12.75f;
  CBaseTurret::Spawn();
  m_iRetractHeight = 16;
  m_iDeployHeight = 32;
  m_iMinPitch = -15;
  UTIL_SetSize(pev, Vector(-32, -32, -16), Vector(32, 32, 16));

  // The glow is a separate entity that starts invisible; EyeOn and EyeOff drive its renderamt.
  // They return early when there is no glow, so Spawn may go on without one.
  CSprite *glow = CSprite::SpriteCreate("sprites/flare3.spr", pev->origin, 0);
  if (glow) {
    glow->pev->rendermode = kRenderGlow;
    glow->pev->rendercolor = Vector(255, 0, 0);
    glow->pev->renderamt = 0;
    glow->pev->renderfx = kEyeGlowFx;
    glow->SetAttachment(edict(), 2);
  }
  m_pEyeGlow = glow;
  m_eyeBrightness = 0;
  SpawnCommon();
}

void CMiniTurret::Precache() {
  CBaseTurret::Precache();
  g_engfuncs.precache_model(CreatureModel("models/miniturret.mdl"));
  PrecacheSoundList(kHksSounds);
}

void CMiniTurret::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/miniturret.mdl"));
  pev->health = CreatureHealth(gSkillData.sk_miniturret_health);
  m_HackedGunPos = Vector(0, 0, 12.75f);
  m_flMaxSpin = 0;
  pev->view_ofs.z = 12.75f;
  CBaseTurret::Spawn();
  m_iRetractHeight = 16;
  m_iDeployHeight = 32;
  m_iMinPitch = -15;
  UTIL_SetSize(pev, Vector(-16, -16, -16), Vector(16, 16, 16));
  SpawnCommon();
}

void CSentry::Precache() {
  CBaseTurret::Precache();
  g_engfuncs.precache_model(CreatureModel("models/sentry.mdl"));
  PrecacheSoundList(kHksSounds);
}

void CSentry::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/sentry.mdl"));
  pev->health = CreatureHealth(gSkillData.sk_sentry_health);
  m_HackedGunPos = Vector(0, 0, 48);
  pev->view_ofs.z = 48;
  // It never gives up a search (Hollowmere's rests after the map's time, or
  // the turret's 15 s), nor spins down while searching.
  if (!SentryRestsFromMap()) m_flMaxWait = 1e6f;
  m_flMaxSpin = 1e6f;
  CBaseTurret::Spawn();
  // Both heights are equal, so Deploy and Retire leave the sentry's hull as it is.
  m_iRetractHeight = 64;
  m_iDeployHeight = 64;
  m_iMinPitch = -60;
  UTIL_SetSize(pev, Vector(-16, -16, -64), Vector(16, 16, 64));
  SetTouch(&CSentry::SentryTouch);
  SpawnCommon();
}

void CBaseTurret::UpdateOnRemove() {
  CBaseMonster::UpdateOnRemove();
  // The glow does not go away with its owner by itself, so it is removed here and the handle
  // cleared.
  if (CBaseEntity *glow = m_pEyeGlow) UTIL_Remove(glow);
  m_pEyeGlow = nullptr;
}

// A turret that is off and waits for a switch belongs to no class; one that hunts by itself counts
// as a machine even while retracted.
int CBaseTurret::Classify() { return CreatureClass((m_iOn || m_iAutoStart) ? CLASS_MACHINE : CLASS_NONE); }

// --- waking and sleeping ----------------------------------------------------------------

void CBaseTurret::Initialize() {
  m_iOn = 0;
  m_fBeserk = 0;
  m_iSpin = 0;
  SetBoneController(0, 0);
  SetBoneController(1, 0);
  // Zero means the key was absent, so a map that writes 0 explicitly gets these defaults too.
  if (m_iBaseTurnRate == 0) m_iBaseTurnRate = 30;
  if (m_flMaxWait == 0) m_flMaxWait = 15;
  // Taken before a ceiling turret's body is turned by 180, because the aim angles use the unturned
  // yaw. With a map yaw of 90 the body ends at 270, and Deploy computes 270 + 180 = 450, which
  // wraps to 90, the same value as here.
  m_flStartYaw = pev->angles.y;
  if (m_iOrientation == 1) {
    if (!CeilingPitchAtSpawn()) {
      pev->idealpitch = 180;
      pev->angles.x = 180;
    }
    // The gun hangs below the origin, so the eye point used for aiming and visibility has to move
    // below it as well.
    pev->view_ofs.z = -pev->view_ofs.z;
    pev->effects |= kEffectInvertedLight;
    pev->angles.y += 180;
    if (pev->angles.y > 360) pev->angles.y -= 360;
  }
  m_vecGoalAngles.x = 0;
  if (m_iAutoStart) {
    m_flLastSight = gpGlobals->time + m_flMaxWait;
    SetThink(&CBaseTurret::AutoSearchThink);
    SetNextThink(kTurretThink);
  } else {
    SetThink(&CBaseEntity::SUB_DoNothing);
  }
}

void CBaseTurret::TurretUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (!ShouldToggle(type, m_iOn)) return;
  SetNextThink(kTurretThink);
  if (m_iOn) {
    m_hEnemy = nullptr;
    // Without this Retire would end in AutoSearchThink, and a turret that was switched off would
    // wake again at the next enemy.
    m_iAutoStart = 0;
    SetThink(&CBaseTurret::Retire);
  } else {
    if (pev->spawnflags & SF_MONSTER_TURRET_AUTOACTIVATE) m_iAutoStart = 1;
    SetThink(&CBaseTurret::Deploy);
  }
}

// Watches while still retracted, at a slower pace than the other thinks. m_iOn stays 0 here, so
// damage is still reduced; Deploy sets it.
void CBaseTurret::AutoSearchThink() {
  StudioFrameAdvance();
  SetNextThink(0.3f);
  if (m_hEnemy && !m_hEnemy->IsAlive()) m_hEnemy = nullptr;
  if (!m_hEnemy) {
    Look(static_cast<int>(kTurretRange));
    m_hEnemy = BestVisibleEnemy();
  }
  if (m_hEnemy) {
    SetThink(&CBaseTurret::Deploy);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "turret/tu_alert.wav", kMachineVolume, ATTN_NORM, 0, PITCH_NORM);
  }
}

// Runs every think until the animation ends. The sequence test singles out the first pass, so the
// sound and the targets are triggered once.
void CBaseTurret::Deploy() {
  SetNextThink(kTurretThink);
  StudioFrameAdvance();
  if (pev->sequence != TURRET_ANIM_DEPLOY) {
    m_iOn = 1;
    SetTurretAnim(TURRET_ANIM_DEPLOY);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "turret/tu_deploy.wav", kMachineVolume, ATTN_NORM, 0, PITCH_NORM);
    SUB_UseTargets(this, USE_ON, 0);
  }
  if (m_fSequenceFinished) {
    SetHullHeight(m_iDeployHeight);
    // The aim starts where the body faces, which keeps the gun from jumping when the bone
    // controllers are first driven.
    m_vecCurAngles.x = 0;
    m_vecCurAngles.y = UTIL_AngleMod(m_iOrientation == 1 ? pev->angles.y + 180 : pev->angles.y);
    SetTurretAnim(TURRET_ANIM_SPIN);
    // The barrel stands still in the spin sequence until SpinUpCall raises the rate.
    pev->framerate = 0;
    SetThink(&CBaseTurret::SearchThink);
  }
  // Pushed forward on each pass, so the search gets its whole m_flMaxWait counted from the end of
  // the deployment.
  m_flLastSight = gpGlobals->time + m_flMaxWait;
}

// Works in stages, one think at a time: turn back to the start yaw, let the barrel run down, play
// the folding animation, then go off. Each early return waits for its stage to finish.
void CBaseTurret::Retire() {
  m_vecGoalAngles.x = 0;
  m_vecGoalAngles.y = m_flStartYaw;
  SetNextThink(kTurretThink);
  StudioFrameAdvance();
  EyeOff();
  if (MoveTurret()) {
    SetTurretAnim(TURRET_ANIM_SPIN);
    return;
  }
  if (m_iSpin) {
    SpinDownCall();
    return;
  }
  // True once only, so the targets get a single USE_OFF.
  if (pev->sequence != TURRET_ANIM_RETIRE) {
    SetTurretAnim(TURRET_ANIM_RETIRE);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "turret/tu_deploy.wav", kMachineVolume, ATTN_NORM, 0, 120);
    SUB_UseTargets(this, USE_OFF, 0);
    return;
  }
  if (!m_fSequenceFinished) return;
  // Cleared only when fully folded, so until then the turret takes full damage and a use with
  // USE_TOGGLE semantics still sees it as on.
  m_iOn = 0;
  m_flLastSight = 0;
  SetTurretAnim(TURRET_ANIM_NONE);
  SetHullHeight(m_iRetractHeight);
  if (m_iAutoStart) {
    SetThink(&CBaseTurret::AutoSearchThink);
    SetNextThink(kTurretThink);
  } else {
    SetThink(&CBaseEntity::SUB_DoNothing);
  }
}

void CBaseTurret::SetTurretAnim(int sequence) {
  // The thinks call this every time; returning here keeps the running animation and its framerate,
  // on which the gradual spin-up and spin-down depend.
  if (pev->sequence == sequence) return;
  // Firing and spinning are one loop: switching between them keeps the frame.
  const auto gunLoop = [](int s) { return s == TURRET_ANIM_FIRE || s == TURRET_ANIM_SPIN; };
  if (!gunLoop(sequence) || !gunLoop(pev->sequence)) pev->frame = 0;
  pev->sequence = sequence;
  ResetSequenceInfo();
  // Retiring is played backwards from the last frame. The rate is set after ResetSequenceInfo,
  // which sets a rate of its own.
  if (sequence == TURRET_ANIM_RETIRE) {
    pev->frame = 255;
    pev->framerate = -1;
  } else if (sequence == TURRET_ANIM_DIE) {
    pev->framerate = 1;
  }
}

// --- searching and fighting ------------------------------------------------------------

void CBaseTurret::Ping() {
  if (m_flPingTime == 0) {
    m_flPingTime = gpGlobals->time + 1;
  } else if (m_flPingTime <= gpGlobals->time) {
    m_flPingTime = gpGlobals->time + 1;
    EMIT_SOUND_DYN(edict(), CHAN_ITEM, "turret/tu_ping.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    EyeOn();
  } else if (m_eyeBrightness > 0) {
    EyeOff();
  }
}

void CBaseTurret::EyeOn() {
  CBaseEntity *glow = m_pEyeGlow;
  if (!glow) return;
  m_eyeBrightness = 255;
  glow->pev->renderamt = 255;
}

void CBaseTurret::EyeOff() {
  CBaseEntity *glow = m_pEyeGlow;
  if (!glow || m_eyeBrightness <= 0) return;
  // One step of the fade: from 255 it takes nine calls to reach 0, about 0.9 s at the usual think
  // rate, so the eye is dark just before the next ping.
  m_eyeBrightness = m_eyeBrightness > 30 ? m_eyeBrightness - 30 : 0;
  glow->pev->renderamt = static_cast<float>(m_eyeBrightness);
}

void CBaseTurret::SearchThink() {
  SetTurretAnim(TURRET_ANIM_SPIN);
  StudioFrameAdvance();
  SetNextThink(kTurretThink);
  // Armed once per search. Leaving the search sets it back to 0, which stands for "not armed".
  if (m_flSpinUpTime == 0 && m_flMaxSpin != 0) m_flSpinUpTime = gpGlobals->time + m_flMaxSpin;
  Ping();

  if (m_hEnemy && !m_hEnemy->IsAlive()) m_hEnemy = nullptr;
  if (!m_hEnemy) {
    Look(static_cast<int>(kTurretRange));
    m_hEnemy = BestVisibleEnemy();
  }
  if (m_hEnemy) {
    // m_flLastSight has two meanings: here it is the moment to give up, while in ActiveThink it is
    // a half-second grace timer, with 0 for not running. It must be cleared at the handover.
    m_flLastSight = 0;
    m_flSpinUpTime = 0;
    SetThink(&CBaseTurret::ActiveThink);
    return;
  }
  // A deadline of 0 would count as passed at once, which is why Deploy and LoseEnemy set it before
  // handing over to the search.
  if (gpGlobals->time > m_flLastSight) {
    m_flLastSight = 0;
    m_flSpinUpTime = 0;
    SetThink(&CBaseTurret::Retire);
  } else if (m_flSpinUpTime != 0 && gpGlobals->time > m_flSpinUpTime) {
    SpinDownCall();
  }
  // The goal is moved ahead on every think, so MoveTurret keeps following it and the gun sweeps
  // round in one direction. At a rate of 30 that is 3 degrees a think.
  m_vecGoalAngles.y += 0.1f * m_fTurnRate;
  if (m_vecGoalAngles.y >= 360) m_vecGoalAngles.y -= 360;
  MoveTurret();
}

void CBaseTurret::LoseEnemy() {
  m_hEnemy = nullptr;
  m_flLastSight = gpGlobals->time + m_flMaxWait;
  SetThink(&CBaseTurret::SearchThink);
}

// Limits the pitch to what the mounting allows; a ceiling turret's range is the mirror image. With
// a minimum of -15, a floor turret gets -15 to 90, so 330 wraps to -30 and is held at -15; a
// ceiling turret gets -90 to 15, so 40 is held at 15.
void CBaseTurret::AimAtSight(const Vector &angles) {
  const float yaw = WrapYaw(angles.y);
  float pitch = WrapPitch(angles.x);
  const float lowest = static_cast<float>(m_iMinPitch);
  if (m_iOrientation == 0) {
    if (pitch > 90) pitch = 90;
    if (pitch < lowest) pitch = lowest;
  } else {
    if (pitch < -90) pitch = -90;
    if (pitch > -lowest) pitch = -lowest;
  }
  m_vecGoalAngles.x = pitch;
  m_vecGoalAngles.y = yaw;
}

void CBaseTurret::ActiveThink() {
  SetNextThink(kTurretThink);
  StudioFrameAdvance();
  CBaseEntity *enemy = m_hEnemy;
  if (!m_iOn || !enemy) {
    LoseEnemy();
    return;
  }
  if (!enemy->IsAlive()) {
    // A dead enemy is kept for half a second more, so the gun does not break off at the instant of
    // the kill.
    if (m_flLastSight == 0) {
      m_flLastSight = gpGlobals->time + 0.5f;
    } else if (gpGlobals->time > m_flLastSight) {
      LoseEnemy();
      return;
    }
  }

  const Vector eyes = pev->origin + pev->view_ofs;
  Vector enemyPoint = enemy->BodyTarget(eyes);
  bool visible = FBoxVisible(pev, enemy->pev, enemyPoint) != 0;
  const Vector toEnemy = enemyPoint - eyes;
  const Vector angles = UTIL_VecToAngles(toEnemy);
  // Hidden and out of range are treated alike: the same half-second timer runs before the enemy is
  // dropped.
  if (!visible || toEnemy.Length() > kTurretRange) {
    if (m_flLastSight == 0) {
      m_flLastSight = gpGlobals->time + 0.5f;
    } else if (gpGlobals->time > m_flLastSight) {
      LoseEnemy();
      return;
    }
    // Keeps AimAtSight from following an enemy it cannot see; the gun holds its last goal and may
    // go on firing until the timer ends.
    visible = false;
  } else {
    m_vecLastSight = enemyPoint;
  }

  // Uses the current angles, not the goal, so bullets leave along the barrel. The result is copied
  // at once because gpGlobals->forward is shared and later calls may overwrite it.
  UTIL_MakeAimVectors(m_vecCurAngles);
  const Vector aim = gpGlobals->forward;
  // An enemy exactly at the eye point gives no direction, so straight up takes its place.
  const Vector sight = toEnemy.Length() > 0 ? toEnemy.Normalize() : Vector(0, 0, 1);
  // Fires only with the barrel up to speed and the enemy inside the cone: 25 degrees off gives
  // 0.906 and fires, 40 degrees gives 0.766 and does not. Berserk ignores the cone.
  if (m_iSpin && (DotProduct(sight, aim) > kFiringCone || m_fBeserk)) {
    Vector muzzle, muzzleAngles;
    GetAttachment(0, muzzle, muzzleAngles);
    SetTurretAnim(TURRET_ANIM_FIRE);
    Shoot(muzzle, aim);
  } else {
    SetTurretAnim(TURRET_ANIM_SPIN);
  }

  if (m_fBeserk) {
    // On about one think in ten the berserk gun picks a random goal and costs itself one point of
    // health, so it finally destroys itself. The return leaves the think chosen by TakeDamage in
    // place.
    if (RANDOM_LONG(0, 9) == 0) {
      m_vecGoalAngles.y = RANDOM_FLOAT(0, 360);
      // A floor turret draws 0 to 90; with orientation 1 the range shifts to -90 to 0.
      m_vecGoalAngles.x = RANDOM_FLOAT(0, 90) - 90.0f * static_cast<float>(m_iOrientation);
      TakeDamage(pev, pev, 1, DMG_GENERIC);
      return;
    }
  } else if (visible) {
    AimAtSight(angles);
  }
  SpinUpCall();
  MoveTurret();
}

// Moves both axes one think's step toward the goal and drives the bone controllers. It returns 0
// only when both were already at the goal on entry, which Retire and TurretDeath wait for.
int CBaseTurret::MoveTurret() {
  bool moved = false;
  const float step = 0.1f * m_fTurnRate;
  const float baseRate = static_cast<float>(m_iBaseTurnRate);
  if (m_vecCurAngles.x != m_vecGoalAngles.x) {
    if (m_vecGoalAngles.x > m_vecCurAngles.x) {
      // Stopping exactly on the goal matters, since the test above compares floats for equality.
      m_vecCurAngles.x = std::min(m_vecCurAngles.x + step, m_vecGoalAngles.x);
    } else {
      m_vecCurAngles.x = std::max(m_vecCurAngles.x - step, m_vecGoalAngles.x);
    }
    SetBoneController(1, m_iOrientation == 0 ? -m_vecCurAngles.x : m_vecCurAngles.x);
    moved = true;
  }
  if (m_vecCurAngles.y != m_vecGoalAngles.y) {
    float direction = m_vecGoalAngles.y > m_vecCurAngles.y ? 1.0f : -1.0f;
    float distance = std::fabs(m_vecGoalAngles.y - m_vecCurAngles.y);
    // Takes the shorter way round: from 350 to 10 the plain difference is 340 downward, which
    // becomes 20 upward.
    if (distance > 180) {
      distance = 360 - distance;
      direction = -direction;
    }
    // Speeds up while far off and slows down near the goal. With a base of 30 the rate climbs in
    // steps of 30 to 300, and within 30 degrees it falls again until it alternates between 30 and
    // 60.
    if (distance > 30) {
      if (m_fTurnRate < baseRate * 10) m_fTurnRate += baseRate;
    } else if (m_fTurnRate > 45) {
      m_fTurnRate -= baseRate;
    } else {
      m_fTurnRate += baseRate;
    }
    m_vecCurAngles.y += 0.1f * m_fTurnRate * direction;
    if (m_vecCurAngles.y < 0) {
      m_vecCurAngles.y += 360;
    } else if (m_vecCurAngles.y >= 360) {
      m_vecCurAngles.y -= 360;
    }
    // Snaps to the goal when the distance before this step was small, below 1.5 degrees for a base
    // of 30. Without it the yaw could keep overshooting and never count as arrived.
    if (distance < 0.05f * baseRate) m_vecCurAngles.y = m_vecGoalAngles.y;
    // The controller wants the yaw relative to the body, and a ceiling body was turned by 180:
    // with the body at 270 and the aim at 90 the result is 0.
    SetBoneController(0, m_iOrientation == 0 ? m_vecCurAngles.y - pev->angles.y
                                              : pev->angles.y - 180 - m_vecCurAngles.y);
    moved = true;
  }
  if (!moved) m_fTurnRate = baseRate;
  return moved;
}

// --- the guns ---------------------------------------------------------------------------

void CTurret::SpinUpCall() {
  StudioFrameAdvance();
  SetNextThink(kTurretThink);
  if (!m_iSpin) {
    SetTurretAnim(TURRET_ANIM_SPIN);
    if (!m_iStartSpin) {
      SetNextThink(1);
      EMIT_SOUND_DYN(edict(), CHAN_BODY, "turret/tu_spinup.wav", kMachineVolume, ATTN_NORM, 0, PITCH_NORM);
      m_iStartSpin = 1;
      pev->framerate = 0.1f;
    } else if (pev->framerate >= 1.0f) {
      SetNextThink(kTurretThink);
      EMIT_SOUND_DYN(edict(), CHAN_STATIC, kHum, kMachineVolume, ATTN_NORM, 0, PITCH_NORM);
      m_iStartSpin = 0;
      m_iSpin = 1;
    } else {
      pev->framerate += 0.075f;
    }
  }
  if (m_iSpin) SetThink(&CBaseTurret::ActiveThink);
}

void CTurret::SpinDownCall() {
  if (!m_iSpin) return;
  SetTurretAnim(TURRET_ANIM_SPIN);
  if (pev->framerate == 1.0f) {
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, kHum, 0, 0, SND_STOP, PITCH_NORM);
    EMIT_SOUND_DYN(edict(), CHAN_ITEM, "turret/tu_spindown.wav", kMachineVolume, ATTN_NORM, 0, PITCH_NORM);
  }
  // From full speed this takes about 50 calls, some five seconds. m_iSpin stays set until the
  // barrel stops, so Retire keeps calling.
  pev->framerate -= 0.02f;
  if (pev->framerate <= 0) {
    pev->framerate = 0;
    m_iSpin = 0;
  }
}

void CTurret::Shoot(const Vector &source, const Vector &direction) {
  FireBullets(1, source, direction, Vector(0, 0, 0), kTurretRange, BULLET_MONSTER_12MM, 1);
  // An attenuation of 0.6 is weaker than ATTN_NORM, so this gun is heard farther away than the
  // smaller ones.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "turret/tu_fire1.wav", 1, 0.6f, 0, PITCH_NORM);
  pev->effects |= EF_MUZZLEFLASH;
}

void CBaseTurret::FireRandomHks(const Vector &source, const Vector &direction, int bulletType) {
  FireBullets(1, source, direction, Vector(0, 0, 0), kTurretRange, bulletType, 1);
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RandomSound(kHksSounds), 1, ATTN_NORM, 0, PITCH_NORM);
  pev->effects |= EF_MUZZLEFLASH;
}

void CMiniTurret::Shoot(const Vector &source, const Vector &direction) {
  FireRandomHks(source, direction, BULLET_MONSTER_9MM);
}

void CSentry::Shoot(const Vector &source, const Vector &direction) {
  FireRandomHks(source, direction, BULLET_MONSTER_MP5);
}

// --- damage and death -------------------------------------------------------------------

void CBaseTurret::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                              int damage_bits) {
  if (tr->hit_group == kArmourHitGroup) {
    // One ricochet an instant, unless the draw allows another.
    if (pev->dmgtime != gpGlobals->time || RANDOM_LONG(0, 10) == 0) {
      UTIL_Ricochet(tr->end_position, RANDOM_FLOAT(1, 2));
      pev->dmgtime = gpGlobals->time;
    }
    // Armour replaces the damage whatever the weapon, so a shot there does next to nothing.
    damage = 0.1f;
  }
  if (pev->takedamage) AddMultiDamage(attacker, this, damage, damage_bits);
}

// Common start of both deaths. Damage and use are shut off first: a use during the death would
// install Retire and abandon it. The return value 0 is passed on by the TakeDamage callers.
int CBaseTurret::StartDying(BASEPTR deathThink) {
  pev->health = 0;
  pev->takedamage = DAMAGE_NO;
  // Until now this held the time of the last ricochet; from here on it is the time of death that
  // the death thinks count from.
  pev->dmgtime = gpGlobals->time;
  pev->flags &= ~FL_MONSTER;
  SetUse(nullptr);
  m_pfnThink = deathThink;
  SetNextThink(kTurretThink);
  SUB_UseTargets(this, USE_ON, 0);
  return 0;
}

int CBaseTurret::TakeDamage(entvars_t *, entvars_t *, float damage, int) {
  if (!pev->takedamage) return 0;
  // Folded away, a turret takes a tenth: a hit of 50 costs 5.
  if (!m_iOn) damage /= 10;
  pev->health -= damage;
  if (pev->health <= 0) return StartDying(static_cast<BASEPTR>(&CBaseTurret::TurretDeath));
  // Only a turret that is on goes berserk. Going back through SearchThink also pulls one that is
  // retiring into the fight again.
  if (pev->health <= 10 && m_iOn) {
    m_fBeserk = 1;
    SetThink(&CBaseTurret::SearchThink);
  }
  return 1;
}

void CBaseTurret::PlayDeathSounds() {
  const float draw = RANDOM_FLOAT(0, 1);
  const char *sample = draw <= 0.33f ? "turret/tu_die.wav" : draw <= 0.66f ? "turret/tu_die2.wav" : "turret/tu_die3.wav";
  EMIT_SOUND_DYN(edict(), CHAN_BODY, sample, 1, ATTN_NORM, 0, PITCH_NORM);
  // The hum is a loop and would play on after the death.
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, kHum, 0, 0, SND_STOP, PITCH_NORM);
}

// The deadflag test makes the first pass set up the death; the later ones smoke, spark and lower
// the gun until it has come to rest.
void CBaseTurret::TurretDeath() {
  StudioFrameAdvance();
  SetNextThink(kTurretThink);
  if (pev->deadflag != DEAD_DEAD) {
    pev->deadflag = DEAD_DEAD;
    PlayDeathSounds();
    m_vecGoalAngles.x = m_iOrientation == 0 ? -15.0f : -90.0f;
    SetTurretAnim(TURRET_ANIM_DIE);
    EyeOn();
  }
  EyeOff();

  const float orientation = static_cast<float>(m_iOrientation);
  // The random window makes the smoke thin out: certain at first, about an even chance one second
  // after death, none after two.
  if (pev->dmgtime + RANDOM_FLOAT(0, 2) > gpGlobals->time) {
    const Vector puff{RANDOM_FLOAT(pev->absmin.x, pev->absmax.x), RANDOM_FLOAT(pev->absmin.y, pev->absmax.y),
                      pev->origin.z - orientation * 64};
    UTIL_TempSmoke(MSG_BROADCAST, puff, g_sModelIndexSmoke, 25, 10 - m_iOrientation * 5);
  }
  if (pev->dmgtime + RANDOM_FLOAT(0, 5) > gpGlobals->time) {
    // Sparks come from the side of the origin where the gun is: above it on the floor, below it on
    // a ceiling.
    const float low = m_iOrientation == 0 ? pev->origin.z : pev->absmin.z;
    const float high = m_iOrientation == 0 ? pev->absmax.z : pev->origin.z;
    UTIL_Sparks(Vector{RANDOM_FLOAT(pev->absmin.x, pev->absmax.x), RANDOM_FLOAT(pev->absmin.y, pev->absmax.y),
                       RANDOM_FLOAT(low, high)});
  }
  const bool gunMoving = MoveTurret() != 0;
  // Five seconds is also the longest spark window, so the effects are over before thinking stops.
  if (m_fSequenceFinished && !gunMoving && pev->dmgtime + 5 < gpGlobals->time) {
    pev->framerate = 0;
    SetThink(nullptr);
  }
}

// --- the sentry -------------------------------------------------------------------------

// Whatever walks into it wakes it; damage 0 hurts nothing.
void CSentry::SentryTouch(CBaseEntity *other) {
  if (other && (other->IsPlayer() || (other->pev->flags & FL_MONSTER))) TakeDamage(other->pev, other->pev, 0, 0);
}

// Unlike the other turrets, a sentry takes full damage while folded and does not go berserk. Any
// call wakes it, even one with damage 0.
int CSentry::TakeDamage(entvars_t *, entvars_t *, float damage, int) {
  if (!pev->takedamage) return 0;
  if (!m_iOn) {
    // Once awake it cannot be switched off again.
    SetThink(&CBaseTurret::Deploy);
    SetUse(nullptr);
    SetNextThink(kTurretThink);
  }
  pev->health -= damage;
  // Comes after the waking code, so a first hit that kills replaces Deploy with the death think.
  if (pev->health <= 0) return StartDying(static_cast<BASEPTR>(&CSentry::SentryDeath));
  return 1;
}

void CSentry::SentryDeath() {
  StudioFrameAdvance();
  SetNextThink(kTurretThink);
  if (pev->deadflag != DEAD_DEAD) {
    pev->deadflag = DEAD_DEAD;
    PlayDeathSounds();
    // The gun is centred at once because this death, unlike TurretDeath, does not call MoveTurret.
    SetBoneController(0, 0);
    SetBoneController(1, 0);
    SetTurretAnim(TURRET_ANIM_DIE);
    // The wreck no longer blocks movement.
    pev->solid = SOLID_NOT;
    // Falls in one of three directions, turned by 0, 120 or 240 degrees.
    pev->angles.y = UTIL_AngleMod(pev->angles.y + static_cast<float>(RANDOM_LONG(0, 2) * 120));
    EyeOn();
  }
  EyeOff();

  Vector gun, gunAngles;
  GetAttachment(1, gun, gunAngles);
  if (pev->dmgtime + RANDOM_FLOAT(0, 2) > gpGlobals->time) {
    const Vector puff{gun.x + RANDOM_FLOAT(-16, 16), gun.y + RANDOM_FLOAT(-16, 16), gun.z - 32};
    UTIL_TempSmoke(MSG_BROADCAST, puff, g_sModelIndexSmoke, 15, 8);
  }
  // The window can reach 8 s, but the sparks end earlier if the check below stops the thinking.
  if (pev->dmgtime + RANDOM_FLOAT(0, 8) > gpGlobals->time) UTIL_Sparks(gun);
  if (m_fSequenceFinished && pev->dmgtime + 5 < gpGlobals->time) {
    pev->framerate = 0;
    SetThink(nullptr);
  }
}
