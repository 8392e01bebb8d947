// The tentacle hears and does not see. It rises to the height of what it
// hears, turns toward it within its arc and strikes or taps at it; what its
// swing meets is crushed. Damage only drives it back into its pit, from which
// it comes up healed. Its own think walks the model's transition graph toward
// the animation it chose; the schedule AI runs only while a script holds it.
#include "tentacle.h"

#include <cmath>
#include <cstdlib>

#include "monsters.h"
#include "soundent.h"
#include "util.h"

namespace {

// Activities the tentacle's model gives its sequences, plus the level.
enum {
  ACT_T_IDLE = 1010,
  ACT_T_TAP = 1020,
  ACT_T_STRIKE = 1030,
  ACT_T_REARIDLE = 1040,
};

enum {
  TENTACLE_AE_HIT = 1,
  TENTACLE_AE_TAP = 2,
  TENTACLE_AE_KILLSWING_START = 3,
  TENTACLE_AE_KILLSWING_END = 4,
  TENTACLE_AE_FLAP = 5,
  TENTACLE_AE_TAP_SILENT = 6,
  TENTACLE_AE_ROAR = 7,
  TENTACLE_AE_SEARCH = 8,
  TENTACLE_AE_SWING = 9,
};

constexpr int kLevels = 4;
constexpr int kNoLevel = -1;
constexpr int kSwayLast = 47;
constexpr int kDeathLast = 50;
constexpr float kHealth = 75;
constexpr float kTapReach = 512;
constexpr float kUntappedRadius = 336;
constexpr int kHitDamage = 20;

// First sequence of each level, its tap and its two rear sequences.
struct LevelSequences {
  int first, last, tap, rear1, rear2;
};
const LevelSequences kLevelSequences[kLevels] = {
    {1, 12, 8, 10, 11},
    {13, 22, 18, 20, 21},
    {23, 32, 28, 30, 31},
    {33, 41, 38, 40, 41},
};

const float kLevelHeights[kLevels] = {0, 256, 448, 640};

const char *const kTentacleMetalHits[] = {"tentacle/te_strike1.wav", "tentacle/te_strike2.wav"};
const char *const kTentacleDirtHits[] = {"player/pl_dirt1.wav", "player/pl_dirt2.wav", "player/pl_dirt3.wav",
                                 "player/pl_dirt4.wav"};
const char *const kTentacleWaterHits[] = {"player/pl_slosh1.wav", "player/pl_slosh2.wav", "player/pl_slosh3.wav",
                                  "player/pl_slosh4.wav"};
const char *const kSings[] = {"tentacle/te_sing1.wav", "tentacle/te_sing2.wav"};
const char *const kRoars[] = {"tentacle/te_roar1.wav", "tentacle/te_roar2.wav"};
const char *const kSearches[] = {"tentacle/te_search1.wav", "tentacle/te_search2.wav"};
const char *const kMoves[] = {"tentacle/te_move1.wav", "tentacle/te_move2.wav"};
const char *const kOtherSounds[] = {
    "ambience/flies.wav",     "ambience/squirm2.wav",   "tentacle/te_alert1.wav",  "tentacle/te_alert2.wav",
    "tentacle/te_flies1.wav", "tentacle/te_squirm2.wav", "tentacle/te_swing1.wav", "tentacle/te_swing2.wav",
};

bool IsRearSequence(int sequence) {
  for (const LevelSequences &level : kLevelSequences)
    if (sequence == level.rear1 || sequence == level.rear2) return true;
  return false;
}

bool IsTapSequence(int sequence) {
  for (const LevelSequences &level : kLevelSequences)
    if (sequence == level.tap) return true;
  return false;
}

// A sample of the surface a tap or hit lands on; none for a surface the
// tentacle does not know (the map's "sound" key may hold anything).
const char *TapSurfaceSound(int surface) {
  switch (surface) {
    case 0: return RandomSound(kTentacleMetalHits);
    case 1: return RandomSound(kTentacleDirtHits);
    case 2: return RandomSound(kTentacleWaterHits);
    default: return nullptr;
  }
}

}  // namespace

LINK_ENTITY_TO_CLASS(monster_tentacle, CTentacle)
LINK_ENTITY_TO_CLASS(monster_tentaclemaw, CTentacleMaw)

