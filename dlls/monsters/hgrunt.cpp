// The human soldier and his squad: guns, grenades and kicks, attack slots,
// cover, spoken calls; the rappelling spawner that drops soldiers down a rope,
// and the soldier's posed corpse.
#include "hgrunt.h"

#include "effects.h"
#include "grenade.h"
#include "monsters.h"
#include "sentences.h"
#include "skilldata.h"
#include "soundent.h"
#include "talkmonster.h"
#include "weapons.h"
#include "library_data.h"
#include "profile_values.h"
#include "profile_hooks.h"

namespace {

// Weapon bits of the entity variable `weapons`.
enum { HGRUNT_9MMAR = 1, HGRUNT_HANDGRENADE = 2, HGRUNT_GRENADELAUNCHER = 4, HGRUNT_SHOTGUN = 8 };

// The first name in each enum is the bodygroup's number and the rest are choices inside it.
// HEAD_GRUNT is the head whose helmet softens hits in TraceAttack, and GUN_NONE marks a gun
// already dropped.
enum { HEAD_GROUP = 1, HEAD_GRUNT = 0, HEAD_COMMANDER = 1, HEAD_SHOTGUN = 2, HEAD_M203 = 3 };
enum { GUN_GROUP = 2, GUN_MP5 = 0, GUN_SHOTGUN = 1, GUN_NONE = 2 };
// Gnawfield's soldier models wear their rope in this group while they slide.
enum { ROPE_GROUP = 3 };

// The model's sequences carry these numbers and send them to HandleAnimEvent, so they can't be
// renumbered here without changing the models as well.
enum {
  HGRUNT_AE_RELOAD = 2,
  HGRUNT_AE_KICK = 3,
  HGRUNT_AE_BURST1 = 4,
  HGRUNT_AE_BURST2 = 5,
  HGRUNT_AE_BURST3 = 6,
  HGRUNT_AE_GREN_TOSS = 7,
  HGRUNT_AE_GREN_LAUNCH = 8,
  HGRUNT_AE_GREN_DROP = 9,
  HGRUNT_AE_CAUGHT_ENEMY = 10,
  HGRUNT_AE_DROP_GUN = 11,
};

// Private tasks start just past the framework's last one, so StartTask and RunTask can tell them
// from the common tasks by number alone.
enum {
  TASK_GRUNT_FACE_TOSS_DIR = LAST_COMMON_TASK + 1,
  TASK_GRUNT_SPEAK_SENTENCE,
  TASK_GRUNT_CHECK_FIRE,
};
// A common task added or removed in the framework would shift the soldier's numbers; this stops
// the build if the first one no longer lines up with stock task 91.
static_assert(TASK_GRUNT_FACE_TOSS_DIR == TaskOfStockNumber(91));

// These numbers travel as task data, for example in TASK_SET_FAIL_SCHEDULE, and GetScheduleOfType
// turns each into a schedule. A new one needs a case there.
enum {
  SCHED_GRUNT_SUPPRESS = LAST_COMMON_SCHEDULE + 1,
  SCHED_GRUNT_ESTABLISH_LINE_OF_FIRE,
  SCHED_GRUNT_COVER_AND_RELOAD,
  SCHED_GRUNT_SWEEP,
  SCHED_GRUNT_FOUND_ENEMY,
  SCHED_GRUNT_REPEL,
  SCHED_GRUNT_REPEL_ATTACK,
  SCHED_GRUNT_REPEL_LAND,
  SCHED_GRUNT_WAIT_FACE_ENEMY,
  SCHED_GRUNT_TAKECOVER_FAILED,
  SCHED_GRUNT_ELOF_FAIL,
};
// Checking both ends pins the whole run: eleven consecutive names from 43 reach 53, so a name
// inserted or removed in between breaks the build.
static_assert(SCHED_GRUNT_SUPPRESS == 43 && SCHED_GRUNT_ELOF_FAIL == 53);

// A mate in the line of fire.
constexpr int COND_GRUNT_NOFIRE = 0x10000000;

// Each mask covers two bits, 0x3 the lowest two and 0xc the next two, so men firing and men
// throwing grenades don't compete for the same slots.
enum { SLOT_ENGAGE = 0x3, SLOT_GRENADE = 0xc };
// Both are indexes into pGruntSentences: 3 is HG_COVER and 5 is HG_CHARGE. Reordering that table
// means changing these as well.
enum { kQueuedCover = 3, kQueuedCharge = 5 };

constexpr int kRopeSolid = 0x20;  // beam flag: a solid line
constexpr float kSentenceVolume = 0.35f;
// It serves twice in CheckRangeAttack2: as the distance squad mates must keep from the target, and
// as the least level distance between the thrower and the target.
constexpr float kGrenadeClearance = 256;
constexpr float kLimp = 20;
constexpr float kGunRange = 2048;
constexpr int kSkillHard = 3;
// The components are sines of half the cone's angle: sin 5° is about 0.08716 for ten degrees, and
// sin 7.5° about 0.13053 for fifteen.
const Vector kCone10(0.08716f, 0.08716f, 0.08716f);
const Vector kCone15(0.13053f, 0.13053f, 0.13053f);

constexpr int kAttacks = COND_CAN_RANGE_ATTACK1 | COND_CAN_MELEE_ATTACK1 | COND_CAN_RANGE_ATTACK2 |
                         COND_CAN_MELEE_ATTACK2;
constexpr int kDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
// Losing sight of the enemy is left out on purpose of this set, so suppressing fire goes on after
// he ducks behind something. kRangeInterrupts does include it, but ignores light damage.
constexpr int kFiringInterrupts =
    COND_NO_AMMO_LOADED | kDamage | COND_HEAR_SOUND | COND_ENEMY_DEAD | COND_GRUNT_NOFIRE;
constexpr int kRangeInterrupts = COND_NO_AMMO_LOADED | COND_ENEMY_OCCLUDED | COND_HEAVY_DAMAGE | COND_NEW_ENEMY |
                                 COND_HEAR_SOUND | COND_ENEMY_DEAD | COND_GRUNT_NOFIRE;
constexpr int kRepelInterrupts = COND_SEE_ENEMY | kDamage | COND_NEW_ENEMY | COND_HEAR_SOUND;
constexpr int kRepelSounds = AISOUND_COMBAT | AISOUND_PLAYER | AISOUND_DANGER;

// The fire check stands right before the shot, so that a mate in the way raises COND_GRUNT_NOFIRE,
// which the firing schedules list as an interrupt, and the shot is dropped.
#define VT_AIM_AND_FIRE {TASK_FACE_ENEMY, 0}, {TASK_GRUNT_CHECK_FIRE, 0}, {TASK_RANGE_ATTACK1, 0}

const Task_t tlGruntFail[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_SECONDS, 2}, {TASK_WAIT_FOR_CLIENT_PVS, 0}};
const Task_t tlGruntCombatFail[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FACING_ENEMY, 2}, {TASK_WAIT_FOR_CLIENT_PVS, 0}};
const Task_t tlGruntVictoryDance[] = {
    {TASK_STOP_MOVING, 0},       {TASK_FACE_ENEMY, 0}, {TASK_WAIT_SECONDS, 1.5f},
    {TASK_PATH_TO_ENEMY_CORPSE, 0}, {TASK_WALK_PATH, 0}, {TASK_WAIT_FOR_MOVEMENT, 0},
    {TASK_FACE_ENEMY, 0},        {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE},
};
// The fail schedule is set before the path is sought, so that a missing route sends him to cover
// through SCHED_GRUNT_ELOF_FAIL. The sentence follows the path search, so a charge is announced
// only once there is a way to go.
const Task_t tlGruntEstablishLineOfFire[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHED_GRUNT_ELOF_FAIL}, {TASK_PATH_TO_ENEMY, 0}, {TASK_GRUNT_SPEAK_SENTENCE, 0},
    {TASK_RUN_PATH, 0}, {TASK_WAIT_FOR_MOVEMENT, 0}};
const Task_t tlGruntFoundEnemy[] = {
    {TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_SIGNAL1}};
// If nothing interrupts him within a second and a half of facing the enemy, he chains into the
// sweep and looks around.
const Task_t tlGruntCombatFace[] = {{TASK_STOP_MOVING, 0},
                                    {TASK_SET_ACTIVITY, ACT_IDLE},
                                    {TASK_FACE_ENEMY, 0},
                                    {TASK_WAIT_SECONDS, 1.5f},
                                    {TASK_SET_SCHEDULE, SCHED_GRUNT_SWEEP}};
// The hand signal comes first, then five aimed volleys; slGruntSuppress fires the same five
// without the signal.
const Task_t tlGruntSignalSuppress[] = {
    {TASK_STOP_MOVING, 0}, {TASK_FACE_IDEAL, 0}, {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_SIGNAL2},
    VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE};
const Task_t tlGruntSuppress[] = {
    {TASK_STOP_MOVING, 0}, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE};
