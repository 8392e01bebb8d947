// The alien soldier: armoured, fires tracking hornets from its arm gun,
// punches what comes close, and shares two hornet slots and one chase slot
// with its squad. It mutters idle words of its own between fights.
#include "agrunt.h"

#include "monsters.h"
#include "skilldata.h"
#include "weapons.h"
#include "library_data.h"
#include "profile_hooks.h"


namespace {

// Runs an alien soldier within the squad monster framework. The framework calls the range and
// melee checks, GetSchedule turns the resulting conditions into a schedule, and that schedule's
// tasks play animations whose events reach HandleAnimEvent, where hornets are fired, punches land
// and feet sound. Squad slots limit how many grunts shoot or chase at a time. The voice methods
// share two timers, so a cry of pain, alarm or death also holds back the idle talk. Precache must
// run before the rest, since firing uses the sprite index it stores.
enum {
  AGRUNT_AE_HORNET1 = 1,
  AGRUNT_AE_HORNET5 = 5,
  AGRUNT_AE_LEFT_FOOT = 10,
  AGRUNT_AE_RIGHT_FOOT = 11,
  AGRUNT_AE_LEFT_PUNCH = 12,
  AGRUNT_AE_RIGHT_PUNCH = 13,
};

// Numbered from the end of the framework's own tasks, so StartTask can tell them apart and pass
// the others on.
enum { TASK_AGRUNT_SETUP_HIDE_ATTACK = LAST_COMMON_TASK + 1, TASK_AGRUNT_GET_PATH_TO_ENEMY_CORPSE };
enum { SCHED_AGRUNT_SUPPRESS = LAST_COMMON_SCHEDULE + 1, SCHED_AGRUNT_THREAT_DISPLAY };
// Stops the build if a change to the common schedules shifts these numbers.
static_assert(SCHED_AGRUNT_THREAT_DISPLAY == 44);

// Each bit is one slot: 0x30 is the two bits 0x10 and 0x20, for two shooters at a time, and 0x40
// is the single chaser.
enum { kAGruntHornetSlots = 0x30, kAGruntChaseSlot = 0x40 };
constexpr int kAGruntArmourHitGroup = 10;
constexpr float kAGruntHornetSpeed = 300;
constexpr int kAGruntDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;

const char *const kAGruntFireSounds[] = {"agrunt/ag_fire1.wav", "agrunt/ag_fire2.wav", "agrunt/ag_fire3.wav"};
const char *const kAGruntStepSounds[] = {"agrunt/ag_step1.wav", "agrunt/ag_step2.wav", "agrunt/ag_step3.wav",
                                         "agrunt/ag_step4.wav"};

// Quillary's alien grunt launches its hornets without a sound of its own, and
// the zombie modification's neither; Hollowmere's sounds them.
bool AGruntFiringSound() {
#if defined(VT_QUILLARY)
  return false;
#else
  // The flag is true unless the library's data turns it off.
  return g_LibraryData.agrunt_sounds_hornets;
#endif
}

}  // namespace

// A foot's step (0 left, 1 right): one draw between the two sounds of its
// row. Hollowmere's grunt steps on its own feet, the others on ladder rungs.
VT_REPLACEABLE const char *AGruntStep(int foot) {
  // Drawn before the branch, so both kinds of step use up exactly one random number.
  const int draw = RANDOM_LONG(0, 1);
  if (g_LibraryData.agrunt_own_steps) {
    static const char *const kOwn[2][2] = {{"agrunt/ag_step4.wav", "agrunt/ag_step2.wav"},
                                           {"agrunt/ag_step3.wav", "agrunt/ag_step1.wav"}};
    // A draw of 1 takes the first sound here, while the ladder table below takes its first on 0.
    // For the left foot a draw of 1 gives ag_step4 here and pl_ladder4 there.
    return kOwn[foot][draw == 1 ? 0 : 1];
  }
  static const char *const kLadder[2][2] = {{"player/pl_ladder2.wav", "player/pl_ladder4.wav"},
                                            {"player/pl_ladder1.wav", "player/pl_ladder3.wav"}};
  return kLadder[foot][draw == 0 ? 0 : 1];
}