int CTentacle::g_fFlySound;
int CTentacle::g_fSquirmSound;

TYPEDESCRIPTION CTentacle::m_SaveData[] = {
    DEFINE_FIELD(CTentacle, m_flInitialYaw, ftFloat),
    DEFINE_FIELD(CTentacle, m_iGoalAnim, ftInteger),
    DEFINE_FIELD(CTentacle, m_iLevel, ftInteger),
    DEFINE_FIELD(CTentacle, m_iDir, ftInteger),
    DEFINE_FIELD(CTentacle, m_flFramerateAdj, ftFloat),
    DEFINE_FIELD(CTentacle, m_flSoundYaw, ftFloat),
    DEFINE_FIELD(CTentacle, m_iSoundLevel, ftInteger),
    DEFINE_FIELD(CTentacle, m_flSoundTime, ftTime),
    DEFINE_FIELD(CTentacle, m_flSoundRadius, ftFloat),
    DEFINE_FIELD(CTentacle, m_iHitDmg, ftInteger),
    DEFINE_FIELD(CTentacle, m_flHitTime, ftTime),
    DEFINE_FIELD(CTentacle, m_flTapRadius, ftFloat),
    DEFINE_FIELD(CTentacle, m_flNextSong, ftTime),
    DEFINE_FIELD(CTentacle, m_iTapSound, ftInteger),
    DEFINE_FIELD(CTentacle, m_flMaxYaw, ftFloat),
    DEFINE_FIELD(CTentacle, m_vecPrevSound, ftPosition),
    DEFINE_FIELD(CTentacle, m_flPrevSoundTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CTentacle, CBaseMonster)

int CTentacle::MyLevel() const {
  for (int level = 0; level < kLevels; ++level) {
    const LevelSequences &s = kLevelSequences[level];
    if (pev->sequence >= s.first && pev->sequence <= s.last) return level;
  }
  return kNoLevel;
}

float CTentacle::MyHeight(int level) { return level >= 0 && level < kLevels ? kLevelHeights[level] : 0; }

int CTentacle::Level(float dz) {
  if (dz < 216) return 0;
  if (dz < 408) return 1;
  if (dz < 600) return 2;
  return 3;
}

// --- spawn ------------------------------------------------------------------------------

void CTentacle::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "sweeparc")) {
    m_flMaxYaw = UTIL_TextToFloat(kvd->szValue) / 2.0f;
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "sound")) {
    m_iTapSound = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseMonster::KeyValue(kvd);
  }
}

void CTentacle::Precache() {
  g_engfuncs.precache_model("models/tentacle2.mdl");
  PrecacheSoundList(kOtherSounds);
  PrecacheSoundList(kRoars);
  PrecacheSoundList(kSearches);
  PrecacheSoundList(kSings);
  PrecacheSoundList(kMoves);
  PrecacheSoundList(kTentacleMetalHits);
  PrecacheSoundList(kTentacleDirtHits);
  PrecacheSoundList(kTentacleWaterHits);
}

void CTentacle::Spawn() {
  Precache();
  pev->solid = SOLID_BBOX;
  pev->movetype = MOVETYPE_FLY;
  pev->effects = 0;
  pev->health = kHealth;
  pev->sequence = kPitIdle;
  g_engfuncs.set_model(edict(), "models/tentacle2.mdl");
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  pev->takedamage = DAMAGE_AIM;
  pev->flags |= FL_MONSTER;
  m_bloodColor = LargeAlienBlood(this);
  SetThink(&CTentacle::Start);
  SetTouch(&CTentacle::HitTouch);
  SetUse(&CTentacle::CommandUse);
  SetNextThink(0.2f);
  ResetSequenceInfo();
  m_iDir = 1;
  pev->yaw_speed = 18;
  m_flInitialYaw = pev->angles.y;
  pev->ideal_yaw = m_flInitialYaw;
  g_fFlySound = 0;
  g_fSquirmSound = 0;
  m_iHitDmg = kHitDamage;
  if (m_flMaxYaw <= 0) m_flMaxYaw = 65;
  m_MonsterState = MS_IDLE;
  UTIL_SetOrigin(pev, pev->origin);
}