const Task_t tlGruntWaitInCover[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FACING_ENEMY, 1}};
// The queued sentence is spoken only after cover has been found. MEM_IN_COVER is set on arrival
// and is cleared again by a new move in StartTask or by a hit in TakeDamage.
const Task_t tlGruntTakeCover[] = {
    {TASK_STOP_MOVING, 0},        {TASK_SET_FAIL_SCHEDULE, SCHED_GRUNT_TAKECOVER_FAILED},
    {TASK_WAIT_SECONDS, 0.2f},    {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},
    {TASK_GRUNT_SPEAK_SENTENCE, 0}, {TASK_RUN_PATH, 0},
    {TASK_WAIT_FOR_MOVEMENT, 0},  {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_SET_SCHEDULE, SCHED_GRUNT_WAIT_FACE_ENEMY},
};
// The special attack plays after cover has been chosen and before the run begins, so he already
// has a route when he stops to play it.
const Task_t tlGruntGrenadeCover[] = {
    {TASK_STOP_MOVING, 0},         {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 99},
    {TASK_FIND_FAR_COVER_FROM_ENEMY, 384}, {TASK_PLAY_SEQUENCE, ACT_SPECIAL_ATTACK1},
    {TASK_CLEAR_MOVE_WAIT, 0},     {TASK_RUN_PATH, 0},
    {TASK_WAIT_FOR_MOVEMENT, 0},   {TASK_SET_SCHEDULE, SCHED_GRUNT_WAIT_FACE_ENEMY},
};
const Task_t tlGruntTossGrenadeCover[] = {
    {TASK_FACE_ENEMY, 0}, {TASK_RANGE_ATTACK2, 0}, {TASK_SET_SCHEDULE, SCHEDULE_TAKE_COVER_FROM_ENEMY}};
// The fail schedule stands first, so that if no cover from the sound can be found he cowers where
// he is.
const Task_t tlGruntTakeCoverFromBestSound[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_COWER}, {TASK_STOP_MOVING, 0},       {TASK_FIND_COVER_FROM_BEST_SOUND, 0},
    {TASK_RUN_PATH, 0},                       {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_TURN_LEFT, 179},
};
// With no cover to be had, the fail schedule makes him reload on the spot, so an empty magazine
// doesn't leave him stuck looking for a hiding place.
const Task_t tlGruntHideReload[] = {
    {TASK_STOP_MOVING, 0},         {TASK_SET_FAIL_SCHEDULE, SCHEDULE_RELOAD}, {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},
    {TASK_RUN_PATH, 0},            {TASK_WAIT_FOR_MOVEMENT, 0},             {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_FACE_ENEMY, 0},          {TASK_PLAY_SEQUENCE, ACT_RELOAD},
};
// Two turns of 179 degrees add up to 358, nearly a full circle, with a pause to look after each
// half.
const Task_t tlGruntSweep[] = {
    {TASK_TURN_LEFT, 179}, {TASK_WAIT_SECONDS, 1}, {TASK_TURN_LEFT, 179}, {TASK_WAIT_SECONDS, 1}};
// The first shot needs no TASK_FACE_ENEMY, because the crouch is played while facing the enemy.
// With the three macros that makes four volleys; the B version differs only in standing up.
const Task_t tlGruntRangeAttack1A[] = {
    {TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_CROUCH}, {TASK_GRUNT_CHECK_FIRE, 0},
    {TASK_RANGE_ATTACK1, 0}, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE};
const Task_t tlGruntRangeAttack1B[] = {
    {TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_IDLE_ANGRY}, {TASK_GRUNT_CHECK_FIRE, 0},
    {TASK_RANGE_ATTACK1, 0}, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE, VT_AIM_AND_FIRE};
// He turns to the stored toss direction before the animation starts, since the grenade leaves
// along m_vecTossVelocity and not toward wherever the enemy has gone since.
const Task_t tlGruntRangeAttack2[] = {{TASK_STOP_MOVING, 0},
                                      {TASK_GRUNT_FACE_TOSS_DIR, 0},
                                      {TASK_PLAY_SEQUENCE, ACT_RANGE_ATTACK2},
                                      {TASK_SET_SCHEDULE, SCHED_GRUNT_WAIT_FACE_ENEMY}};
const Task_t tlGruntRepel[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_IDEAL, 0}, {TASK_PLAY_SEQUENCE, ACT_GLIDE}};
const Task_t tlGruntRepelAttack[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_PLAY_SEQUENCE, ACT_FLY}};
// The last position is the floor point that RepelUse stored in m_vecLastPosition. He runs there
// after landing, and then the point is cleared.
const Task_t tlGruntRepelLand[] = {
    {TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE, ACT_LAND}, {TASK_PATH_TO_LAST_POSITION, 0},
    {TASK_RUN_PATH, 0},    {TASK_WAIT_FOR_MOVEMENT, 0},    {TASK_CLEAR_LAST_POSITION, 0},
};

#undef VT_AIM_AND_FIRE

// ARRAYSIZE needs the real array, so the tasks argument has to be the array's own name; a pointer
// would not give the count.
#define VT_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

VT_SCHEDULE(slGruntFail, tlGruntFail, kAttacks, 0, "Grunt Fail");
VT_SCHEDULE(slGruntCombatFail, tlGruntCombatFail, COND_CAN_RANGE_ATTACK1 | COND_CAN_RANGE_ATTACK2, 0,
            "Grunt Combat Fail");
VT_SCHEDULE(slGruntVictoryDance, tlGruntVictoryDance, kDamage | COND_NEW_ENEMY, 0, "GruntVictoryDance");
VT_SCHEDULE(slGruntEstablishLineOfFire, tlGruntEstablishLineOfFire,
            kAttacks | COND_NEW_ENEMY | COND_HEAR_SOUND | COND_ENEMY_DEAD, AISOUND_DANGER,
            "GruntEstablishLineOfFire");
VT_SCHEDULE(slGruntFoundEnemy, tlGruntFoundEnemy, COND_HEAR_SOUND, AISOUND_DANGER, "GruntFoundEnemy");
VT_SCHEDULE(slGruntCombatFace, tlGruntCombatFace,
            COND_CAN_RANGE_ATTACK1 | COND_CAN_RANGE_ATTACK2 | COND_NEW_ENEMY | COND_ENEMY_DEAD, 0, "Combat Face");
VT_SCHEDULE(slGruntSignalSuppress, tlGruntSignalSuppress, kFiringInterrupts, AISOUND_DANGER, "SignalSuppress");
VT_SCHEDULE(slGruntSuppress, tlGruntSuppress, kFiringInterrupts, AISOUND_DANGER, "Suppress");
VT_SCHEDULE(slGruntWaitInCover, tlGruntWaitInCover, kAttacks | COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_DANGER,
            "GruntWaitInCover");
// The cover and grenade schedules here have no interrupts, so once begun they run until they end
// or a task fails; new damage or a new enemy does not restart the choice.
VT_SCHEDULE(slGruntTakeCover, tlGruntTakeCover, 0, 0, "TakeCover");
VT_SCHEDULE(slGruntGrenadeCover, tlGruntGrenadeCover, 0, 0, "GrenadeCover");
VT_SCHEDULE(slGruntTossGrenadeCover, tlGruntTossGrenadeCover, 0, 0, "TossGrenadeCover");
VT_SCHEDULE(slGruntTakeCoverFromBestSound, tlGruntTakeCoverFromBestSound, 0, 0, "GruntTakeCoverFromBestSound");
VT_SCHEDULE(slGruntHideReload, tlGruntHideReload, COND_HEAVY_DAMAGE | COND_HEAR_SOUND, AISOUND_DANGER,
            "GruntHideReload");
VT_SCHEDULE(slGruntSweep, tlGruntSweep,
            kDamage | COND_CAN_RANGE_ATTACK1 | COND_CAN_RANGE_ATTACK2 | COND_NEW_ENEMY | COND_HEAR_SOUND,
            AISOUND_WORLD | AISOUND_PLAYER | AISOUND_DANGER, "Grunt Sweep");
VT_SCHEDULE(slGruntRangeAttack1A, tlGruntRangeAttack1A, kRangeInterrupts, AISOUND_DANGER, "Range Attack1A");
VT_SCHEDULE(slGruntRangeAttack1B, tlGruntRangeAttack1B, kRangeInterrupts, AISOUND_DANGER, "Range Attack1B");
VT_SCHEDULE(slGruntRangeAttack2, tlGruntRangeAttack2, 0, 0, "RangeAttack2");
VT_SCHEDULE(slGruntRepel, tlGruntRepel, kRepelInterrupts, kRepelSounds, "Repel");
// Shooting from the rope breaks off only when the enemy is hidden; being hit or hearing something
// does not stop it.
VT_SCHEDULE(slGruntRepelAttack, tlGruntRepelAttack, COND_ENEMY_OCCLUDED, 0, "Repel Attack");
VT_SCHEDULE(slGruntRepelLand, tlGruntRepelLand, kRepelInterrupts, kRepelSounds, "Repel Land");