namespace {

// The last task holds the grunt until a client could see it, so a failing monster out of sight
// does not keep choosing schedules.
const Task_t tlAGruntFail[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_SECONDS, 2}, {TASK_WAIT_FOR_CLIENT_PVS, 0}};
const Task_t tlAGruntCombatFail[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FACING_ENEMY, 2}, {TASK_WAIT_FOR_CLIENT_PVS, 0}};
const Task_t tlAGruntStandoff[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FACING_ENEMY, 2}};
// Unlike the plain range attack there is no turn toward the enemy before the shot.
const Task_t tlAGruntSuppress[] = {{TASK_STOP_MOVING, 0}, {TASK_RANGE_ATTACK1, 0}};
const Task_t tlAGruntRangeAttack1[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_RANGE_ATTACK1, 0}};
// The setup task picks a yaw, TASK_FACE_IDEAL turns to it, and the no-turn attack keeps it while
// firing. The fail schedule has to be set first so that a failed setup leads to the standoff.
const Task_t tlAGruntHiddenRangeAttack[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_STANDOFF}, {TASK_AGRUNT_SETUP_HIDE_ATTACK, 0}, {TASK_STOP_MOVING, 0},
    {TASK_FACE_IDEAL, 0},                        {TASK_RANGE_ATTACK1_NO_TURN, 0}};