// Its swing reaches far beyond its pit.
void CTentacle::SetObjectCollisionBox() {
  pev->absmin = pev->origin + Vector(-400, -400, 0);
  pev->absmax = pev->origin + Vector(400, 400, 850);
}

void CTentacle::Start() {
  SetThink(&CTentacle::Cycle);
  if (!g_fFlySound) {
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "ambience/flies.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    g_fFlySound = 1;
  } else if (!g_fSquirmSound) {
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "ambience/squirm2.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    g_fSquirmSound = 1;
  }
  SetNextThink(0.1f);
}

// --- hearing and choosing ---------------------------------------------------------------

// A sound heard again within half a second is led by its apparent velocity
// over one second.
void CTentacle::HearSound(const Vector &origin) {
  const float since = gpGlobals->time - m_flPrevSoundTime;
  Vector aim = origin - pev->origin;
  if (since > 0 && since < 0.5f) aim = aim + (origin - m_vecPrevSound) / since;
  m_flPrevSoundTime = gpGlobals->time;
  m_vecPrevSound = origin;
  m_flSoundYaw = UTIL_VecToYaw(aim) - m_flInitialYaw;
  if (m_flSoundYaw < -180) m_flSoundYaw += 360;
  if (m_flSoundYaw > 180) m_flSoundYaw -= 360;
  m_iSoundLevel = Level(aim.z);
  m_flSoundTime = gpGlobals->time + RANDOM_FLOAT(5, 10);
}

// While rearing it keeps away from straight ahead; otherwise it stays inside
// its arc.
float CTentacle::YawWithinArc() const {
  const float d = m_flSoundYaw;
  if (IsRearSequence(pev->sequence)) {
    if (d < 0 && d > -m_flMaxYaw) return -m_flMaxYaw;
    if (d > 0 && d < m_flMaxYaw) return m_flMaxYaw;
    return d;
  }
  return std::fmax(-m_flMaxYaw, std::fmin(d, m_flMaxYaw));
}

void CTentacle::Cycle() {
  SetNextThink(0.1f);
  if (m_MonsterState == MS_SCRIPT || m_IdealMonsterState == MS_SCRIPT) {
    pev->angles.y = m_flInitialYaw;
    pev->ideal_yaw = m_flInitialYaw;
    ClearConditions(IgnoreConditions());
    MonsterThink();
    m_iGoalAnim = kPitIdle;
    return;
  }
  DispatchAnimEvents();
  StudioFrameAdvance();
  ChangeYaw(static_cast<int>(pev->yaw_speed));
  Listen();
  if (HasConditions(COND_HEAR_SOUND)) {
    if (const CSound *sound = PBestSound()) HearSound(sound->m_vecPosition);
  }
  pev->ideal_yaw = m_flInitialYaw + YawWithinArc();
  if (m_fSequenceFinished) {
    ChooseGoal();
    StepTowardGoal();
  }

  const float since = gpGlobals->time - m_flPrevSoundTime;
  const float dir = static_cast<float>(m_iDir);
  if (since < 2) {
    pev->framerate = dir * 1.5f + m_flFramerateAdj;
  } else if (since < 5) {
    pev->framerate = dir + dir * (5 - since) / 2 + m_flFramerateAdj;
  }
}

void CTentacle::ChooseGoal() {
  if (pev->health <= 1) {
    m_iGoalAnim = kPitIdle;
    if (pev->sequence == kPitIdle) pev->health = kHealth;
  } else if (m_flSoundTime > gpGlobals->time) {
    const float away = std::fabs(m_flSoundYaw);
    const int act = away <= m_flMaxYaw + 30 ? ACT_T_STRIKE : away <= 2 * m_flMaxYaw ? ACT_T_TAP : ACT_T_REARIDLE;
    m_iGoalAnim = LookupActivity(act + m_iSoundLevel);
  } else if (pev->sequence == kPitIdle) {
    m_iGoalAnim = kPitIdle;  // it stays down until it hears something
  } else if (pev->sequence == m_iGoalAnim) {
    ChooseIdleGoal();
  }
}

