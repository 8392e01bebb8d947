// The schedules every monster has, and the choice of a schedule by state and
// by type. Creature classes add their own and fall back on these.
#include <strings.h>

#include <cmath>

#include "basemonster.h"
#include "profile_hooks.h"
#include "scripted.h"
#include "util.h"

namespace {

// Gives every monster its common behaviour as constant tables, with the logic that picks among
// them. A schedule joins a list of tasks to the conditions and sounds that may break it off.
// GetSchedule looks at the monster's state and conditions and settles on a type, which
// GetScheduleOfType turns into one of the schedules; scripts take a further step through
// ScriptSchedule. ScheduleFromName is the other way in and searches m_scheduleList by name. The
// tables are shared by all monsters, so whatever changes during a run belongs in the monster.
constexpr int kIdleInterrupts = COND_SEE_FEAR | COND_SMELL_FOOD | COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE |
                                COND_UNNAMED_IDLE_INTERRUPT | COND_NEW_ENEMY | COND_HEAR_SOUND | COND_SMELL;
constexpr int kDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
// What ends an attack under way: the enemy hidden, dead or replaced, or the monster hurt. Single
// schedules add lack of ammo or a sound.
constexpr int kAttackInterrupts = COND_ENEMY_OCCLUDED | kDamage | COND_NEW_ENEMY | COND_ENEMY_DEAD;

// Two schedules use this list, slIdleStand and slIdleTrigger; they differ only in what may
// interrupt them, so a change here alters both.
const Task_t tlIdleStand1[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_SECONDS, 5}};
const Task_t tlIdleWalk1[] = {{TASK_WALK_PATH, 9999}, {TASK_WAIT_FOR_MOVEMENT, 0}};
// The last task does not finish by itself, so only an interrupt ends the ambush.
const Task_t tlAmbush[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FOREVER, 0}};
// The position is stored before the walk to the hint node, because the second half walks back to
// it. The stored position and the node are given up only at the end, once neither is needed.
const Task_t tlActiveIdle[] = {
    {TASK_FIND_HINT_NODE, 0},       {TASK_PATH_TO_HINT_NODE, 0},      {TASK_STORE_LAST_POSITION, 0},
    {TASK_WALK_PATH, 0},            {TASK_WAIT_FOR_MOVEMENT, 0},      {TASK_FACE_HINT_NODE, 0},
    {TASK_PLAY_HINT_ACTIVITY, 0},   {TASK_PATH_TO_LAST_POSITION, 0},  {TASK_WALK_PATH, 0},
    {TASK_WAIT_FOR_MOVEMENT, 0},    {TASK_CLEAR_LAST_POSITION, 0},    {TASK_CLEAR_HINT_NODE, 0},
};
const Task_t tlWakeAngry1[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_SOUND_ALERT, 0}, {TASK_FACE_IDEAL, 0}};
const Task_t tlAlertFace1[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_FACE_IDEAL, 0}};
// The last task names the next schedule outright, so the monster turns to look after the flinch
// instead of making a fresh choice.
const Task_t tlAlertSmallFlinch[] = {{TASK_STOP_MOVING, 0},
                                     {TASK_REMEMBER, MEM_FLINCHED},
                                     {TASK_SMALL_FLINCH, 0},
                                     {TASK_SET_SCHEDULE, SCHEDULE_ALERT_FACE}};
// Twenty undisturbed seconds lead back to the idle state; this is how alertness wears off.
const Task_t tlAlertStand1[] = {{TASK_STOP_MOVING, 0},
                                {TASK_SET_ACTIVITY, ACT_IDLE},
                                {TASK_WAIT_SECONDS, 20},
                                {TASK_SET_IDEAL_STATE, MS_IDLE}};