const Task_t tlAGruntTakeCoverFromEnemy[] = {
    {TASK_STOP_MOVING, 0}, {TASK_WAIT_SECONDS, 0.2f}, {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},
    {TASK_RUN_PATH, 0},    {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_FACE_ENEMY, 0},
};
// If no route to the corpse can be built, the fail schedule set at the top makes the grunt
// threaten from where it stands.
const Task_t tlAGruntVictoryDance[] = {
    {TASK_STOP_MOVING, 0},
    {TASK_SET_FAIL_SCHEDULE, SCHED_AGRUNT_THREAT_DISPLAY},
    {TASK_WAIT_SECONDS, 0.2f},
    {TASK_AGRUNT_GET_PATH_TO_ENEMY_CORPSE, 0},
    {TASK_WALK_PATH, 0},
    {TASK_WAIT_FOR_MOVEMENT, 0},
    {TASK_FACE_ENEMY, 0},
    {TASK_PLAY_SEQUENCE, ACT_CROUCH},
    {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
    {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
    {TASK_PLAY_SEQUENCE, ACT_STAND},
    {TASK_PLAY_SEQUENCE, ACT_THREAT_DISPLAY},
    {TASK_PLAY_SEQUENCE, ACT_CROUCH},
    {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
    {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
    {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
    {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
    {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
    {TASK_PLAY_SEQUENCE, ACT_STAND},
};
const Task_t tlAGruntThreatDisplay[] = {
    {TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_PLAY_SEQUENCE, ACT_THREAT_DISPLAY}};

// The task count comes from ARRAYSIZE, so `tasks` must name the array itself and tasks can be
// added to a table without touching its schedule.
#define VT_AGRUNT_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

VT_AGRUNT_SCHEDULE(slAGruntFail, tlAGruntFail, COND_CAN_RANGE_ATTACK1 | COND_CAN_MELEE_ATTACK1, 0, "AGrunt Fail");
VT_AGRUNT_SCHEDULE(slAGruntCombatFail, tlAGruntCombatFail, COND_CAN_RANGE_ATTACK1 | COND_CAN_MELEE_ATTACK1, 0,
                   "AGrunt Combat Fail");
// The sound mask limits what COND_HEAR_SOUND can react to, here sounds of danger.
VT_AGRUNT_SCHEDULE(slAGruntStandoff, tlAGruntStandoff,
                   COND_SEE_ENEMY | COND_CAN_RANGE_ATTACK1 | COND_CAN_MELEE_ATTACK1 | COND_NEW_ENEMY |
                       COND_HEAR_SOUND,
                   AISOUND_DANGER, "Agrunt Standoff");
// With no interrupts it runs until its tasks finish or fail.
VT_AGRUNT_SCHEDULE(slAGruntSuppress, tlAGruntSuppress, 0, 0, "AGrunt Suppress Hornet");
// Light damage is left out, so small hits do not stop a volley.
VT_AGRUNT_SCHEDULE(slAGruntRangeAttack1, tlAGruntRangeAttack1, COND_HEAVY_DAMAGE | COND_NEW_ENEMY | COND_ENEMY_DEAD,
                   0, "AGrunt Range Attack1");
VT_AGRUNT_SCHEDULE(slAGruntHiddenRangeAttack, tlAGruntHiddenRangeAttack,
                   COND_HEAVY_DAMAGE | COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_DANGER,
                   "AGrunt Hidden Range Attack1");
// Damage does not break the run to cover; a new enemy does.
VT_AGRUNT_SCHEDULE(slAGruntTakeCoverFromEnemy, tlAGruntTakeCoverFromEnemy, COND_NEW_ENEMY, 0,
                   "AGruntTakeCoverFromEnemy");
VT_AGRUNT_SCHEDULE(slAGruntVictoryDance, tlAGruntVictoryDance, kAGruntDamage | COND_NEW_ENEMY, 0,
                   "AGruntVictoryDance");
VT_AGRUNT_SCHEDULE(slAGruntThreatDisplay, tlAGruntThreatDisplay, kAGruntDamage | COND_NEW_ENEMY,
                   AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER, "AGruntThreatDisplay");

#undef VT_AGRUNT_SCHEDULE

}  // namespace

// One sprite index shared by all grunts, set in Precache and read when a hornet is fired.
int iAgruntMuzzleFlash;

LINK_ENTITY_TO_CLASS(monster_alien_grunt, CAGrunt)

TYPEDESCRIPTION CAGrunt::m_SaveData[] = {
    DEFINE_FIELD(CAGrunt, m_fCanHornetAttack, ftBoolean), DEFINE_FIELD(CAGrunt, m_flNextHornetAttackCheck, ftTime),
    DEFINE_FIELD(CAGrunt, m_flNextPainTime, ftTime),      DEFINE_FIELD(CAGrunt, m_flNextSpeakTime, ftTime),
    DEFINE_FIELD(CAGrunt, m_flNextWordTime, ftTime),      DEFINE_FIELD(CAGrunt, m_iLastWord, ftInteger),
};

// The times are saved as ftTime, which stores them relative to the game clock, so the waits
// continue correctly after a restore.
IMPLEMENT_SAVERESTORE(CAGrunt, CSquadMonster)

const char *const CAGrunt::pAttackHitSounds[] = {"zombie/claw_strike1.wav", "zombie/claw_strike2.wav",
                                                 "zombie/claw_strike3.wav"};
// Punch draws from this list and from the hit sounds with fixed ranges, 0 to 1 and 0 to 2, so a
// sound added to either needs its range changed as well.
const char *const CAGrunt::pAttackMissSounds[] = {"zombie/claw_miss1.wav", "zombie/claw_miss2.wav"};
const char *const CAGrunt::pAttackSounds[] = {"agrunt/ag_attack1.wav", "agrunt/ag_attack2.wav",
                                              "agrunt/ag_attack3.wav"};
const char *const CAGrunt::pDieSounds[] = {"agrunt/ag_die1.wav", "agrunt/ag_die4.wav", "agrunt/ag_die5.wav"};
const char *const CAGrunt::pPainSounds[] = {"agrunt/ag_pain1.wav", "agrunt/ag_pain2.wav", "agrunt/ag_pain3.wav",
                                            "agrunt/ag_pain4.wav", "agrunt/ag_pain5.wav"};
const char *const CAGrunt::pIdleSounds[] = {"agrunt/ag_idle1.wav", "agrunt/ag_idle2.wav", "agrunt/ag_idle3.wav",
                                            "agrunt/ag_idle4.wav"};
const char *const CAGrunt::pAlertSounds[] = {"agrunt/ag_alert1.wav", "agrunt/ag_alert3.wav", "agrunt/ag_alert4.wav",
                                             "agrunt/ag_alert5.wav"};

// ScheduleFromName looks here before asking the base class; a schedule of the grunt's own left out
// of this list would not be found by its name.
const Schedule_t *const CAGrunt::m_scheduleList[] = {
    &slAGruntFail,        &slAGruntCombatFail,       &slAGruntStandoff,
    &slAGruntSuppress,    &slAGruntRangeAttack1,     &slAGruntHiddenRangeAttack,
    &slAGruntTakeCoverFromEnemy, &slAGruntVictoryDance, &slAGruntThreatDisplay,
};

void CAGrunt::Spawn() {
  // The model must be precached before set_model uses it.
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/agrunt.mdl"));
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = SmallAlienBlood();
  pev->effects = 0;
  pev->health = KeptHealth(*this, gSkillData.sk_agrunt_health);
  // The cosine of the half angle of view, about 78 degrees to each side.
  m_flFieldOfView = 0.2f;
  m_MonsterState = MS_NONE;
  m_afCapability = CAP_SQUAD;
  m_HackedGunPos = Vector(24, 64, 48);
#ifndef VT_GNAWFIELD
  // Gnawfield's never talks.
  m_flNextSpeakTime = m_flNextWordTime = gpGlobals->time + 10 + static_cast<float>(RANDOM_LONG(0, 10));
#endif
  // Comes last so that the common setup starts from the health, view and abilities set above.
  MonsterInit();
}

#ifdef VT_GNAWFIELD
// A const array at namespace scope is private to its source unit unless declared extern, and this
// one is meant to be visible outside.
extern const char *const kZorkSteps[] = {"zork/leftfoot2.wav", "zork/leftfoot4.wav", "zork/rightfoot1.wav",
                                         "zork/rightfoot3.wav"};
#endif

// The stock grunt sounds its hornets without precaching them.
VT_REPLACEABLE bool AGruntPrecachesHornetSounds() { return false; }

void CAGrunt::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/agrunt.mdl"));
  PrecacheSoundList(pAttackHitSounds);
  PrecacheSoundList(pAttackMissSounds);
  PrecacheVoice();
  if (AGruntPrecachesHornetSounds()) PrecacheSoundList(kAGruntFireSounds);
  if (g_LibraryData.agrunt_own_steps) PrecacheSoundList(kAGruntStepSounds);
  g_engfuncs.precache_sound("hassault/hw_shoot1.wav");
  // Stored again at each precache, because model indices belong to the running map.
  iAgruntMuzzleFlash = g_engfuncs.precache_model("sprites/muz4.spr");
#ifdef VT_GNAWFIELD
  PrecacheSoundList(kZorkSteps);
#endif
  // FireHornet creates hornets in mid-game, when it is too late to precache what they need.
  UTIL_PrecacheOther("hornet");
}

VT_REPLACEABLE void CAGrunt::PrecacheVoice() {
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pDieSounds);
  PrecacheSoundList(pPainSounds);
  PrecacheSoundList(pIdleSounds);
  PrecacheSoundList(pAlertSounds);
}

// Its box reaches above the hull, so shots at its head land.
void CAGrunt::SetObjectCollisionBox() {
  // The box is 85 high against the hull's 64, so the upper 21 units can be hit while movement
  // still uses the smaller hull.
  pev->absmin = pev->origin + Vector(-32, -32, 0);
  pev->absmax = pev->origin + Vector(32, 32, 85);
}

VT_REPLACEABLE int CAGrunt::IRelationship(CBaseEntity *target) {
  // Asked before the base class, so this hatred overrides whatever the common table says about
  // human grunts.
  if (FClassnameIs(target->pev, "monster_human_grunt")) return R_NEMESIS;
  return CSquadMonster::IRelationship(target);
}

void CAGrunt::SetYawSpeed() {
  pev->yaw_speed = (m_Activity == ACT_TURN_LEFT || m_Activity == ACT_TURN_RIGHT) ? 110 : 100;
}

// --- voice ----------------------------------------------------------------------------

void CAGrunt::Voice(const char *sample) { EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, 1, ATTN_NORM, 0, 100); }

#ifdef VT_GNAWFIELD
// Gnawfield's alien grunt never speaks an idle word.
void CAGrunt::StopTalking() {}
// With no speech allowed and an empty PrescheduleThink, the talk timers go unused in this build.
int CAGrunt::ShouldSpeak() { return 0; }
void CAGrunt::PrescheduleThink() {}

// The draw ranges here and below match the list lengths, three death cries, four alerts and three
// attack cries, and must change with them.
void CAGrunt::DeathSound() { Voice(SoundSetEntry(pev, pDieSounds, m_ownDie, RANDOM_LONG(0, 2))); }
void CAGrunt::AlertSound() { Voice(SoundSetEntry(pev, pAlertSounds, m_ownAlert, RANDOM_LONG(0, 3))); }
void CAGrunt::AttackSound() { Voice(SoundSetEntry(pev, pAttackSounds, m_ownAttack, RANDOM_LONG(0, 2))); }
#else
void CAGrunt::StopTalking() {
  // Both timers get the same moment, 10 to 20 seconds off. At time 100 with a draw of 4 the grunt
  // stays quiet until 114.
  m_flNextWordTime = m_flNextSpeakTime = gpGlobals->time + 10 + static_cast<float>(RANDOM_LONG(0, 10));
}

int CAGrunt::ShouldSpeak() {
  if (m_flNextSpeakTime > gpGlobals->time) return 0;
  // A gagged grunt may talk in combat; otherwise the question is put off for three seconds.
  if ((pev->spawnflags & MONSTER_SF_GAG) && m_MonsterState != MS_COMBAT) {
    m_flNextSpeakTime = gpGlobals->time + 3;
    return 0;
  }
  return 1;
}

// A talk is a run of idle words, never the same twice in a row.
void CAGrunt::PrescheduleThink() {
  if (!ShouldSpeak() || m_flNextWordTime >= gpGlobals->time) return;
  int word;
  // Draws again until the word differs from the last one. This ends only because the list has more
  // than one entry.
  do {
    word = RANDOM_LONG(0, static_cast<int>(ARRAYSIZE(pIdleSounds)) - 1);
  } while (word == m_iLastWord);
  m_iLastWord = word;
  Voice(pIdleSounds[word]);
  // One word in ten ends the talk, so a run lasts ten words on average; otherwise the next word
  // follows in half a second to a second.
  if (RANDOM_LONG(1, 10) == 1) {
    StopTalking();
  } else {
    m_flNextWordTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 1.0f);
  }
}

void CAGrunt::DeathSound() {
  // Idle words and cries share the voice channel, where a new sound cuts off the old one, so the
  // talk is put off before the cry starts.
  StopTalking();
  Voice(RandomSound(pDieSounds));
}

void CAGrunt::AlertSound() {
  StopTalking();
  Voice(RandomSound(pAlertSounds));
}

void CAGrunt::AttackSound() {
  StopTalking();
  Voice(RandomSound(pAttackSounds));
}

#endif

void CAGrunt::PainSound() {
  // Hits that follow within 0.6 seconds of a cry make no sound and leave the talk timers alone.
  if (m_flNextPainTime > gpGlobals->time) return;
  m_flNextPainTime = gpGlobals->time + 0.6f;
  StopTalking();
  Voice(PainCry());
}

VT_REPLACEABLE const char *CAGrunt::PainCry() { return RandomSound(pPainSounds); }

// --- armour ---------------------------------------------------------------------------

// Bullets, claws and clubs on the armour ricochet (once a frame, now and then
// twice) and lose 20 damage; it does not bleed there.
void CAGrunt::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) {
  if (tr->hit_group == kAGruntArmourHitGroup && (damage_bits & (DMG_BULLET | DMG_SLASH | DMG_CLUB))) {
    // dmgtime holds the time of the last ricochet. The first pellet of a blast in a frame always
    // sparks, and each further one has a chance of 1 in 11.
    if (pev->dmgtime != gpGlobals->time || RANDOM_LONG(0, 10) == 0) {
      UTIL_Ricochet(tr->end_position, RANDOM_FLOAT(1, 2));
      pev->dmgtime = gpGlobals->time;
    }
    if (RANDOM_LONG(0, 1) == 0) {
      const Vector spray{RANDOM_FLOAT(-0.3f, 0.3f), RANDOM_FLOAT(-0.3f, 0.3f), RANDOM_FLOAT(-0.3f, 0.3f)};
      // The factor of -512 sends the tracer back roughly the way the shot came, with some scatter.
      const Vector end = tr->end_position + (direction + spray) * -512;
      g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &tr->end_position.x, nullptr);
      g_engfuncs.write_byte(TE_TRACER);
      WriteCoords(tr->end_position);
      WriteCoords(end);
      g_engfuncs.message_end();
    }
    // A hit of 30 becomes 10, and one of 12 would become -8 and is raised to 0.1, so that the shot
    // still counts as a hit.
    damage -= 20;
    if (damage <= 0) damage = 0.1f;
  } else {
    // Off the armour, or for other kinds of damage, the hit bleeds and keeps its full damage.
    SpawnBlood(tr->end_position, BloodColor(), damage);
    TraceBleed(damage, direction, tr, damage_bits);
  }
  // Adds to the damage gathered for this target rather than applying it at once, so the pellets of
  // one blast land as a single sum.
  AddMultiDamage(attacker, this, damage, damage_bits);
}