// At rest above its pit it sings now and then, taps and changes its level.
void CTentacle::ChooseIdleGoal() {
  const int level = MyLevel();
  if (level == kNoLevel) {
    m_iGoalAnim = LookupActivity(ACT_T_IDLE);
  } else {
    if (gpGlobals->time > m_flNextSong) {
      EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(kSings), 1, ATTN_NORM, 0, PITCH_NORM);
      m_flNextSong = gpGlobals->time + RANDOM_FLOAT(10, 20);
    }
    const int r1 = RANDOM_LONG(0, 15);
    const int r2 = RANDOM_LONG(0, 3);
    if (r1 == 0) {
      m_iGoalAnim = LookupActivity(ACT_T_IDLE + r2);
    } else if (r2 == 0) {
      m_iGoalAnim = LookupActivity(ACT_T_TAP + level);
    } else {
      m_iGoalAnim = LookupActivity(ACT_T_IDLE + level);
    }
  }
  const float drift = RANDOM_FLOAT(2, 8);
  m_flSoundYaw += m_flSoundYaw < 0 ? drift : -drift;
}

void CTentacle::StepTowardGoal() {
  // A goal the model lacks (a level from a save outside the four, or an
  // activity the model has no sequence for) would hold it frozen: it goes
  // back to its pit instead.
  Vector mins, maxs;
  if (!ExtractBbox(m_iGoalAnim, &mins.x, &maxs.x)) m_iGoalAnim = kPitIdle;
  pev->sequence = FindTransition(pev->sequence, m_iGoalAnim, &m_iDir);
  if (m_iDir > 0) {
    pev->frame = 0;
  } else {
    m_iDir = -1;
    pev->frame = 255;
  }
  ResetSequenceInfo();
  m_flFramerateAdj = RANDOM_FLOAT(-0.2f, 0.2f);
  pev->framerate = static_cast<float>(m_iDir) + m_flFramerateAdj;
  if (IsTapSequence(pev->sequence)) {
    MeasureTap();
  } else {
    m_flTapRadius = kUntappedRadius;
  }
  pev->view_ofs.z = MyHeight(MyLevel());
}

// A tap lands where the ground in front is, between two traces a little
// below and above the level.
void CTentacle::MeasureTap() {
  UTIL_MakeVectors(pev->angles);
  const float height = MyHeight(MyLevel());
  TraceResult low, high;
  const Vector lowStart = pev->origin + Vector(0, 0, height - 4);
  const Vector highStart = pev->origin + Vector(0, 0, height + 8);
  UTIL_TraceLine(lowStart, lowStart + gpGlobals->forward * kTapReach, ignore_monsters, edict(), &low);
  UTIL_TraceLine(highStart, highStart + gpGlobals->forward * kTapReach, ignore_monsters, edict(), &high);
  m_flTapRadius = SetBlending(0, RANDOM_FLOAT(low.fraction * kTapReach, high.fraction * kTapReach));
}

// --- striking ---------------------------------------------------------------------------

void CTentacle::HitTouch(CBaseEntity *other) {
  if (other->pev->modelindex == pev->modelindex) return;  // another tentacle
  if (m_flHitTime > gpGlobals->time) return;
  // Only where the engine's trace met the tentacle's own model.
  const TraceResult tr = UTIL_GetGlobalTrace();
  if (!tr.hit || tr.hit->v.modelindex != pev->modelindex) return;
  int damage;
  if (tr.hit_group >= 3) {
    damage = m_iHitDmg;
  } else if (tr.hit_group != 0) {
    damage = kHitDamage;
  } else {
    return;
  }
  other->TakeDamage(pev, pev, static_cast<float>(damage), DMG_CRUSH);
  m_flHitTime = gpGlobals->time + 0.5f;
}

void CTentacle::PlayHitSound(const Vector &position, float volume) {
  if (const char *sample = TapSurfaceSound(m_iTapSound))
    UTIL_EmitAmbientSound(edict(), position, sample, volume, ATTN_NORM, 0, PITCH_NORM);
}

void CTentacle::PlayLevelSound(const char *const (&samples)[2]) {
  const Vector position = pev->origin + Vector(0, 0, MyHeight(MyLevel()));
  UTIL_EmitAmbientSound(edict(), position, RandomSound(samples), 1, ATTN_NORM, 0, PITCH_NORM);
}