#undef VT_SCHEDULE

// Who answers the open question: 0 none, 1 a check, 2 a question.
int g_fGruntQuestion;

}  // namespace

LINK_ENTITY_TO_CLASS(monster_human_grunt, CHGrunt)

const SoldierKind gHumanSoldier = {&skilldata_t::sk_hgrunt_health, &skilldata_t::sk_hgrunt_kick,
                                   &skilldata_t::sk_hgrunt_pellets, &skilldata_t::sk_hgrunt_gspeed, false};

// Fields of type ftTime are rebased to the level clock when restored, so a new timer should use
// that type too. The shell model indexes are left out because Precache sets them again.
TYPEDESCRIPTION CHGrunt::m_SaveData[] = {
    DEFINE_FIELD(CHGrunt, m_flNextGrenadeCheck, ftTime), DEFINE_FIELD(CHGrunt, m_flNextPainTime, ftTime),
    DEFINE_FIELD(CHGrunt, m_vecTossVelocity, ftVector),  DEFINE_FIELD(CHGrunt, m_fThrowGrenade, ftBoolean),
    DEFINE_FIELD(CHGrunt, m_fStanding, ftBoolean),        DEFINE_FIELD(CHGrunt, m_fFirstEncounter, ftBoolean),
    DEFINE_FIELD(CHGrunt, m_cClipSize, ftInteger),        DEFINE_FIELD(CHGrunt, m_voicePitch, ftInteger),
    DEFINE_FIELD(CHGrunt, m_iSentence, ftInteger),
};

IMPLEMENT_SAVERESTORE(CHGrunt, CSquadMonster)

const char *const CHGrunt::pGruntSentences[] = {"HG_GREN",   "HG_ALERT", "HG_MONSTER", "HG_COVER",
                                                "HG_THROW",  "HG_CHARGE", "HG_TAUNT"};

// ScheduleFromName searches this list, so a schedule missing from it can't be found by name among
// the soldier's own.
const Schedule_t *const CHGrunt::m_scheduleList[] = {
    &slGruntFail,           &slGruntCombatFail,     &slGruntVictoryDance,
    &slGruntEstablishLineOfFire, &slGruntFoundEnemy, &slGruntCombatFace,
    &slGruntSignalSuppress, &slGruntSuppress,       &slGruntWaitInCover,
    &slGruntTakeCover,      &slGruntGrenadeCover,   &slGruntTossGrenadeCover,
    &slGruntTakeCoverFromBestSound, &slGruntHideReload, &slGruntSweep,
    &slGruntRangeAttack1A,  &slGruntRangeAttack1B,  &slGruntRangeAttack2,
    &slGruntRepel,          &slGruntRepelAttack,    &slGruntRepelLand,
};

// --- start-up ------------------------------------------------------------------------

// What every soldier's start shares: his model and hull, health, senses and
// capabilities.
void CHGrunt::SpawnSoldier(const char *model) {
  // The model has to be precached before set_model, or the engine stops with an error.
  Precache();
  g_engfuncs.set_model(edict(), model);
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kHumanBlood;
  pev->effects = 0;
  // Kind() supplies member pointers into the skill data, so the same code reads whichever health,
  // kick, pellet and launch speed values belong to the soldier's kind.
  pev->health = CreatureHealth(gSkillData.*Kind().health);
  // The field of view is the cosine of the half angle: 0.2 lets him see about 78 degrees to either
  // side.
  m_flFieldOfView = 0.2f;
  m_MonsterState = MS_NONE;

  // For the first second CheckRangeAttack2 does no new test and only hands back m_fThrowGrenade.
  m_flNextGrenadeCheck = gpGlobals->time + 1;
  m_flNextPainTime = gpGlobals->time;
  // Minus one means that no sentence is queued; zero would be a real entry, HG_GREN.
  m_iSentence = -1;
  m_afCapability = CAP_SQUAD | 0x40 | 0x100 | 0x200 | CAP_TURN_HEAD;
  m_fEnemyEluded = 0;
  m_fFirstEncounter = 1;
  // His gun sits 55 units above his origin, which is at his feet because the hull starts at height
  // 0.
  m_HackedGunPos = Vector(0, 0, 55);
}

// Gnawfield's soldier wears the map's model, else a zombie's (spawn flag 64)
// or a soldier's.
const char *CHGrunt::SoldierModel() {
#ifdef VT_GNAWFIELD
  return KeptModel(this, IsZombieVariant(this) ? "models/zgrunt.mdl" : "models/hgrunt.mdl");
#else
  return CreatureModel("models/hgrunt.mdl");
#endif
}

void CHGrunt::Spawn() {
  SpawnSoldier(SoldierModel());
  // A map that gives no weapons gets a rifle and hand grenades, which is 1 + 2 = 3. Any other
  // value is kept as set.
  if (pev->weapons == 0) pev->weapons = HGRUNT_9MMAR | HGRUNT_HANDGRENADE;
  if (pev->weapons & HGRUNT_SHOTGUN) {
    SetBodygroup(GUN_GROUP, GUN_SHOTGUN);
    m_cClipSize = SoldierClip(true);
  } else {
    m_cClipSize = SoldierClip(false);
  }
  // The magazine starts full, so the clip size must be chosen from the weapon bits before this
  // line.
  m_cAmmoLoaded = m_cClipSize;

  // The draw runs from 0 to 99 and 80 to 99 give skin 1, so one soldier in five has it. A launcher
  // without a shotgun forces it below.
  pev->skin = RANDOM_LONG(0, 99) > 79 ? 1 : 0;
  const bool zombie = IsZombieVariant(this);
  // The shotgun is tested first, so a man given both a shotgun and a launcher gets the shotgun's
  // head and keeps the skin he drew. The zombie variant takes other head numbers for the same
  // weapons.
  if (pev->weapons & HGRUNT_SHOTGUN) {
    SetBodygroup(HEAD_GROUP, zombie ? HEAD_COMMANDER : HEAD_SHOTGUN);
  } else if (pev->weapons & HGRUNT_GRENADELAUNCHER) {
    SetBodygroup(HEAD_GROUP, zombie ? HEAD_GRUNT : HEAD_M203);
    pev->skin = 1;
  }
  // The wait is one value shared by everyone who talks. A time left from an earlier level could
  // lie far ahead of this level's clock and keep them all silent.
  CTalkMonster::g_talkWaitTime = 0;
  MonsterInit();
}

void CHGrunt::Precache() {
  static const char *const kSounds[] = {
      "hgrunt/gr_mgun1.wav",  "hgrunt/gr_mgun2.wav",  "hgrunt/gr_die1.wav",    "hgrunt/gr_die2.wav",
      "hgrunt/gr_die3.wav",   "hgrunt/gr_pain1.wav",  "hgrunt/gr_pain2.wav",   "hgrunt/gr_pain3.wav",
      "hgrunt/gr_pain4.wav",  "hgrunt/gr_pain5.wav",  "hgrunt/gr_reload1.wav", "weapons/glauncher.wav",
      "weapons/sbarrel1.wav", "zombie/claw_miss2.wav",
  };
  // SoldierModel is asked again here, so the model precached is the one Spawn puts on.
  g_engfuncs.precache_model(SoldierModel());
  PrecacheSoundList(kSounds);
  if (kSoldierEmptyClick[0] != '\0') g_engfuncs.precache_sound(kSoldierEmptyClick);
  // A restored soldier precaches again after his saved fields are read: he
  // keeps the voice he had.
  if (m_voicePitch == 0) m_voicePitch = RANDOM_LONG(0, 1) == 1 ? 109 + RANDOM_LONG(0, 7) : 100;
  m_iBrassShell = g_engfuncs.precache_model("models/shell.mdl");
  m_iShotgunShell = g_engfuncs.precache_model("models/shotgunshell.mdl");
}

// --- speech --------------------------------------------------------------------------

void CHGrunt::Say(const char *group) {
  SENTENCEG_PlayRndSz(edict(), group, kSentenceVolume, ATTN_NORM, 0, m_voicePitch);
}

// A gagged soldier still calls out in a fight. Every call and answer of a
// soldier asks here first, so Gnawfield's zombie soldier never speaks.
int CHGrunt::FOkToSpeak() {
#ifdef VT_GNAWFIELD
  if (IsZombieVariant(this)) return 0;
#endif
  // The wait is shared, so one soldier speaking holds back the others until the time has passed.
  if (gpGlobals->time <= CTalkMonster::g_talkWaitTime) return 0;
  if ((pev->spawnflags & MONSTER_SF_GAG) && m_MonsterState != MS_COMBAT) return 0;
  return 1;
}

// Speaking starts a shared silence of 1.5 to 2 seconds and drops whatever this soldier had queued,
// so a stale call doesn't follow a fresh one.
void CHGrunt::JustSpoke() {
  CTalkMonster::g_talkWaitTime = gpGlobals->time + RANDOM_FLOAT(1.5f, 2.0f);
  m_iSentence = -1;
}