// --- attacks --------------------------------------------------------------------------

int CAGrunt::CheckMeleeAttack1(float dot, float distance) {
  // A dot of 0.6 allows about 53 degrees to either side. The handle is tested as well, since the
  // enemy may have been removed from the level.
  return HasConditions(COND_SEE_ENEMY) && distance <= 100 && dot >= 0.6f && m_hEnemy.Get();
}

// A clear way for hornets holds for a few seconds; a refusal is looked at
// again soon.
int CAGrunt::CheckRangeAttack1(float dot, float distance) {
  // Between checks the stored answer stands, which spares a trace at each call; a yes therefore
  // holds even if the enemy moves behind cover meanwhile.
  if (gpGlobals->time < m_flNextHornetAttackCheck) return m_fCanHornetAttack;
  // A spawn flag can leave the grunt with its fists alone.
  const bool hornets = !(pev->spawnflags & kAGruntMeleeOnlyFlag);
  CBaseEntity *enemy = m_hEnemy;
  if (hornets && enemy && HasConditions(COND_SEE_ENEMY) && distance >= 100 && distance <= 1024 && dot >= 0.5f &&
      NoFriendlyFire()) {
    UTIL_MakeVectors(pev->angles);
    Vector arm, angles;
    GetAttachment(0, arm, angles);
    TraceResult tr;
    // Traced from the arm, where the hornets leave, and with monsters included, so a creature
    // standing in the way refuses the shot.
    UTIL_TraceLine(arm, enemy->BodyTarget(arm), dont_ignore_monsters, edict(), &tr);
    // The way is clear if the line meets nothing or if what it meets is the enemy itself.
    if (tr.fraction == 1.0f || tr.hit == enemy->edict()) {
      m_flNextHornetAttackCheck = gpGlobals->time + RANDOM_FLOAT(2, 5);
      m_fCanHornetAttack = 1;
      return 1;
    }
  }
  m_flNextHornetAttackCheck = gpGlobals->time + 0.2f;
  m_fCanHornetAttack = 0;
  return 0;
}