void CTentacle::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case TENTACLE_AE_HIT: {
      Vector tip, angles;
      GetAttachment(0, tip, angles);
      PlayHitSound(tip, 1);
      gpGlobals->force_retouch += 1;
      break;
    }
    case TENTACLE_AE_TAP:
    case TENTACLE_AE_TAP_SILENT: {
      const float yaw = pev->angles.y * static_cast<float>(M_PI / 180.0);
      const Vector spot = pev->origin + Vector(std::cos(yaw), std::sin(yaw), 0) * m_flTapRadius +
                          Vector(0, 0, MyHeight(MyLevel()));
      PlayHitSound(spot, RANDOM_FLOAT(0.3f, 0.5f));
      break;
    }
    case TENTACLE_AE_KILLSWING_START: m_iHitDmg = 200; break;
    case TENTACLE_AE_KILLSWING_END: m_iHitDmg = 25; break;
    case TENTACLE_AE_FLAP: break;
    case TENTACLE_AE_ROAR: PlayLevelSound(kRoars); break;
    case TENTACLE_AE_SEARCH: PlayLevelSound(kSearches); break;
    case TENTACLE_AE_SWING: PlayLevelSound(kMoves); break;
    default: CBaseMonster::HandleAnimEvent(event); break;
  }
}

// It cannot be killed: what would kill it leaves one point, and at one point
// it sinks into the pit to heal.
int CTentacle::TakeDamage(entvars_t *, entvars_t *, float damage, int) {
  // A hit of exactly its health would leave it at 0, dead to whoever looks.
  if (damage >= pev->health) {
    pev->health = 1;
  } else {
    pev->health -= damage;
  }
  return 1;
}

void CTentacle::CommandUse(CBaseEntity *activator, CBaseEntity *, USE_TYPE type, float) {
  switch (type) {
    case USE_OFF:
      pev->takedamage = DAMAGE_NO;
      SetThink(&CTentacle::DieThink);
      m_iGoalAnim = kDeathFirst;
      break;
    case USE_ON:
      if (activator) CSoundEnt::InsertSound(AISOUND_WORLD, activator->pev->origin, 1024, 1);
      break;
    case USE_TOGGLE:
      pev->takedamage = DAMAGE_NO;
      SetThink(&CTentacle::DieThink);
      m_iGoalAnim = kSwayFirst;
      break;
    default:
      break;
  }
}

// Swaying for ever, or dying and gone.
void CTentacle::DieThink() {
  SetNextThink(0.1f);
  DispatchAnimEvents();
  StudioFrameAdvance();
  ChangeYaw(24);
  if (!m_fSequenceFinished) return;
  if (pev->sequence == m_iGoalAnim) {
    if (m_iGoalAnim >= kDeathFirst && m_iGoalAnim <= kDeathLast) {
      UTIL_Remove(this);
      return;
    }
    if (m_iGoalAnim >= kSwayFirst && m_iGoalAnim <= kSwayLast) m_iGoalAnim = kSwayFirst + 1 + RANDOM_LONG(0, 2);
  }
  pev->sequence = FindTransition(pev->sequence, m_iGoalAnim, &m_iDir);
  pev->frame = m_iDir > 0 ? 0 : 255;
  ResetSequenceInfo();
  const bool turnedAway =
      IsRearSequence(pev->sequence) || (pev->sequence >= kSwayFirst && pev->sequence <= kDeathLast);
  if (turnedAway) {
    const float dir = static_cast<float>(m_iDir);
    pev->framerate = RANDOM_FLOAT(dir - 0.2f, dir + 0.2f);
    pev->ideal_yaw = m_flInitialYaw + 180;
  } else {
    pev->framerate = 1.5f;
    pev->ideal_yaw = m_flInitialYaw;
  }
}

// --- the maw ----------------------------------------------------------------------------

void CTentacleMaw::Precache() { g_engfuncs.precache_model("models/maw.mdl"); }

void CTentacleMaw::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/maw.mdl");
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_STEP;
  pev->effects = 0;
  pev->health = kHealth;
  pev->yaw_speed = 8;
  pev->sequence = 0;
  pev->angles.x = 90;
}