// The path is made before the turn and the walk that use it. After ten seconds at the spot the
// monster returns to the position stored at the start.
const Task_t tlInvestigateSound[] = {
    {TASK_STOP_MOVING, 0},          {TASK_STORE_LAST_POSITION, 0}, {TASK_PATH_TO_BEST_SOUND, 0},
    {TASK_FACE_IDEAL, 0},           {TASK_WALK_PATH, 0},           {TASK_WAIT_FOR_MOVEMENT, 0},
    {TASK_PLAY_SEQUENCE, ACT_IDLE}, {TASK_WAIT_SECONDS, 10},       {TASK_PATH_TO_LAST_POSITION, 0},
    {TASK_WALK_PATH, 0},            {TASK_WAIT_FOR_MOVEMENT, 0},   {TASK_CLEAR_LAST_POSITION, 0},
};
const Task_t tlCombatStand1[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FOREVER, 0}};
const Task_t tlCombatFace1[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_FACE_ENEMY, 0}};
const Task_t tlStandoff[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FACING_ENEMY, 2}};
const Task_t tlArmWeapon[] = {{TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE, ACT_ARM}};
const Task_t tlReload[] = {{TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE, ACT_RELOAD}};
// The attack lists share this form: stop, turn to the enemy, then attack. The attack task starts
// only when the turn is complete.
const Task_t tlRangeAttack1[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_RANGE_ATTACK1, 0}};
const Task_t tlRangeAttack2[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_RANGE_ATTACK2, 0}};
const Task_t tlPrimaryMeleeAttack1[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_MELEE_ATTACK1, 0}};
const Task_t tlSecondaryMeleeAttack1[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_MELEE_ATTACK2, 0}};
const Task_t tlSpecialAttack1[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_SPECIAL_ATTACK1, 0}};
const Task_t tlSpecialAttack2[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_SPECIAL_ATTACK2, 0}};
// The fail schedule is named first, so that it is already in place if finding the path or moving
// along it fails.
const Task_t tlChaseEnemy1[] = {{TASK_SET_FAIL_SCHEDULE, SCHEDULE_CHASE_ENEMY_FAILED},
                                {TASK_PATH_TO_ENEMY, 0},
                                {TASK_RUN_PATH, 0},
                                {TASK_WAIT_FOR_MOVEMENT, 0}};
const Task_t tlChaseEnemyFailed[] = {
    {TASK_STOP_MOVING, 0}, {TASK_WAIT_SECONDS, 0.2f},       {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},
    {TASK_RUN_PATH, 0},    {TASK_WAIT_FOR_MOVEMENT, 0},     {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_FACE_ENEMY, 0},  {TASK_WAIT_SECONDS, 1},
};
// MEM_IN_COVER is remembered only after the movement is over, so a run that is broken off does not
// count as having reached cover.
const Task_t tlTakeCoverFromEnemy[] = {
    {TASK_STOP_MOVING, 0}, {TASK_WAIT_SECONDS, 0.2f},       {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},
    {TASK_RUN_PATH, 0},    {TASK_WAIT_FOR_MOVEMENT, 0},     {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_FACE_ENEMY, 0},  {TASK_WAIT_SECONDS, 1},
};
// The flinch is remembered first. GetSchedule tests MEM_FLINCHED before it picks this schedule, so
// further light damage does not start another flinch while that memory lasts.
const Task_t tlSmallFlinch[] = {{TASK_REMEMBER, MEM_FLINCHED}, {TASK_STOP_MOVING, 0}, {TASK_SMALL_FLINCH, 0}};
const Task_t tlDie1[] = {{TASK_STOP_MOVING, 0}, {TASK_SOUND_DEATH, 0}, {TASK_DIE, 0}};
const Task_t tlVictoryDance[] = {
    {TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE, ACT_VICTORY_DANCE}, {TASK_WAIT_SECONDS, 0}};
// The hit plays once, then the pull is held for as long as the schedule lasts. Nothing interrupts
// this schedule, so the release has to come from outside it.
const Task_t tlBarnacleVictimGrab[] = {{TASK_STOP_MOVING, 0},
                                       {TASK_PLAY_SEQUENCE, ACT_BARNACLE_HIT},
                                       {TASK_SET_ACTIVITY, ACT_BARNACLE_PULL},
                                       {TASK_WAIT_FOREVER, 0}};