// Aims at the enemy's last known place while the enemy is in sight and straight ahead otherwise.
// The caller supplies the sprite index for the flash.
void CAGrunt::FireHornet(int muzzleFlash) {
  Vector direction, angles;
  if (HasConditions(COND_SEE_ENEMY)) {
    direction = m_vecEnemyLKP - pev->origin;
    angles = UTIL_VecToAngles(direction);
    direction = direction.Normalize();
  } else {
    angles = pev->angles;
    UTIL_MakeAimVectors(angles);
    direction = gpGlobals->forward;
  }
  pev->effects = EF_MUZZLEFLASH;
  // Brings the pitch into the signed range the aim blend needs: 350 becomes -10, a small tilt
  // instead of nearly a full turn.
  if (angles.x > 180) angles.x -= 360;
  SetBlending(0, angles.x);

  Vector arm, attachmentAngles;
  GetAttachment(0, arm, attachmentAngles);
  // Moves the flash and the hornet 32 units out along the line of fire, clear of the arm.
  arm = arm + direction * 32;
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &arm.x, nullptr);
  g_engfuncs.write_byte(TE_SPRITE);
  WriteCoords(arm);
  g_engfuncs.write_short(muzzleFlash);
  g_engfuncs.write_byte(6);    // scale
  g_engfuncs.write_byte(128);  // brightness
  g_engfuncs.message_end();

  UTIL_CreatureMuzzleLight(arm, 160, 128, 0, 128, 1.0f, 320);
  CBaseEntity *hornet = CBaseEntity::Create("hornet", arm, UTIL_VecToAngles(direction), edict());
  if (AGruntFiringSound()) EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RandomSound(kAGruntFireSounds), 1, ATTN_NORM, 0, 100);
  // The flash and the sound have already gone out by now, so a hornet that could not be created
  // only means that nothing flies.
  if (!hornet) return;
  // The shared vectors are rebuilt from the hornet's own angles, since the launch direction must
  // come from those and not from an earlier call.
  UTIL_MakeVectors(hornet->pev->angles);
  hornet->pev->velocity = gpGlobals->forward * kAGruntHornetSpeed;
  CBaseMonster *monster = hornet->MyMonsterPointer();
  if (!monster) return;
  // It homes on a script's target when he aims at one.
  EnlistHornet(monster);
  // A hornet without an enemy of its own would have to find one, so it takes over the scripted
  // target or the grunt's current enemy.
  monster->m_hEnemy = ScriptedAimHolds() ? m_hTargetEnt : m_hEnemy;
}