// A queued sentence waits for its turn; a slot outside the table (a damaged
// save) is dropped as if nothing were queued.
void CHGrunt::SpeakFrom(const char *const *sentences, int count) {
  if (m_iSentence == -1) return;
  if (m_iSentence < 0 || m_iSentence >= count) {
    m_iSentence = -1;
    return;
  }
  // When he may not speak yet the sentence stays queued, and is lost only when a later schedule
  // choice or another call clears it.
  if (!FOkToSpeak()) return;
  Say(sentences[m_iSentence]);
  JustSpoke();
}

// The table and its length are passed in, so SpeakFrom can check the index against whichever table
// it is given.
void CHGrunt::SpeakSentence() { SpeakFrom(pGruntSentences, static_cast<int>(ARRAYSIZE(pGruntSentences))); }

// The open question is shared by the whole file, so one soldier can ask and another, when his idle
// sound comes up, can answer.
void CHGrunt::IdleSound() { IdleChatter(g_fGruntQuestion); }

// With no question open he speaks half the time and picks one of three openers at even odds. With
// one open he always replies, and the reply closes it.
void CHGrunt::IdleChatter(int &question) {
  if (!FOkToSpeak()) return;
  if (!question && RANDOM_LONG(0, 1) != 1) return;
  if (!question) {
    static const struct {
      const char *group;
      int question;
    } kOpeners[] = {{"HG_CHECK", 1}, {"HG_QUEST", 2}, {"HG_IDLE", 0}};
    // Copying the opener's number into the question records which reply fits: 1 after HG_CHECK, 2
    // after HG_QUEST, and 0 after HG_IDLE, which expects none.
    const auto &opener = kOpeners[RANDOM_LONG(0, 2)];
    Say(opener.group);
    question = opener.question;
  } else {
    // A check (1) is answered with HG_CLEAR and a question (2) with HG_ANSWER.
    Say(question == 1 ? "HG_CLEAR" : "HG_ANSWER");
    question = 0;
  }
  JustSpoke();
}

void CHGrunt::PainSound() {
  if (gpGlobals->time <= m_flNextPainTime) return;
  // Two of the seven entries are null, so two draws in seven make no sound. The timer below is set
  // either way, so a silent draw also uses up the second.
  static const char *const kPains[] = {"hgrunt/gr_pain3.wav", "hgrunt/gr_pain4.wav", "hgrunt/gr_pain5.wav",
                                       "hgrunt/gr_pain1.wav", "hgrunt/gr_pain2.wav", nullptr, nullptr};
  const char *pain = kPains[RANDOM_LONG(0, 6)];
  if (pain) EMIT_SOUND_DYN(edict(), CHAN_VOICE, pain, 1, ATTN_NORM, 0, 100);
  m_flNextPainTime = gpGlobals->time + 1;
}

void CHGrunt::DeathSound() {
  static const char *const kDeaths[] = {"hgrunt/gr_die1.wav", "hgrunt/gr_die2.wav", "hgrunt/gr_die3.wav"};
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(kDeaths), 1, ATTN_IDLE, 0, 100);
}

// --- senses and damage ------------------------------------------------------------------

VT_REPLACEABLE int CHGrunt::IRelationship(CBaseEntity *target) {
  // A soldier the map puts on another side (a class of its own) has no
  // quarrel of his own with alien soldiers.
  const bool nemesis = FClassnameIs(target->pev, "monster_alien_grunt") && CreatureClass(0) == 0;
  // The gargantua is a nemesis whatever side the map puts him on; only the alien soldier depends
  // on that.
  if (nemesis || FClassnameIs(target->pev, "monster_gargantua")) return R_NEMESIS;
  return CSquadMonster::IRelationship(target);
}

// The squad shares its sight of the enemy through the leader: a member who sees his own enemy
// refreshes the time, and when it is more than five seconds old a member without sight marks the
// enemy as eluded. CombatSchedule reads that mark to signal when he is found again.
void CHGrunt::PrescheduleThink() {
  if (!InSquad() || !m_hEnemy.Get()) return;
  CSquadMonster *leader = MySquadLeader();
  if (HasConditions(COND_SEE_ENEMY)) {
    leader->m_flLastEnemySightTime = gpGlobals->time;
  } else if (gpGlobals->time - leader->m_flLastEnemySightTime > 5) {
    leader->m_fEnemyEluded = 1;
  }
}

// The helmet takes the edge off small hits.
void CHGrunt::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) {
  constexpr int kHelmetHitGroup = 11;
  if (tr->hit_group == kHelmetHitGroup) {
    // Only this head has a helmet, and only against these damage types. A hit of 50 becomes 30;
    // one of 12 would become -8, so it glances off and counts as 0.01.
    if (GetBodygroup(HEAD_GROUP) == HEAD_GRUNT && (damage_bits & (DMG_BULLET | DMG_SLASH | DMG_BLAST | DMG_CLUB))) {
      damage -= 20;
      if (damage <= 0) {
        UTIL_Ricochet(tr->end_position, 1.0f);
        damage = 0.01f;
      }
    }
    // Helmet hits are passed on as head hits whether or not they were softened, so the base class
    // handles them as it does any other head hit.
    tr->hit_group = HITGROUP_HEAD;
  }
  CSquadMonster::TraceAttack(attacker, damage, direction, tr, damage_bits);
}

int CHGrunt::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // A hit shows that the spot doesn't shelter him, so he no longer counts himself as in cover.
  Forget(MEM_IN_COVER);
  return CSquadMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CHGrunt::GibMonster() {
  // A gun dropped earlier by the animation event leaves GUN_NONE here, which keeps gibbing from
  // dropping a second one. This runs before the base call, while the body and its attachment are
  // still there.
  if (GetBodygroup(GUN_GROUP) != GUN_NONE) {
    Vector at, angles;
    GetAttachment(0, at, angles);
    DropGun(at, angles, at, true);
  }
  CSquadMonster::GibMonster();
}

// The gun (and the launcher's grenades) left on the ground; gibbing flings them.
void CHGrunt::DropGun(const Vector &at, const Vector &angles, const Vector &ammoAt, bool fling) {
  if (KeepsGun()) return;
  const char *gun = (pev->weapons & HGRUNT_SHOTGUN) ? "weapon_shotgun" : "weapon_9mmAR";
  // The second entry stays null unless he carries a launcher, and the fling loop skips nulls.
  CBaseEntity *items[2] = {DropItem(gun, at, angles), nullptr};
  if (pev->weapons & HGRUNT_GRENADELAUNCHER) items[1] = DropItem("ammo_ARgrenades", ammoAt, angles);
  if (!fling) return;
  for (CBaseEntity *item : items) {
    if (!item) continue;
    // Braces: the draws are taken x, y, z in this order whatever the compiler
    // (a call's arguments have no order; two builds would fling it apart).
    item->pev->velocity = Vector{RANDOM_FLOAT(-100, 100), RANDOM_FLOAT(-100, 100), RANDOM_FLOAT(200, 300)};
    item->pev->avelocity = Vector(0, RANDOM_FLOAT(200, 400), 0);
  }
}

// --- attacks --------------------------------------------------------------------------

// Other creatures and bio-weapons are kicked only when they come close.
int CHGrunt::CheckMeleeAttack1(float dot, float distance) {
  CBaseEntity *enemy = m_hEnemy;
  // An enemy that is not a monster is never kicked.
  if (!enemy || !enemy->MyMonsterPointer()) return 0;
  // The dot product of 0.7 allows about 45 degrees to either side. The reach of 64 is a little
  // less than the 70 units that Kick sweeps, so an enemy who qualifies is still within the swing.
  if (distance > 64 || dot < 0.7f) return 0;
  const int cls = enemy->Classify();
  return cls != CLASS_ALIEN_BIOWEAPON && cls != CLASS_PLAYER_BIOWEAPON;
}

// The cheap tests come first and the trace last. A dot product of 0.5 allows 60 degrees to either
// side, and NoFriendlyFire keeps him from counting a shot as possible with a mate in the way.
int CHGrunt::CheckRangeAttack1(float dot, float distance) {
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy || HasConditions(COND_ENEMY_OCCLUDED) || distance > kGunRange || dot < 0.5f || !NoFriendlyFire())
    return 0;
  // Other monsters this close are left to the kick; a player is still shot at point-blank range.
  if (!enemy->IsPlayer() && distance <= 64) return 0;
  const Vector gun = GetGunPosition();
  TraceResult tr;
  // Monsters and glass don't block this line, so he will fire through a window. A fraction of 1
  // means that it reached the target without meeting a wall.
  UTIL_TraceLine(gun, enemy->BodyTarget(gun), ignore_monsters, ignore_glass, edict(), &tr);
  return tr.fraction == 1.0f;
}