const Task_t tlBarnacleVictimChomp[] = {{TASK_STOP_MOVING, 0},
                                        {TASK_PLAY_SEQUENCE, ACT_BARNACLE_CHOMP},
                                        {TASK_SET_ACTIVITY, ACT_BARNACLE_CHEW},
                                        {TASK_WAIT_FOREVER, 0}};
const Task_t tlError[] = {{TASK_STOP_MOVING, 0}, {TASK_WAIT_FOREVER, 0}};
#ifdef VT_FRAMEWORK
// The framework's scripts end through a task of their own.
#define VT_END_OF_SCRIPT , {TASK_END_SCRIPT, 0}
#else
#define VT_END_OF_SCRIPT
#endif
// Order matters: the monster arrives, is set on the mark and turned, and only then enables the
// script and waits for its start. VT_END_OF_SCRIPT brings its own leading comma, so the list stays
// valid when the macro is empty.
const Task_t tlScriptedWalk[] = {
    {TASK_WALK_TO_TARGET, 1}, {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_PLANT_ON_SCRIPT, 0},
    {TASK_FACE_SCRIPT, 0},  {TASK_FACE_IDEAL, 0},  {TASK_ENABLE_SCRIPT, 0},  {TASK_WAIT_FOR_SCRIPT, 0},
    {TASK_PLAY_SCRIPT, 0} VT_END_OF_SCRIPT,
};
const Task_t tlScriptedRun[] = {
    {TASK_RUN_TO_TARGET, 1}, {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_PLANT_ON_SCRIPT, 0},
    {TASK_FACE_SCRIPT, 0},  {TASK_FACE_IDEAL, 0},  {TASK_ENABLE_SCRIPT, 0},  {TASK_WAIT_FOR_SCRIPT, 0},
    {TASK_PLAY_SCRIPT, 0} VT_END_OF_SCRIPT,
};
// Has no movement or turn: the monster stops and plays the script from where it stands.
const Task_t tlScriptedWait[] = {
    {TASK_STOP_MOVING, 0}, {TASK_WAIT_FOR_SCRIPT, 0}, {TASK_PLAY_SCRIPT, 0} VT_END_OF_SCRIPT};
// Turns to the script's direction but does not walk to its mark.
const Task_t tlScriptedFace[] = {{TASK_STOP_MOVING, 0},     {TASK_FACE_SCRIPT, 0},
                                 {TASK_FACE_IDEAL, 0},      {TASK_WAIT_FOR_SCRIPT, 0},
                                 {TASK_PLAY_SCRIPT, 0} VT_END_OF_SCRIPT};
#undef VT_END_OF_SCRIPT
const Task_t tlCower[] = {{TASK_STOP_MOVING, 0}, {TASK_PLAY_SEQUENCE, ACT_COWER}};
// The monster arrives facing the way it ran; the turn of 179 degrees brings it almost fully round,
// towards the place it left.
const Task_t tlTakeCoverFromOrigin[] = {
    {TASK_STOP_MOVING, 0},       {TASK_FIND_COVER_FROM_ORIGIN, 0}, {TASK_RUN_PATH, 0},
    {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_REMEMBER, MEM_IN_COVER},    {TASK_TURN_LEFT, 179},
};
const Task_t tlTakeCoverFromBestSound[] = {
    {TASK_STOP_MOVING, 0},       {TASK_FIND_COVER_FROM_BEST_SOUND, 0}, {TASK_RUN_PATH, 0},
    {TASK_WAIT_FOR_MOVEMENT, 0}, {TASK_REMEMBER, MEM_IN_COVER},        {TASK_TURN_LEFT, 179},
};
// After two seconds it also waits until a client could see it, so a monster with nobody near does
// not go on retrying what failed.
const Task_t tlFail[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_SECONDS, 2}, {TASK_WAIT_FOR_CLIENT_PVS, 0}};