// The stock hornet keeps to its own side.
VT_REPLACEABLE void CAGrunt::EnlistHornet(CBaseMonster *) {}

void CAGrunt::Punch(float yaw, float forwardPush, float rightPush) {
  // The trace deals the club damage itself and returns what it struck, or null on a miss, so the
  // rest is effect: view kick, push, sound and blood.
  CBaseEntity *hurt = CheckTraceHullAttack(100, static_cast<int>(gSkillData.sk_agrunt_dmg_punch), DMG_CLUB);
  const int pitch = 100 + RANDOM_LONG(-5, 5);
  if (!hurt) {
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, pAttackMissSounds[RANDOM_LONG(0, 1)], 1, ATTN_NORM, 0, pitch);
    return;
  }
  // The sign of the yaw gives the side to which the victim's view is knocked; the pitch kick is
  // the same for both fists.
  hurt->pev->punchangle.y = yaw;
  hurt->pev->punchangle.x = 8;
  // The trace made the vectors from the soldier's angles.
  if (hurt->IsPlayer())
    hurt->pev->velocity = hurt->pev->velocity + gpGlobals->forward * forwardPush + gpGlobals->right * rightPush;
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, pAttackHitSounds[RANDOM_LONG(0, 2)], 1, ATTN_NORM, 0, pitch);
  Vector arm, angles;
  GetAttachment(0, arm, angles);
  SpawnBlood(arm, hurt->BloodColor(), 25);
}