// It always returns 0, so a caller can refuse, clear the old verdict and put off the next test in
// a single return.
int CHGrunt::GrenadeRefused(float retryIn) {
  m_flNextGrenadeCheck = gpGlobals->time + retryIn;
  m_fThrowGrenade = 0;
  return 0;
}

// Hand grenades roll to the feet or land where the enemy was last seen;
// launched ones lead a visible enemy.
Vector CHGrunt::GrenadeTarget(CBaseEntity *enemy) {
  if (pev->weapons & HGRUNT_HANDGRENADE) {
    // Half the throws use the enemy's present position at the height of his feet; the others go to
    // where he was last seen.
    if (RANDOM_LONG(0, 1) == 1) return Vector(enemy->pev->origin.x, enemy->pev->origin.y, enemy->pev->absmin.z);
    return m_vecEnemyLKP;
  }
  // The difference between body target and origin lifts the aim from the last known origin to the
  // height of the body.
  Vector target = m_vecEnemyLKP + (enemy->BodyTarget(pev->origin) - enemy->pev->origin);
  // The lead is flight time multiplied by the enemy's velocity. A target 400 units off at a launch
  // speed of 800 is half a second away, so an enemy running at 200 is led by 100 units.
  const float speed = gSkillData.*Kind().gspeed;
  // Without a launch speed there is nothing to lead by (and the throw fails).
  if (HasConditions(COND_SEE_ENEMY) && speed > 0)
    target = target + enemy->pev->velocity * ((target - pev->origin).Length() / speed);
  return target;
}

int CHGrunt::CheckRangeAttack2(float, float) {
  if (!(pev->weapons & (HGRUNT_HANDGRENADE | HGRUNT_GRENADELAUNCHER))) return 0;
  // He doesn't throw on the move. The verdict is cleared without touching the timer, so he may
  // test again as soon as he stops.
  if (m_flGroundSpeed != 0) {
    m_fThrowGrenade = 0;
    return 0;
  }
  // Between full tests the last verdict stands, which saves the squad search and the arc traces on
  // most calls.
  if (gpGlobals->time < m_flNextGrenadeCheck) return m_fThrowGrenade;
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return GrenadeRefused(1);
  // An enemy in the air, not in liquid, and last seen above the soldier's head is refused. The
  // timer is left alone, so the test is repeated on the next call.
  if (!(enemy->pev->flags & FL_ONGROUND) && !UTIL_InLiquid(enemy->pev) && m_vecEnemyLKP.z > pev->absmax.z) {
    m_fThrowGrenade = 0;
    return 0;
  }
  const Vector target = GrenadeTarget(enemy);
  if (InSquad() && SquadMemberInRange(target, kGrenadeClearance)) return GrenadeRefused(1);
  // Only level distance counts: a target 500 units straight below is still refused, because the
  // grenade would come down beside him.
  if ((target - pev->origin).Make2D().Length() <= kGrenadeClearance) return GrenadeRefused(1);

  // A man with both kinds lobs by hand. SetActivity also puts hand grenades first, so the
  // animation fits the velocity worked out here.
  const bool lob = (pev->weapons & HGRUNT_HANDGRENADE) != 0;
  const Vector toss = lob ? VecCheckToss(pev, GetGunPosition(), target, 0.5f)
                          : VecCheckThrow(pev, GetGunPosition(), target, gSkillData.*Kind().gspeed, 0.5f);
  // A zero vector is how both tests report that no clear arc exists.
  if (toss == Vector(0, 0, 0)) return GrenadeRefused(1);
  // The velocity is kept because the grenade leaves later, at the animation event; meanwhile
  // RunTask turns him to face along it.
  m_vecTossVelocity = toss;
  m_fThrowGrenade = 1;
  // Adding 0 makes a lob be tested anew on the next call, while a launch verdict is trusted for
  // 0.3 seconds.
  m_flNextGrenadeCheck = gpGlobals->time + (lob ? 0 : 0.3f);
  return 1;
}

// It sweeps a small hull from the middle of his body 70 units ahead, so a target slightly off the
// line is still caught. The direction vectors it makes are used by the kick event afterwards.
CBaseEntity *CHGrunt::Kick() {
  UTIL_MakeVectors(pev->angles);
  const Vector start = pev->origin + Vector(0, 0, pev->size.z * 0.5f);
  TraceResult tr;
  UTIL_TraceHull(start, start + gpGlobals->forward * 70, dont_ignore_monsters, head_hull, edict(), &tr);
  return tr.hit ? CBaseEntity::Instance(tr.hit) : nullptr;
}

void CHGrunt::FireGun(const Vector &spread, int shots, int bulletType, int shell, int bounce, int tracerFrequency) {
  const Vector source = GetGunPosition();
  const Vector direction = ShootAtEnemy(source);
  UTIL_MakeVectors(pev->angles);
  // Declared this way, the three draws are made in order: right, up, forward. Moving them into the
  // sum below would leave their order open.
  const float right = RANDOM_FLOAT(40, 90), up = RANDOM_FLOAT(75, 200), forward = RANDOM_FLOAT(-40, 40);
  const Vector shellVelocity = gpGlobals->right * right + gpGlobals->up * up + gpGlobals->forward * forward;
  EjectBrass(source - direction * 24, shellVelocity, pev->angles.y, shell, bounce);
  // A negative frequency asks for the default: a tracer every fourth bullet from the rifle and
  // none from other ammunition.
  if (tracerFrequency < 0) tracerFrequency = bulletType == BULLET_MONSTER_MP5 ? 4 : 0;
  FireBullets(shots, source, direction, spread, kGunRange, bulletType, tracerFrequency);
  pev->effects |= EF_MUZZLEFLASH;
  // One call costs one round whatever the number of shots, so a shotgun blast of many pellets uses
  // a single shell.
  --m_cAmmoLoaded;
  // The body leans up or down to match the pitch of the shot.
  SetBlending(0, UTIL_VecToAngles(direction).x);
}

// Shots in a soldier's magazine: Hollowmere's hold fewer.
int CHGrunt::SoldierClip(bool shotgun) {
  return shotgun ? g_LibraryData.soldier_shotgun_clip : g_LibraryData.soldier_rifle_clip;
}

bool CHGrunt::KeepsGun() const { return (pev->spawnflags & kKeepsGunFlag) != 0; }

// The stock line's scripts leave a creature's attacks to its enemy.
VT_REPLACEABLE bool ScriptAimsAttacks(const CBaseMonster &) { return false; }

// A script may have him fire at its target, enemy or not.
bool CHGrunt::HasSomethingToShoot() { return ScriptAimsAttacks(*this) || m_hEnemy.Get() != nullptr; }

// The stock soldier's magazine never stops a shot.
VT_REPLACEABLE bool CHGrunt::EmptyMagazine() { return false; }

// A script has him lob it onto its target, or up ahead.
void CHGrunt::ScriptedToss(Vector &toss) {
  if (!ScriptAimsAttacks(*this)) return;
  // Zero is also what VecCheckToss gives on failure, so the one test at the end covers a missing
  // target, an aim that doesn't hold and a blocked arc.
  toss = Vector(0, 0, 0);
  CBaseEntity *target = m_hTargetEnt;
  if (target && ScriptedAimHolds()) toss = VecCheckToss(pev, GetGunPosition(), target->pev->origin, 0.5f);
  if (toss == Vector(0, 0, 0)) toss = ScriptedLob(gSkillData.*Kind().gspeed);
}

// A script has him fire it at its target as the throw test gives it, or up
// ahead.
void CHGrunt::ScriptedLaunch(Vector &launch) {
  if (!ScriptAimsAttacks(*this)) return;
  CBaseEntity *target = m_hTargetEnt;
  launch = target && ScriptedAimHolds()
               ? VecCheckThrow(pev, GetGunPosition(), target->pev->origin, gSkillData.*Kind().gspeed, 0.5f)
               : ScriptedLob(gSkillData.*Kind().gspeed);
}

const char *CHGrunt::BurstSound() { return RANDOM_LONG(0, 1) == 1 ? "hgrunt/gr_mgun1.wav" : "hgrunt/gr_mgun2.wav"; }

VT_REPLACEABLE const char *CHGrunt::FireBurst() {
  Shoot();
  return BurstSound();
}

void CHGrunt::Shoot() {
  // Returning before FireGun means that no brass, flash or round is spent.
  if (!HasSomethingToShoot() || EmptyMagazine()) return;
  FireGun(kCone10, 1, BULLET_MONSTER_MP5, m_iBrassShell, TE_BOUNCE_SHELL);
}

void CHGrunt::Shotgun() {
  if (HasSomethingToShoot())
    FireGun(kCone15, static_cast<int>(gSkillData.*Kind().pellets), BULLET_PLAYER_BUCKSHOT, m_iShotgunShell,
            TE_BOUNCE_SHOTSHELL);
}