// The count comes from the array itself, so a task can be added without a second edit. The
// argument must be a real array, since ARRAYSIZE does not work on a pointer.
#define VT_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

// The number before the name is the sound mask. In these tables it is non-zero exactly where
// COND_HEAR_SOUND is among the interrupts, so change the two together.
VT_SCHEDULE(slIdleStand, tlIdleStand1, kIdleInterrupts, 0x7f, "IdleStand");
VT_SCHEDULE(slIdleTrigger, tlIdleStand1, kDamage, 0, "Idle Trigger");
// The mask takes COND_SEE_FEAR out of the usual idle interrupts, so seeing something feared does
// not break the walk.
VT_SCHEDULE(slIdleWalk, tlIdleWalk1, kIdleInterrupts & ~COND_SEE_FEAR, 0x59, "Idle Walk");
VT_SCHEDULE(slAmbush, tlAmbush, kDamage | COND_UNNAMED_IDLE_INTERRUPT | COND_NEW_ENEMY, 0, "Ambush");
VT_SCHEDULE(slActiveIdle, tlActiveIdle, kDamage | COND_UNNAMED_IDLE_INTERRUPT | COND_NEW_ENEMY | COND_HEAR_SOUND,
            0x27, "Active Idle");
// An empty interrupt mask lets the tasks run through, so even damage does not cut the waking
// short.
VT_SCHEDULE(slWakeAngry, tlWakeAngry1, 0, 0, "Wake Angry");
VT_SCHEDULE(slAlertFace, tlAlertFace1, COND_SEE_FEAR | kDamage | COND_UNNAMED_IDLE_INTERRUPT | COND_NEW_ENEMY, 0,
            "Alert Face");
VT_SCHEDULE(slAlertSmallFlinch, tlAlertSmallFlinch, 0, 0, "Alert Small Flinch");
VT_SCHEDULE(slAlertStand, tlAlertStand1, kIdleInterrupts | COND_SEE_ENEMY, 0x7f, "Alert Stand");
VT_SCHEDULE(slInvestigateSound, tlInvestigateSound, COND_SEE_FEAR | kDamage | COND_NEW_ENEMY | COND_HEAR_SOUND, 0x20,
            "InvestigateSound");
VT_SCHEDULE(slCombatStand, tlCombatStand1, kDamage | COND_CAN_ATTACK | COND_NEW_ENEMY | COND_ENEMY_DEAD, 0,
            "Combat Stand");
// Leaves out damage, unlike slCombatStand, so a monster being hit still completes its turn to the
// enemy.
VT_SCHEDULE(slCombatFace, tlCombatFace1, COND_CAN_ATTACK | COND_NEW_ENEMY | COND_ENEMY_DEAD, 0, "Combat Face");
// Only a chance for a ranged attack breaks the standoff; a melee chance is not listed.
VT_SCHEDULE(slStandoff, tlStandoff,
            COND_CAN_RANGE_ATTACK1 | COND_CAN_RANGE_ATTACK2 | COND_NEW_ENEMY | COND_HEAR_SOUND | COND_ENEMY_DEAD,
            0x20, "Standoff");
VT_SCHEDULE(slArmWeapon, tlArmWeapon, 0, 0, "Arm Weapon");
// Light damage does not stop a reload, but heavy damage does.
VT_SCHEDULE(slReload, tlReload, COND_HEAVY_DAMAGE, 0, "Reload");
// An empty weapon ends this attack; slRangeAttack2 does not have that condition.
VT_SCHEDULE(slRangeAttack1, tlRangeAttack1, COND_NO_AMMO_LOADED | kAttackInterrupts | COND_HEAR_SOUND, 0x20,
            "Range Attack1");