void CAGrunt::HandleAnimEvent(MonsterEvent_t *event) {
  // Each of the events 1 to 5 fires one hornet, so the attack animation decides how many fly and
  // when.
  if (event->event >= AGRUNT_AE_HORNET1 && event->event <= AGRUNT_AE_HORNET5) {
    FireHornet(iAgruntMuzzleFlash);
    return;
  }
  switch (event->event) {
    case AGRUNT_AE_LEFT_FOOT:
      // A pitch of 70 out of 100 deepens the step to suit a heavy body.
      EMIT_SOUND_DYN(edict(), CHAN_BODY, AGruntStep(0), 1, ATTN_NORM, 0, 70);
      break;
    case AGRUNT_AE_RIGHT_FOOT:
      EMIT_SOUND_DYN(edict(), CHAN_BODY, AGruntStep(1), 1, ATTN_NORM, 0, 70);
      break;
    case AGRUNT_AE_LEFT_PUNCH:
      // The left fist throws a player toward the grunt's right and the right fist toward its left,
      // both without a forward push.
      Punch(-25, 0, 250);
      break;
    case AGRUNT_AE_RIGHT_PUNCH:
      Punch(25, 0, -250);
      break;
    default:
      // Events not known here must go on to the base class, or its shared ones would be lost.
      CSquadMonster::HandleAnimEvent(event);
      break;
  }
}

// --- tasks ----------------------------------------------------------------------------