void CHGrunt::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case HGRUNT_AE_DROP_GUN: {
      // The event does nothing once the gun is gone. Below, the hands are emptied so that a later
      // gibbing finds GUN_NONE and drops nothing more.
      if (GetBodygroup(GUN_GROUP) == GUN_NONE) break;
      Vector at, angles;
      GetAttachment(0, at, angles);
      SetBodygroup(GUN_GROUP, GUN_NONE);
      DropGun(at, angles, BodyTarget(pev->origin), false);
      break;
    }
    case HGRUNT_AE_RELOAD:
      EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "hgrunt/gr_reload1.wav", 1, ATTN_NORM, 0, 100);
      m_cAmmoLoaded = m_cClipSize;
      // The condition is cleared at once; left set, it would make CombatSchedule choose the reload
      // again although the magazine is full.
      ClearConditions(COND_NO_AMMO_LOADED);
      break;
    case HGRUNT_AE_GREN_TOSS: {
      UTIL_MakeVectors(pev->angles);
      Vector toss = m_vecTossVelocity;
      ScriptedToss(toss);
      CGrenade::ShootTimed(pev, GetGunPosition(), toss, 3.5f);
      // Clearing the verdict and setting the timer keep CheckRangeAttack2 from offering the same
      // throw again for six seconds.
      m_fThrowGrenade = 0;
      m_flNextGrenadeCheck = gpGlobals->time + 6;
      break;
    }
    case HGRUNT_AE_GREN_LAUNCH: {
      EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "weapons/glauncher.wav", 0.8f, ATTN_NORM, 0, 100);
      Vector launch = m_vecTossVelocity;
      ScriptedLaunch(launch);
      CGrenade::ShootContact(pev, GetGunPosition(), launch);
      m_fThrowGrenade = 0;
      // On hard he may launch again after two to five seconds instead of six.
      m_flNextGrenadeCheck = gpGlobals->time + (g_iSkillLevel == kSkillHard ? RANDOM_FLOAT(2, 5) : 6);
      break;
    }
    case HGRUNT_AE_GREN_DROP:
      UTIL_MakeVectors(pev->angles);
      // With no velocity the grenade simply drops where it appears: 17 units ahead, 27 to his left
      // (minus right) and 6 up, on a three-second fuse.
      CGrenade::ShootTimed(pev,
                           pev->origin + gpGlobals->forward * 17 - gpGlobals->right * 27 + gpGlobals->up * 6,
                           Vector(0, 0, 0), 3);
      break;
    // The first event of a burst makes the sound and puts a combat noise of radius 384 into the
    // world for other monsters to hear. The later two only fire, since the burst's sample has
    // already started.
    case HGRUNT_AE_BURST1: {
      const bool shotgun = (pev->weapons & HGRUNT_SHOTGUN) != 0;
      const char *sample = "weapons/sbarrel1.wav";
      if (shotgun) {
        Shotgun();
      } else {
        sample = FireBurst();
      }
      EMIT_SOUND_DYN(edict(), CHAN_WEAPON, sample, 1, ATTN_NORM, 0, 100);
      CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 384, 0.3f);
      break;
    }
    case HGRUNT_AE_BURST2:
    case HGRUNT_AE_BURST3:
      Shoot();
      break;
    case HGRUNT_AE_KICK: {
      CBaseEntity *hurt = Kick();
      if (!hurt) break;
      // Kick made the vectors from the soldier's angles.
      hurt->pev->punchangle.x = 15;
      // The victim's own motion is kept and a push of 100 forward and 50 up is added to it.
      hurt->pev->velocity = hurt->pev->velocity + gpGlobals->forward * 100 + gpGlobals->up * 50;
      hurt->TakeDamage(pev, pev, gSkillData.*Kind().kick, DMG_CLUB);
      break;
    }
    case HGRUNT_AE_CAUGHT_ENEMY:
      if (FOkToSpeak()) {
        Say("HG_ALERT");
        JustSpoke();
      }
      break;
    default:
      CSquadMonster::HandleAnimEvent(event);
      break;
  }
}

// --- activities ------------------------------------------------------------------------

void CHGrunt::SetYawSpeed() {
  switch (m_Activity) {
    case ACT_IDLE:
    case ACT_RUN:
      pev->yaw_speed = 150;
      break;
    case ACT_WALK:
    case ACT_TURN_LEFT:
    case ACT_TURN_RIGHT:
      pev->yaw_speed = 180;
      break;
    case ACT_RANGE_ATTACK1:
    case ACT_RANGE_ATTACK2:
    case ACT_MELEE_ATTACK1:
    case ACT_MELEE_ATTACK2:
      pev->yaw_speed = 120;
      break;
    case ACT_FLY:
    case ACT_GLIDE:
      pev->yaw_speed = 30;
      break;
    default:
      pev->yaw_speed = 90;
      break;
  }
}

void CHGrunt::SetActivity(Activity activity) {
#ifdef VT_GNAWFIELD
  // Landed, he lets go of the rope he wore.
  if (activity == ACT_LAND && GetBodygroup(ROPE_GROUP) == 1) SetBodygroup(ROPE_GROUP, 0);
#endif
  const bool shotgun = (pev->weapons & HGRUNT_SHOTGUN) != 0;
  int sequence;
  switch (activity) {
    case ACT_RANGE_ATTACK1:
      // These sequences are looked up by name because one activity has four forms, by weapon and
      // by stance, which the activity number alone can't tell apart.
      if (shotgun) {
        sequence = LookupSequence(m_fStanding ? "standing_shotgun" : "crouching_shotgun");
      } else {
        sequence = LookupSequence(m_fStanding ? "standing_mp5" : "crouching_mp5");
      }
      break;
    case ACT_RANGE_ATTACK2:
      if (pev->weapons & HGRUNT_HANDGRENADE) {
        sequence = LookupSequence("throwgrenade");
      } else if ((pev->weapons & HGRUNT_GRENADELAUNCHER) || !kGruntNeedsGrenades) {
        sequence = LookupSequence("launchgrenade");
      } else {
        ALERT(at_console, "No grenades available. ");
        // PlaySequence receives this value and falls back to sequence 0 with a console message.
        sequence = ACTIVITY_NOT_AVAILABLE;
      }
      break;
    case ACT_RUN:
    case ACT_WALK:
      // A badly hurt soldier limps.
      sequence = LookupActivity(pev->health <= kLimp ? (activity == ACT_RUN ? ACT_RUN_HURT : ACT_WALK_HURT)
                                                     : activity);
      break;
    case ACT_IDLE:
      // In combat the activity itself is the combat idle, and it turns as that does.
      if (m_MonsterState == MS_COMBAT) activity = ACT_IDLE_ANGRY;
      sequence = LookupActivity(activity);
      break;
    default:
      sequence = LookupActivity(activity);
      break;
  }
  PlaySequence(activity, sequence);
}

void CHGrunt::PlaySequence(Activity activity, int sequence) {
  // Setting both marks the change as done, so the framework sees no activity still to be reached.
  m_Activity = activity;
  m_IdealActivity = activity;
  if (sequence == ACTIVITY_NOT_AVAILABLE) {
    ALERT(at_console, "%s has no sequence for act:%d\n", STRING(pev->classname), activity);
    pev->sequence = 0;
    return;
  }
  // A looping sequence already playing goes on from its present frame; a changed sequence or one
  // that doesn't loop starts over. The test must come before pev->sequence is overwritten.
  if (pev->sequence != sequence || !m_fSequenceLoops) pev->frame = 0;
  pev->sequence = sequence;
  ResetSequenceInfo();
  // The turning speed depends on m_Activity, so this has to follow its assignment.
  SetYawSpeed();
}

// --- schedules -------------------------------------------------------------------------

const Schedule_t *CHGrunt::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CSquadMonster::ScheduleFromName(name);
}

void CHGrunt::StartTask(const Task_t *task) {
  // The status is set before the switch because some tasks complete at once below, and setting it
  // later would undo that.
  m_iTaskStatus = TS_RUNNING;
  switch (task->iTask) {
    case TASK_GRUNT_CHECK_FIRE:
      // The task completes even when a mate is in the way; the condition is what stops the shot,
      // by interrupting the schedule.
      if (!NoFriendlyFire()) SetConditions(COND_GRUNT_NOFIRE);
      TaskComplete();
      break;
    case TASK_GRUNT_SPEAK_SENTENCE:
      SpeakSentence();
      TaskComplete();
      break;
    case TASK_WALK_PATH:
    case TASK_RUN_PATH:
      Forget(MEM_IN_COVER);
      CSquadMonster::StartTask(task);
      break;
    case TASK_RELOAD:
      m_IdealActivity = ACT_RELOAD;
      break;
    // Nothing to prepare: RunTask does the turning and ends the task once he faces the toss.
    case TASK_GRUNT_FACE_TOSS_DIR:
      break;
    case TASK_FACE_IDEAL:
    case TASK_FACE_ENEMY:
      CSquadMonster::StartTask(task);
      // The base call may choose a turning activity; on the rope it is replaced with the glide, so
      // this has to come after it.
      if (pev->movetype == MOVETYPE_FLY) m_IdealActivity = ACT_GLIDE;
      break;
    default:
      CSquadMonster::StartTask(task);
      break;
  }
}