VT_SCHEDULE(slRangeAttack2, tlRangeAttack2, kAttackInterrupts | COND_HEAR_SOUND, 0x20, "Range Attack2");
VT_SCHEDULE(slPrimaryMeleeAttack, tlPrimaryMeleeAttack1, kAttackInterrupts, 0, "Primary Melee Attack");
VT_SCHEDULE(slSecondaryMeleeAttack, tlSecondaryMeleeAttack1, kAttackInterrupts, 0, "Secondary Melee Attack");
VT_SCHEDULE(slSpecialAttack1, tlSpecialAttack1, COND_NO_AMMO_LOADED | kAttackInterrupts | COND_HEAR_SOUND, 0x20,
            "Special Attack1");
VT_SCHEDULE(slSpecialAttack2, tlSpecialAttack2, COND_NO_AMMO_LOADED | kAttackInterrupts | COND_HEAR_SOUND, 0x20,
            "Special Attack2");
VT_SCHEDULE(slChaseEnemy, tlChaseEnemy1, COND_CAN_ATTACK | COND_NEW_ENEMY | COND_HEAR_SOUND | COND_TASK_FAILED, 0x20,
            "Chase Enemy");
VT_SCHEDULE(slChaseEnemyFailed, tlChaseEnemyFailed, COND_CAN_ATTACK | COND_NEW_ENEMY | COND_HEAR_SOUND, 0x20,
            "tlChaseEnemyFailed");
VT_SCHEDULE(slSmallFlinch, tlSmallFlinch, 0, 0, "Small Flinch");
// Nothing may interrupt dying.
VT_SCHEDULE(slDie, tlDie1, 0, 0, "Die");
VT_SCHEDULE(slVictoryDance, tlVictoryDance, 0, 0, "Victory Dance");
VT_SCHEDULE(slBarnacleVictimGrab, tlBarnacleVictimGrab, 0, 0, "Barnacle Victim");
VT_SCHEDULE(slBarnacleVictimChomp, tlBarnacleVictimChomp, 0, 0, "Barnacle Chomp");
VT_SCHEDULE(slError, tlError, 0, 0, "Error");
// The four script schedules can be broken by damage alone, so enemies and sounds do not pull a
// monster out of its scene.
VT_SCHEDULE(slWalkToScript, tlScriptedWalk, kDamage, 0, "WalkToScript");
VT_SCHEDULE(slRunToScript, tlScriptedRun, kDamage, 0, "RunToScript");
VT_SCHEDULE(slWaitScript, tlScriptedWait, kDamage, 0, "WaitForScript");
VT_SCHEDULE(slFaceScript, tlScriptedFace, kDamage, 0, "FaceScript");
VT_SCHEDULE(slCower, tlCower, 0, 0, "Cower");
VT_SCHEDULE(slTakeCoverFromOrigin, tlTakeCoverFromOrigin, COND_NEW_ENEMY, 0, "TakeCoverFromOrigin");
VT_SCHEDULE(slTakeCoverFromBestSound, tlTakeCoverFromBestSound, COND_NEW_ENEMY, 0, "TakeCoverFromBestSound");
// Has the same tasks as slChaseEnemyFailed, but only a new enemy breaks it; a chance to attack or
// a sound does not stop the run for cover.
VT_SCHEDULE(slTakeCoverFromEnemy, tlTakeCoverFromEnemy, COND_NEW_ENEMY, 0, "tlTakeCoverFromEnemy");
// The pause after a failure ends early as soon as an attack is possible.
VT_SCHEDULE(slFail, tlFail, COND_CAN_ATTACK, 0, "Fail");

}  // namespace

#undef VT_SCHEDULE

// The tables are in an unnamed namespace, so other files can reach this one only through this
// function.
const Schedule_t *ScheduleIdleStand() { return &slIdleStand; }

// A monster placed on its mark at once waits there as any other.
VT_REPLACEABLE const Schedule_t *PlacedScriptSchedule(int) { return nullptr; }