// A spot to the side from which the enemy's last known place can be shot at.
void CAGrunt::SetupHideAttack() {
  // Without a living handle to an enemy monster there is nothing to aim at, and the failure sends
  // the schedule on to its standoff.
  if (!m_hEnemy.Get() || !m_hEnemy->MyMonsterPointer()) {
    ALERT(at_aiconsole, "AGRunt - no enemy monster ptr!!!\n");
    TaskFail();
    return;
  }
  UTIL_MakeVectors(UTIL_VecToAngles(m_vecEnemyLKP - pev->origin));
  static const float kProbes[] = {128, -128, 256, -256};
  for (float probe : kProbes) {
    TraceResult tr;
    UTIL_TraceLine(Center() + gpGlobals->forward * probe, m_vecEnemyLKP, ignore_monsters, edict(), &tr);
    if (tr.fraction != 1.0f) continue;
    MakeIdealYaw(pev->origin + gpGlobals->right * probe);
    TaskComplete();
    return;
  }
  TaskFail();
}

void CAGrunt::StartTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_AGRUNT_SETUP_HIDE_ATTACK:
      SetupHideAttack();
      break;
    case TASK_AGRUNT_GET_PATH_TO_ENEMY_CORPSE:
      UTIL_MakeVectors(pev->angles);
      // Stops 50 units short of the body along the current facing: looking along +x at a corpse at
      // x = 500, it walks to x = 450.
      if (BuildRoute(m_vecEnemyLKP - gpGlobals->forward * 50, WAYPOINT_LOCATION, nullptr)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "AGruntGetPathToEnemyCorpse failed!!\n");
        // The victory dance has named the threat display as its fail schedule, so that plays
        // instead.
        TaskFail();
      }
      break;
    default:
      CSquadMonster::StartTask(task);
      break;
  }
}

// --- schedules ------------------------------------------------------------------------

const Schedule_t *CAGrunt::ScheduleFromName(const char *name) {
  // The grunt's own list is searched first, so one of its schedules wins over a base schedule of
  // the same name.
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CSquadMonster::ScheduleFromName(name);
}

// The order of the tests is the order of importance: danger, then a new enemy, punching,
// flinching, shooting, chasing and at last standing off.
const Schedule_t *CAGrunt::GetSchedule() {
  if (HasConditions(COND_HEAR_SOUND)) {
    CSound *sound = PBestSound();
    // The best sound may be null even with the condition set, and sounds other than danger fall
    // through to the normal choice.
    if (sound && (sound->m_iTypeBits & AISOUND_DANGER))
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
  }
  // The choices below assume combat with a live enemy; everything else is left to the squad base.
  if (m_MonsterState != MS_COMBAT || !m_hEnemy.Get() || HasConditions(COND_ENEMY_DEAD))
    return CSquadMonster::GetSchedule();
  if (HasConditions(COND_NEW_ENEMY)) return GetScheduleOfType(SCHEDULE_WAKE_ANGRY);
  if (HasConditions(COND_CAN_MELEE_ATTACK1)) {
    // The cry comes with the choice of the punch, before the animation starts.
    AttackSound();
    return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
  }
  // Tested after the melee check, so a grunt within reach punches even when badly hurt.
  if (HasConditions(COND_HEAVY_DAMAGE)) return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
  // The slot is asked for last, so it is claimed only by a grunt that can shoot. Of four such
  // grunts in a squad, two fire, the third chases and the fourth holds a standoff.
  if (HasConditions(COND_CAN_RANGE_ATTACK1) && OccupySlot(kAGruntHornetSlots))
    return GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
  return GetScheduleOfType(OccupySlot(kAGruntChaseSlot) ? SCHEDULE_CHASE_ENEMY : SCHEDULE_STANDOFF);
}

const Schedule_t *CAGrunt::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_VICTORY_DANCE:
      return &slAGruntVictoryDance;
    case SCHEDULE_TAKE_COVER_FROM_ENEMY:
      return &slAGruntTakeCoverFromEnemy;
    case SCHEDULE_RANGE_ATTACK1:
      return &slAGruntRangeAttack1;
    case SCHEDULE_STANDOFF:
      return &slAGruntStandoff;
    case SCHEDULE_FAIL:
      // With an enemy the grunt keeps facing him while it waits; without one it simply idles.
      return m_hEnemy.Get() ? &slAGruntCombatFail : &slAGruntFail;
    case SCHED_AGRUNT_SUPPRESS:
      return &slAGruntSuppress;
    case SCHED_AGRUNT_THREAT_DISPLAY:
      return &slAGruntThreatDisplay;
    default:
      // Chasing, punching, flinching and the other common types use the base class's schedules.
      return CSquadMonster::GetScheduleOfType(type);
  }
}