void CHGrunt::RunTask(const Task_t *task) {
  if (task->iTask != TASK_GRUNT_FACE_TOSS_DIR) {
    CSquadMonster::RunTask(task);
    return;
  }
  // The velocity is used only as a direction; stretching it 64 times gives a point far off to
  // face.
  MakeIdealYaw(pev->origin + m_vecTossVelocity * 64);
  ChangeYaw(static_cast<int>(pev->yaw_speed));
  if (FacingIdeal()) TaskComplete();
}

const Schedule_t *CHGrunt::TakeCoverSchedule() {
  if (!InSquad()) return RANDOM_LONG(0, 1) ? &slGruntTakeCover : &slGruntGrenadeCover;
  // The slot is asked for last, so it isn't requested unless the skill level and a possible throw
  // already allow the grenade.
  if (g_iSkillLevel == kSkillHard && HasConditions(COND_CAN_RANGE_ATTACK2) && OccupySlot(SLOT_GRENADE)) {
    if (FOkToSpeak()) {
      Say("HG_THROW");
      JustSpoke();
    }
    return &slGruntTossGrenadeCover;
  }
  return &slGruntTakeCover;
}

// On the rope a fall slower than 128 is sped up each time.
const Schedule_t *CHGrunt::RepelSchedule(const Schedule_t *schedule) {
  // At -100 the fall becomes -132 and later calls leave it alone. Exactly -128 is already fast
  // enough.
  if (pev->velocity.z > -128) pev->velocity.z -= 32;
  return schedule;
}

const Schedule_t *CHGrunt::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_TAKE_COVER_FROM_ENEMY:
      return TakeCoverSchedule();
    case SCHEDULE_TAKE_COVER_FROM_BEST_SOUND:
      return &slGruntTakeCoverFromBestSound;
    case SCHED_GRUNT_TAKECOVER_FAILED:
      // When cover can't be found he fights if he has a shot and an attack slot; otherwise he
      // falls back to the fail schedule.
      if (HasConditions(COND_CAN_RANGE_ATTACK1) && OccupySlot(SLOT_ENGAGE))
        return GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
      return GetScheduleOfType(SCHEDULE_FAIL);
    case SCHED_GRUNT_ELOF_FAIL:
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
    case SCHED_GRUNT_ESTABLISH_LINE_OF_FIRE:
      return &slGruntEstablishLineOfFire;
    case SCHEDULE_RANGE_ATTACK1:
      // The stance is drawn again one time in ten, and half of those draws give the same stance,
      // so it changes about once in twenty attacks.
      if (RANDOM_LONG(0, 9) == 0) m_fStanding = RANDOM_LONG(0, 1);
      return m_fStanding ? &slGruntRangeAttack1B : &slGruntRangeAttack1A;
    case SCHEDULE_RANGE_ATTACK2:
      return &slGruntRangeAttack2;
    case SCHEDULE_COMBAT_FACE:
      return &slGruntCombatFace;
    case SCHED_GRUNT_WAIT_FACE_ENEMY:
      return &slGruntWaitInCover;
    case SCHED_GRUNT_SWEEP:
      return &slGruntSweep;
    case SCHED_GRUNT_COVER_AND_RELOAD:
      return &slGruntHideReload;
    case SCHED_GRUNT_FOUND_ENEMY:
      return &slGruntFoundEnemy;
    case SCHEDULE_VICTORY_DANCE:
      // In a squad only the leader goes to the body; the others use the plain fail schedule, which
      // leaves them standing idle.
      return InSquad() && !IsLeader() ? &slGruntFail : &slGruntVictoryDance;
    case SCHED_GRUNT_SUPPRESS: {
      CBaseEntity *enemy = m_hEnemy;
      if (enemy && enemy->IsPlayer() && m_fFirstEncounter) {
        // Cleared here, so the signal is given for the first player he suppresses and not again.
        m_fFirstEncounter = 0;
        return &slGruntSignalSuppress;
      }
      return &slGruntSuppress;
    }
    case SCHEDULE_FAIL:
      return m_hEnemy.Get() ? &slGruntCombatFail : &slGruntFail;
    case SCHED_GRUNT_REPEL:
      return RepelSchedule(&slGruntRepel);
    case SCHED_GRUNT_REPEL_ATTACK:
      return RepelSchedule(&slGruntRepelAttack);
    case SCHED_GRUNT_REPEL_LAND:
      return &slGruntRepelLand;
    default:
      return CSquadMonster::GetScheduleOfType(type);
  }
}

const Schedule_t *CHGrunt::UrgentSchedule() {
  // Each new choice starts by dropping an unspoken sentence. CombatSchedule may queue one after
  // this, so it belongs to the schedule chosen with it.
  m_iSentence = -1;
  // MOVETYPE_FLY is the only sign that he is on a rope, set by RappellingGrunt. On the ground it
  // must go back to MOVETYPE_STEP, or each later choice would treat him as still sliding.
  if (pev->movetype == MOVETYPE_FLY && m_MonsterState != MS_PRONE) {
    if (pev->flags & FL_ONGROUND) {
      pev->movetype = MOVETYPE_STEP;
      return GetScheduleOfType(SCHED_GRUNT_REPEL_LAND);
    }
    return GetScheduleOfType(m_MonsterState == MS_COMBAT ? SCHED_GRUNT_REPEL_ATTACK : SCHED_GRUNT_REPEL);
  }
  if (HasConditions(COND_HEAR_SOUND)) {
    CSound *sound = PBestSound();
    if (sound && (sound->m_iTypeBits & AISOUND_DANGER)) {
      if (FOkToSpeak()) {
        Say("HG_GREN");
        JustSpoke();
      }
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
    }
  }
  return nullptr;
}

// The rope and danger come before the fight, the fight before the framework's choice; a null from
// either helper passes control on.
const Schedule_t *CHGrunt::GetSchedule() {
  if (const Schedule_t *urgent = UrgentSchedule()) return urgent;
  if (m_MonsterState == MS_COMBAT) {
    const Schedule_t *combat = CombatSchedule();
    if (combat) return combat;
  }
  return CSquadMonster::GetSchedule();
}