// A schedule left out of this list still works by type but cannot be found by name. An added one
// also needs the counts asserted below raised: nine rows of four and two more make 38, and the
// framework's extra one makes 39.
const Schedule_t *const CBaseMonster::m_scheduleList[] = {
    &slIdleStand,          &slIdleTrigger,         &slIdleWalk,           &slAmbush,
    &slActiveIdle,         &slWakeAngry,           &slAlertFace,          &slAlertSmallFlinch,
    &slAlertStand,         &slInvestigateSound,    &slCombatStand,        &slCombatFace,
    &slStandoff,           &slArmWeapon,           &slReload,             &slRangeAttack1,
    &slRangeAttack2,       &slPrimaryMeleeAttack,  &slSecondaryMeleeAttack, &slSpecialAttack1,
    &slSpecialAttack2,     &slChaseEnemy,          &slChaseEnemyFailed,   &slSmallFlinch,
    &slDie,                &slVictoryDance,        &slBarnacleVictimGrab, &slBarnacleVictimChomp,
    &slError,              &slWalkToScript,        &slRunToScript,        &slWaitScript,
    &slFaceScript,         &slCower,               &slTakeCoverFromOrigin, &slTakeCoverFromBestSound,
    &slTakeCoverFromEnemy, &slFail,
#ifdef VT_FRAMEWORK
    &slTeleportToScript,
#endif
};
const int CBaseMonster::m_scheduleCount = static_cast<int>(ARRAYSIZE(m_scheduleList));
#ifdef VT_FRAMEWORK
static_assert(ARRAYSIZE(CBaseMonster::m_scheduleList) == 39);
#else
static_assert(ARRAYSIZE(CBaseMonster::m_scheduleList) == 38);
#endif

// Goes through the list in order, ignoring case, so the first of two equal names wins. A null name
// and an unknown one both give nullptr, but only the null name is logged, with owner used just for
// that message. The list is a parameter, so other lists can be searched in the same way.
const Schedule_t *CBaseMonster::ScheduleInList(const char *name, const Schedule_t *const *list, int count,
                                               const char *owner) {
  if (!name) {
    ALERT(at_console, "%s set to unnamed schedule!\n", owner);
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    // Skipped because strcasecmp must not be given a null pointer.
    if (!list[i]->pName) {
      ALERT(at_console, "Unnamed schedule!\n");
      continue;
    }
    if (strcasecmp(name, list[i]->pName) == 0) return list[i];
  }
  return nullptr;
}

// Searches only the list above; nullptr tells the caller that the name is not in it.
const Schedule_t *CBaseMonster::ScheduleFromName(const char *name) {
  return ScheduleInList(name, m_scheduleList, m_scheduleCount, STRING(pev->classname));
}

namespace {

// The schedule of a script, by how the monster reaches the script's mark
// (a line may have its own for a monster placed there at once).
const Schedule_t *ScriptSchedule(int moveTo) {
  // Asked before the switch, so a replacement can take over any mode. The default above returns
  // nullptr and leaves the choice to the switch.
  if (const Schedule_t *placed = PlacedScriptSchedule(moveTo)) return placed;
  switch (moveTo) {
    case 0: return &slWaitScript;
    case 1: return &slWalkToScript;
    case 2: return &slRunToScript;
    case SCRIPT_MOVE_INSTANT: return &slWaitScript;
    case 5: return &slFaceScript;
    // The caller takes nullptr to mean that the script failed.
    default: return nullptr;
  }
}

}  // namespace

// Does not return null: an unknown type is logged and gives idle stand, and a failed script falls
// back to the same schedule.
const Schedule_t *CBaseMonster::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_IDLE_STAND:
      // The draw includes both ends, so this is one chance in fifteen. It comes first, so
      // FCanActiveIdle is asked only when the draw succeeds.
      if (RANDOM_LONG(0, 14) == 0 && FCanActiveIdle()) return &slActiveIdle;
      return &slIdleStand;
    case SCHEDULE_IDLE_WALK: return &slIdleWalk;
    case SCHEDULE_WAKE_ANGRY: return &slWakeAngry;
    case SCHEDULE_ALERT_FACE: return &slAlertFace;
    case SCHEDULE_ALERT_SMALL_FLINCH: return &slAlertSmallFlinch;
    case SCHEDULE_ALERT_STAND: return &slAlertStand;
    case SCHEDULE_INVESTIGATE_SOUND: return &slInvestigateSound;
    case SCHEDULE_COMBAT_FACE: return &slCombatFace;
    case SCHEDULE_COMBAT_STAND: return &slCombatStand;
    case SCHEDULE_CHASE_ENEMY: return &slChaseEnemy;
    case SCHEDULE_CHASE_ENEMY_FAILED: return &slFail;
    case SCHEDULE_VICTORY_DANCE: return &slVictoryDance;
    case SCHEDULE_SMALL_FLINCH: return &slSmallFlinch;
    case SCHEDULE_TAKE_COVER_FROM_ENEMY: return &slTakeCoverFromEnemy;
    case SCHEDULE_TAKE_COVER_FROM_BEST_SOUND: return &slTakeCoverFromBestSound;
    case SCHEDULE_TAKE_COVER_FROM_ORIGIN: return &slTakeCoverFromOrigin;
    case SCHEDULE_COWER: return &slCower;
    case SCHEDULE_MELEE_ATTACK1: return &slPrimaryMeleeAttack;
    case SCHEDULE_MELEE_ATTACK2: return &slSecondaryMeleeAttack;
    case SCHEDULE_RANGE_ATTACK1: return &slRangeAttack1;
    case SCHEDULE_RANGE_ATTACK2: return &slRangeAttack2;
    case SCHEDULE_SPECIAL_ATTACK1: return &slSpecialAttack1;
    case SCHEDULE_SPECIAL_ATTACK2: return &slSpecialAttack2;
    case SCHEDULE_STANDOFF: return &slStandoff;
    case SCHEDULE_ARM_WEAPON: return &slArmWeapon;
    case SCHEDULE_RELOAD: return &slReload;
    case SCHEDULE_AMBUSH: return &slAmbush;
    case SCHEDULE_DIE: return &slDie;
    case SCHEDULE_WAIT_TRIGGER: return &slIdleTrigger;
    case SCHEDULE_BARNACLE_VICTIM_GRAB: return &slBarnacleVictimGrab;
    case SCHEDULE_BARNACLE_VICTIM_CHOMP: return &slBarnacleVictimChomp;
    case SCHEDULE_SCRIPT: {
      // A script whose move-to mode has no schedule holds its monster no
      // better than no script at all.
      CCineMonster *script = m_pCine;
      // A missing script and a mode without a schedule are treated alike.
      const Schedule_t *schedule = script ? ScriptSchedule(script->m_fMoveTo) : nullptr;
      if (!schedule) {
        ALERT(at_aiconsole, "Script failed for %s\n", STRING(pev->classname));
        // Ends the script's hold before the monster idles. The call that follows cannot come back
        // here, because the idle case does not ask for a script.
        CineCleanup();
        return GetScheduleOfType(SCHEDULE_IDLE_STAND);
      }
      return schedule;
    }
    case SCHEDULE_FAIL: return &slFail;
    default:
      ALERT(at_console, "GetScheduleOfType()\nNo CASE for Schedule Type %d!\n", type);
      return &slIdleStand;
  }
}