// The fight, first match wins; null hands the choice to the framework.
const Schedule_t *CHGrunt::CombatSchedule() {
  // The framework deals with a dead enemy, before a leftover condition can start an attack on him.
  if (HasConditions(COND_ENEMY_DEAD)) return CSquadMonster::GetSchedule();

  if (HasConditions(COND_NEW_ENEMY) && InSquad()) {
    MySquadLeader()->m_fEnemyEluded = 0;
    // On a new enemy the followers scatter to cover and the leader alone calls out and opens fire
    // or moves up.
    if (!IsLeader()) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
    if (Kind().leaderReports) ALERT(at_aiconsole, "leader spotted player!\n");
    CBaseEntity *enemy = m_hEnemy;
    if (FOkToSpeak() && enemy) {
      const int cls = enemy->Classify();
      if (enemy->IsPlayer()) {
        Say("HG_ALERT");
      } else if (cls != CLASS_PLAYER_ALLY && cls != CLASS_HUMAN_PASSIVE && cls != CLASS_MACHINE) {
        Say("HG_MONST");
      }
      JustSpoke();
    }
    return GetScheduleOfType(HasConditions(COND_CAN_RANGE_ATTACK1) ? SCHED_GRUNT_SUPPRESS
                                                                    : SCHED_GRUNT_ESTABLISH_LINE_OF_FIRE);
  }
  // A lone soldier with a new enemy takes neither this block nor the one above and goes straight
  // to the last test. In this block, earlier tests win: reloading over damage, damage over
  // attacks.
  if (!HasConditions(COND_NEW_ENEMY)) {
    if (HasConditions(COND_NO_AMMO_LOADED)) return GetScheduleOfType(SCHED_GRUNT_COVER_AND_RELOAD);
    if (HasConditions(COND_LIGHT_DAMAGE)) {
      // The draw is 0 to 99 and 0 to 90 count, so he runs for cover 91 times in 100 and flinches
      // otherwise. With no enemy to hide from he only flinches.
      if (RANDOM_LONG(0, 99) <= 90 && m_hEnemy.Get()) {
        // The call is queued, not spoken, so that it is heard when the cover schedule reaches its
        // speaking task, after a hiding place has been found.
        if (FOkToSpeak()) m_iSentence = kQueuedCover;
        return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
      }
      return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
    }
    if (HasConditions(COND_CAN_MELEE_ATTACK1)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
    if ((pev->weapons & HGRUNT_GRENADELAUNCHER) && HasConditions(COND_CAN_RANGE_ATTACK2) &&
        OccupySlot(SLOT_GRENADE))
      return GetScheduleOfType(SCHEDULE_RANGE_ATTACK2);
    if (HasConditions(COND_CAN_RANGE_ATTACK1)) {
      // An enemy lost for a while and now found looking away is pointed out first. Clearing the
      // leader's mark keeps the rest of the squad from repeating the signal.
      if (InSquad() && MySquadLeader()->m_fEnemyEluded && !HasConditions(COND_ENEMY_FACING_ME)) {
        MySquadLeader()->m_fEnemyEluded = 0;
        return GetScheduleOfType(SCHED_GRUNT_FOUND_ENEMY);
      }
      // Firing slots are limited, so a man without one tries a grenade and, failing that, goes to
      // cover.
      if (OccupySlot(SLOT_ENGAGE)) return GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
      if (HasConditions(COND_CAN_RANGE_ATTACK2) && OccupySlot(SLOT_GRENADE))
        return GetScheduleOfType(SCHEDULE_RANGE_ATTACK2);
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
    }
    if (HasConditions(COND_ENEMY_OCCLUDED)) {
      if (HasConditions(COND_CAN_RANGE_ATTACK2) && OccupySlot(SLOT_GRENADE)) {
        if (FOkToSpeak()) {
          Say("HG_THROW");
          JustSpoke();
        }
        return GetScheduleOfType(SCHEDULE_RANGE_ATTACK2);
      }
      // Against a hidden enemy a slot holder charges for a clear shot; without a slot he holds his
      // ground and may taunt.
      if (OccupySlot(SLOT_ENGAGE)) {
        if (FOkToSpeak()) m_iSentence = kQueuedCharge;
        return GetScheduleOfType(SCHED_GRUNT_ESTABLISH_LINE_OF_FIRE);
      }
      if (FOkToSpeak() && RANDOM_LONG(0, 1)) {
        Say("HG_TAUNT");
        JustSpoke();
      }
      return GetScheduleOfType(SCHEDULE_STANDOFF);
    }
  }
  if (HasConditions(COND_SEE_ENEMY) && !HasConditions(COND_CAN_RANGE_ATTACK1))
    return GetScheduleOfType(SCHED_GRUNT_ESTABLISH_LINE_OF_FIRE);
  return nullptr;
}

#ifdef VT_GNAWFIELD
// A soldier killed on his rope lets go of it.
void CHGrunt::Killed(entvars_t *attacker, int gib) {
  if (GetBodygroup(ROPE_GROUP) == 1) SetBodygroup(ROPE_GROUP, 0);
  CSquadMonster::Killed(attacker, gib);
}
#endif

// --- the rope --------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(monster_grunt_repel, CHGruntRepel)

void CHGruntRepel::Spawn() {
  Precache();
  pev->solid = SOLID_NOT;
  SetUse(&CHGruntRepel::RepelUse);
}

void CHGruntRepel::Precache() {
  // The soldier is created only when the spawner is used, too late to load models and sounds, so
  // they are loaded now.
  UTIL_PrecacheOther(RepelledClass());
  m_iSpriteTexture = g_engfuncs.precache_model("sprites/rope.spr");
}

// Builds a soldier in mid-air and sets him falling at 128 to 196 units a second, optionally with a
// rope. fall is the fraction of kRepelReach down to the floor. It returns null when the class
// can't be made or isn't a monster.
CBaseMonster *RappellingGrunt(const Vector &at, const Vector &angles, float fall, bool rope, const char *soldier) {
  CBaseEntity *made = CBaseEntity::Create(soldier, at, angles);
  CBaseMonster *grunt = made ? made->MyMonsterPointer() : nullptr;
  if (!grunt) return nullptr;
  // Flying keeps gravity off him, so he slides at a controlled speed; it also tells UrgentSchedule
  // to use the rope schedules.
  grunt->pev->movetype = MOVETYPE_FLY;
  grunt->pev->velocity = Vector(0, 0, RANDOM_FLOAT(-196, -128));
  grunt->SetActivity(ACT_GLIDE);
  if (!rope) return grunt;

  // No rope when the entities have run out; the soldier still comes down.
  if (CBeam *line = CBeam::BeamCreate("sprites/rope.spr", 10)) {
    line->PointEntInit(at + Vector(0, 0, 112), grunt->entindex());
    line->SetFlags(kRopeSolid);
    line->SetColor(255, 255, 255);
    line->SetThink(&CBaseEntity::SUB_Remove);
    // Distance over speed, plus half a second; the minus cancels the negative velocity. A drop of
    // 320 units at -160 gives 2 + 0.5, so the rope goes 2.5 seconds after he starts.
    line->SetNextThink(-kRepelReach * fall / grunt->pev->velocity.z + 0.5f);
  }
  return grunt;
}

// The soldier slides down toward the floor below. A spawner works once.
void CHGruntRepel::RepelUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  TraceResult tr;
  // The trace gives both results he needs: the fraction times the rope's life and the end point
  // becomes his destination after landing.
  UTIL_TraceLine(pev->origin, pev->origin + Vector(0, 0, -kRepelReach), dont_ignore_monsters, edict(), &tr);
  const bool ownRope = (pev->spawnflags & kOwnRopeFlag) != 0;
  if (CBaseMonster *grunt = RappellingGrunt(pev->origin, pev->angles, tr.fraction, !ownRope, RepelledClass())) {
    grunt->m_vecLastPosition = tr.end_position;
#ifdef VT_GNAWFIELD
    // He takes the spawner's AI trigger and fading corpse.
    grunt->m_iTriggerCondition = m_iTriggerCondition;
    grunt->m_iszTriggerTarget = m_iszTriggerTarget;
    if (pev->spawnflags & MONSTER_SF_FADE_CORPSE) grunt->pev->spawnflags |= MONSTER_SF_FADE_CORPSE;
    // With his own rope no beam is made; the model shows one until he lands or dies.
    if (ownRope) grunt->SetBodygroup(ROPE_GROUP, 1);
#endif
  }
  // The spawner goes even if no soldier could be made, so a failed use isn't tried again.
  UTIL_Remove(this);
}

// --- the corpse ------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(monster_hgrunt_dead, CDeadHGrunt)

const char *const CDeadHGrunt::m_szPoses[] = {"deadstomach", "deadside", "deadsitting"};

void CDeadHGrunt::KeyValue(KeyValueData *kvd) {
  if (!ReadPoseKey(kvd, &m_iPose)) CBaseMonster::KeyValue(kvd);
}

// The corpse's skin, head and gun by its body value, of the bodies its line
// knows (kDeadGruntBodies); the gun is taken from the weapons value where
// the line reads it (kDeadGruntGuns), unless the body shows none.
void CDeadHGrunt::DressCorpse() {
  constexpr int kKeep = -1;
  static const struct {
    int head;
    int gun;
    int skin;
  } kBodies[] = {{HEAD_GRUNT, kKeep, 0},   {HEAD_COMMANDER, kKeep, 0}, {HEAD_GRUNT, GUN_NONE, 0},
                 {HEAD_COMMANDER, GUN_NONE, 0}, {HEAD_SHOTGUN, kKeep, 0}, {HEAD_M203, kKeep, 1},
                 {HEAD_GRUNT, kKeep, 1},   {HEAD_SHOTGUN, kKeep, 1}};
  // The table may hold more rows than the line uses, but never fewer, so a known body can't index
  // past its end.
  static_assert(kDeadGruntBodies <= static_cast<int>(ARRAYSIZE(kBodies)));
  const int body = pev->body;
  const bool known = body >= 0 && body < kDeadGruntBodies;
  pev->skin = known ? kBodies[body].skin : 0;
  // The old value has been read and the parts are now packed into the same field by SetBodygroup,
  // so it has to start from zero.
  pev->body = 0;
  // The weapons value picks the gun first and the body row may overrule it: body 2 means GUN_NONE,
  // so that corpse is empty-handed whatever the weapons value says.
  if (pev->weapons >= 0 && pev->weapons < kDeadGruntGuns) SetBodygroup(GUN_GROUP, pev->weapons);
  if (!known) return;
  SetBodygroup(HEAD_GROUP, kBodies[body].head);
  if (kBodies[body].gun != kKeep) SetBodygroup(GUN_GROUP, kBodies[body].gun);
}

void CDeadHGrunt::Spawn() {
  LieAs(KeptModel(this, IsZombieVariant(this) ? "models/zgrunt.mdl" : "models/hgrunt.mdl"));
  MonsterInitDead();
}

void CDeadHGrunt::LieAs(const char *model) {
  g_engfuncs.precache_model(model);
  g_engfuncs.set_model(edict(), model);
  pev->effects = 0;
  pev->yaw_speed = 8;
  m_bloodColor = kHumanBlood;
  // The pose is a sequence name looked up in the model, so the model has to be set first.
  SetCorpsePose(this, m_szPoses, m_iPose, "Dead hgrunt with bad pose\n");
  pev->health = 8;
  DressCorpse();
}