// Within a state the tests run in order of importance and the first that holds decides, so moving
// one changes behaviour.
const Schedule_t *CBaseMonster::GetSchedule() {
  switch (m_MonsterState) {
    case MS_NONE:
      ALERT(at_aiconsole, "MONSTERSTATE IS NONE!\n");
      // slError stops the monster and waits for ever with no interrupts, so a missing state shows
      // as a monster standing still.
      return &slError;
    case MS_PRONE:
      return GetScheduleOfType(SCHEDULE_BARNACLE_VICTIM_GRAB);
    case MS_IDLE:
      if (HasConditions(COND_HEAR_SOUND)) return GetScheduleOfType(SCHEDULE_ALERT_FACE);
      // A route still set means a walk was left unfinished, so the monster goes on with it.
      if (FRouteClear()) return GetScheduleOfType(SCHEDULE_IDLE_STAND);
      return GetScheduleOfType(SCHEDULE_IDLE_WALK);
    case MS_COMBAT:
      if (HasConditions(COND_ENEMY_DEAD)) {
        // Dropped first, so that GetEnemy does not start out from the dead enemy.
        m_hEnemy = nullptr;
        if (GetEnemy()) {
          // Clearing the condition keeps the repeated call below from entering this branch again,
          // so it goes on to deal with the enemy found.
          ClearConditions(COND_ENEMY_DEAD);
        } else {
          // The dead-enemy condition stays set here, so the repeated call reaches the alert case
          // and can choose the victory dance. Either way the recursion ends, because the condition
          // or the state has changed.
          SetState(MS_ALERT);
        }
        return GetSchedule();
      }
      if (HasConditions(COND_NEW_ENEMY)) return GetScheduleOfType(SCHEDULE_WAKE_ANGRY);
      if (HasConditions(COND_LIGHT_DAMAGE) && !HasMemory(MEM_FLINCHED))
        return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
      if (!HasConditions(COND_SEE_ENEMY)) {
        // A hidden enemy is chased; one that is merely out of view is turned towards.
        return GetScheduleOfType(HasConditions(COND_ENEMY_OCCLUDED) ? SCHEDULE_CHASE_ENEMY : SCHEDULE_COMBAT_FACE);
      }
      // Ranged attacks are preferred to melee and the first of each kind to the second. A visible
      // enemy that no attack can reach is chased.
      if (HasConditions(COND_CAN_RANGE_ATTACK1)) return GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
      if (HasConditions(COND_CAN_RANGE_ATTACK2)) return GetScheduleOfType(SCHEDULE_RANGE_ATTACK2);
      if (HasConditions(COND_CAN_MELEE_ATTACK1)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
      if (HasConditions(COND_CAN_MELEE_ATTACK2)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK2);
      return GetScheduleOfType(SCHEDULE_CHASE_ENEMY);
    case MS_ALERT:
      // The dance is chosen only if the model has that activity; otherwise the tests below decide.
      if (HasConditions(COND_ENEMY_DEAD) && LookupActivity(ACT_VICTORY_DANCE) != ACTIVITY_NOT_AVAILABLE)
        return GetScheduleOfType(SCHEDULE_VICTORY_DANCE);
      if (HasConditions(kDamage)) {
        // The limit in degrees comes from the field of view: 0.5 gives (1 - 0.5) * 60 = 30. A
        // monster already within that of its ideal yaw runs for cover; one turned further away
        // flinches first, and that schedule then leads to turning.
        if (std::fabs(FlYawDiff()) < (1.0f - m_flFieldOfView) * 60)
          return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ORIGIN);
        return GetScheduleOfType(SCHEDULE_ALERT_SMALL_FLINCH);
      }
      if (HasConditions(COND_HEAR_SOUND)) return GetScheduleOfType(SCHEDULE_ALERT_FACE);
      return GetScheduleOfType(SCHEDULE_ALERT_STAND);
    case MS_SCRIPT:
      // GetScheduleOfType makes its own test for a missing script, because it can also be called
      // directly with the script type.
      if (!m_pCine) {
        ALERT(at_aiconsole, "Script failed for %s\n", STRING(pev->classname));
        CineCleanup();
        return GetScheduleOfType(SCHEDULE_IDLE_STAND);
      }
      return GetScheduleOfType(SCHEDULE_SCRIPT);
    case MS_DEAD:
      return GetScheduleOfType(SCHEDULE_DIE);
    default:
      ALERT(at_aiconsole, "Invalid State for GetSchedule!\n");
      // An unknown state is handled like no state at all: the monster stands still.
      return &slError;
  }
}
