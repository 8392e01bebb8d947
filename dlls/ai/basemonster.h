#pragma once
// The base of every creature and of the player: senses, conditions, states,
// schedules of tasks, routes and the animations that go with them.

#include "activity.h"
#include "cbase.h"
#include "profile_values.h"
#include "schedule.h"

class CSound;
class CCineMonster;

// Monster states.
enum MONSTERSTATE {
  MS_NONE = 0,
  MS_IDLE = 1,
  MS_COMBAT = 2,
  MS_ALERT = 3,
  MS_HUNT = 4,
  MS_PRONE = 5,
  MS_SCRIPT = 6,
  MS_PLAYDEAD = 7,  // named in reports only
  MS_DEAD = 8,
};

// Relationships, preferred as enemies from the highest down.
enum { R_ALLY = -2, R_FEAR = -1, R_NONE = 0, R_DISLIKE = 1, R_HATE = 2, R_NEMESIS = 3 };

// Classifications.
enum {
  CLASS_NONE = 0,
  CLASS_MACHINE = 1,
  CLASS_PLAYER = 2,
  CLASS_HUMAN_PASSIVE = 3,
  CLASS_HUMAN_MILITARY = 4,
  CLASS_ALIEN_MILITARY = 5,
  CLASS_ALIEN_PASSIVE = 6,
  CLASS_ALIEN_MONSTER = 7,
  CLASS_ALIEN_PREY = 8,
  CLASS_ALIEN_PREDATOR = 9,
  CLASS_INSECT = 10,
  CLASS_PLAYER_ALLY = 11,
  CLASS_PLAYER_BIOWEAPON = 12,
  CLASS_ALIEN_BIOWEAPON = 13,
  CLASS_VEHICLE = kVehicleClass,
  CLASS_PLANT = 99,
};

// How a monster treats players (m_iPlayerReact): the relationship table
// decides; never; always hated; any other value: hated once provoked.
enum { PLAYER_REACT_TABLE = 0, PLAYER_REACT_IGNORE = 1, PLAYER_REACT_HATE = 4 };

// The relationship of a class to another by the line's table; none for a
// class outside it.
int ClassRelationship(int own, int other);

// Memory bits; higher bits belong to creature classes.
enum { MEM_PROVOKED = 0x1, MEM_IN_COVER = 0x2, MEM_MOVE_FAILED = 0x20, MEM_FLINCHED = 0x40, MEM_KILLED = 0x80 };

// Capability bits the framework itself sets or reads.
enum {
  CAP_TURN_HEAD = 0x400,
  CAP_RANGE_ATTACK1 = 0x800,
  CAP_RANGE_ATTACK2 = 0x1000,
  CAP_MELEE_ATTACK1 = 0x2000,
  CAP_MELEE_ATTACK2 = 0x4000,
};

// Spawn flags every monster reads.
enum {
  MONSTER_SF_WAIT_UNTIL_SEEN = 1,
  MONSTER_SF_GAG = 2,
  MONSTER_SF_MONSTER_CLIP = 4,
  MONSTER_SF_PRISONER = 16,
  MONSTER_SF_QUIET_IF_STUCK = kQuietIfStuckFlag,  // no level-design alert when it starts in a wall
  MONSTER_SF_PRE_DISASTER = 256,
  MONSTER_SF_FADE_CORPSE = 512,
  MONSTER_SF_NO_DROP = static_cast<int>(0x80000000),
};
enum { FL_FLY = 1, FL_SWIM = 2, FL_MONSTERCLIP = 0x800000 };
enum { EF_BRIGHTFIELD = 1 };

// The map's AI trigger conditions.
enum {
  AITRIGGER_NONE = 0,
  AITRIGGER_SEE_PLAYER_ANGRY = 1,
  AITRIGGER_TAKE_DAMAGE = 2,
  AITRIGGER_HALF_HEALTH = 3,
  AITRIGGER_DEATH = 4,
  AITRIGGER_HEAR_WORLD = 7,
  AITRIGGER_HEAR_PLAYER = 8,
  AITRIGGER_HEAR_COMBAT = 9,
  AITRIGGER_SEE_PLAYER = 10,
  AITRIGGER_SEE_PLAYER_CALM = 11,
};

// Animation events every monster understands.
enum {
  EVENT_SCRIPT_DEAD = 1000,
  EVENT_SCRIPT_NO_INTERRUPT = 1001,
  EVENT_SCRIPT_CAN_INTERRUPT = 1002,
  EVENT_SCRIPT_FIRE_TARGETS = 1003,
  EVENT_SCRIPT_BODY_SOUND = 1004,
  EVENT_SCRIPT_SENTENCE = 1005,
  EVENT_SCRIPT_VOICE_SOUND = 1008,
  EVENT_SCRIPT_SENTENCE_CHANCE = 1009,
  EVENT_SCRIPT_REVIVE = 1010,
  EVENT_BODYDROP = 2001,
  EVENT_BODYDROP_LOW = 2002,
  EVENT_SWISH = 2010,
};

// Movement goals.
enum { GOAL_NONE = 0, GOAL_TARGET = 1, GOAL_ENEMY = 2, GOAL_PATH_CORNER = 16, GOAL_NODE = 32, GOAL_LOCATION = 64 };

// Waypoint type bits.
enum {
  WAYPOINT_TO_TARGET = 1,
  WAYPOINT_TO_ENEMY = 2,
  WAYPOINT_DETOUR = 8,
  WAYPOINT_PATH_CORNER = 16,
  WAYPOINT_NODE = 32,
  WAYPOINT_LOCATION = 64,
  WAYPOINT_GOAL = 128,
  WAYPOINT_NO_SIMPLIFY = 256,
};

// Local move results.
enum { MOVECHECK_BLOCKED = 0, MOVECHECK_BLOCKED_NO_DETOUR = 1, MOVECHECK_CLEAR = 2 };

enum { ROUTE_SIZE = 8, MAX_OLD_ENEMIES = 4 };

// What the model lookups answer for an activity or name it has no sequence for.
enum { ACTIVITY_NOT_AVAILABLE = -1 };

// Modes of the engine's walk_move.
enum { WALKMOVE_NORMAL = 0, WALKMOVE_WORLDONLY = 1, WALKMOVE_CHECKONLY = 2 };

// Attenuations of the sounds the framework plays.
constexpr float ATTN_NORM = 0.8f;
constexpr float ATTN_IDLE = 2.0f;

// The mark of an item that must not respawn (read by the rules).
enum { SF_NORESPAWN = 0x40000000 };

// The script holding a monster, kept as a handle: it reads null once the
// script's entity is gone (a kill target may remove it), so a monster never
// reaches a freed script.
class CCineHandle {
 public:
  CCineMonster *operator=(CCineMonster *cine);
  operator CCineMonster *() const;
  CCineMonster *operator->() const { return *this; }

 private:
  EHANDLE m_handle;
};

struct WayPoint {
  Vector vecLocation;
  int iType;
};

class CBaseMonster : public CBaseToggle {
 public:
  int m_afConditions;
  EHANDLE m_hEnemy;
  EHANDLE m_hTargetEnt;
  EHANDLE m_hOldEnemy[MAX_OLD_ENEMIES];
  Vector m_vecOldEnemy[MAX_OLD_ENEMIES];
  float m_flFieldOfView;  // cosine of the half view cone
  float m_flWaitFinished;
  float m_flMoveWaitFinished;
  Activity m_Activity;
  Activity m_IdealActivity;
  int m_LastHitGroup;
  MONSTERSTATE m_MonsterState;
  MONSTERSTATE m_IdealMonsterState;
  int m_iTaskStatus;
  const Schedule_t *m_pSchedule;
  int m_iScheduleIndex;
  WayPoint m_Route[ROUTE_SIZE];
  int m_movementGoal;
  int m_iRouteIndex;
  float m_moveWaitTime;
  Vector m_vecMoveGoal;
  Activity m_movementActivity;
  int m_iAudibleList;  // first slot of the sounds heard by the last Listen, -1 none
  int m_afSoundTypes;
  Vector m_vecLastPosition;
  int m_iHintNode;
  int m_afMemory;
  int m_iMaxHealth;
  Vector m_vecEnemyLKP;
  int m_cAmmoLoaded;
  int m_afCapability;
  float m_flNextAttack;
  int m_bitsDamageType;
  uint8_t m_rgbTimeBasedDamage[8];
  int m_bloodColor;
  int m_failSchedule;
  float m_flHungryTime;
  float m_flDistTooFar;
  float m_flDistLook;
  int m_iTriggerCondition;
  string_t m_iszTriggerTarget;
  Vector m_HackedGunPos;  // x right, y forward, z up in the monster's own frame
  int m_scriptState;
  CCineHandle m_pCine;
  float m_flLastYawTime;
#ifdef VT_FRAMEWORK
  int m_iClass;        // the class Classify answers (key "m_iClass"); 0 none
  int m_iPlayerReact;  // how the monster treats players (key "m_iPlayerReact")
  static TYPEDESCRIPTION m_SaveData[39];
#else
  static TYPEDESCRIPTION m_SaveData[37];
#endif

  // --- overrides of the entity slots ---
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                   int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int TakeHealth(float amount, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  int BloodColor() override { return m_bloodColor; }
  CBaseMonster *MyMonsterPointer() override { return this; }
  int IsMoving() override { return m_movementGoal != GOAL_NONE; }
  int IsAlive() override { return pev->deadflag != DEAD_DEAD; }
  int FBecomeProne() override;
  Vector BodyTarget(const Vector &from) override { return Center() * 0.75f + EyePosition() * 0.25f; }
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int IsAllowedToSpeak() override { return IsAlive(); }
#ifdef VT_FRAMEWORK
  // How much of its health the monster has left.
  float CalcRatio(CBaseEntity *locus) override { return m_iMaxHealth ? pev->health / m_iMaxHealth : 0; }
  int Classify() override { return m_iClass; }
#endif

  // --- slots 64 to 127 ---
  virtual void Look(int distance);
  virtual void RunAI();
  virtual int ShouldFadeOnDeath();
  virtual float ChangeYaw(int speed);
  virtual void MonsterThink();
  virtual int IRelationship(CBaseEntity *target);
  virtual void MonsterInit();
  virtual void MonsterInitDead();
  virtual void BecomeDead();
  virtual void StartMonster();
  virtual CBaseEntity *BestVisibleEnemy();
  virtual int FInViewCone(CBaseEntity *entity);
  virtual int FInViewCone(const Vector &origin);
  virtual int CheckLocalMove(const Vector &start, const Vector &end, CBaseEntity *target, float *distance);
  virtual void Move(float interval = 0.1f);
  virtual void MoveExecute(CBaseEntity *target, const Vector &direction, float interval);
  virtual int ShouldAdvanceRoute(float waypointDistance);
  virtual Activity GetStoppedActivity() { return ACT_IDLE; }
  virtual void Stop() { m_IdealActivity = GetStoppedActivity(); }
  virtual int CheckRangeAttack1(float dot, float distance);
  virtual int CheckRangeAttack2(float dot, float distance);
  virtual int CheckMeleeAttack1(float dot, float distance);
  virtual int CheckMeleeAttack2(float dot, float distance);
  virtual const Schedule_t *ScheduleFromName(const char *name);
  virtual void StartTask(const Task_t *task);
  virtual void RunTask(const Task_t *task);
  virtual const Schedule_t *GetScheduleOfType(int type);
  virtual const Schedule_t *GetSchedule();
  virtual void ScheduleChange() {}
#ifdef VT_FRAMEWORK
  // Whether a script may take the monster, by the script's flag word.
  virtual int CanPlaySequence(int flags);
#else
  virtual int CanPlaySequence(int disregardState, int interruptLevel);
#endif
  virtual int CanPlaySentence(int disregardState) { return IsAllowedToSpeak(); }
  virtual MONSTERSTATE GetIdealState();
  virtual void SetActivity(Activity activity);
  virtual void ReportAIState();
  virtual int CheckEnemy(CBaseEntity *enemy);
  virtual int FTriangulate(const Vector &start, const Vector &end, float distance, CBaseEntity *target,
                           Vector *apex);
  virtual void SetYawSpeed() {}
  virtual int BuildNearestRoute(Vector threat, Vector viewOffset, float minDistance, float maxDistance);
  virtual int FindCover(Vector threat, Vector viewOffset, float minDistance, float maxDistance);
  virtual int FValidateCover(const Vector &coverLocation) { return 1; }
  virtual float CoverRadius() { return 784; }
  virtual int FCanCheckAttacks();
  virtual void CheckAmmo() {}
  virtual int IgnoreConditions();
  virtual int FValidateHintType(short hintType) { return 0; }
  virtual int FCanActiveIdle() { return 0; }
  virtual int ISoundMask();
  virtual CSound *PBestSound();
  virtual CSound *PBestScent();
  virtual float HearingSensitivity() { return 1.0f; }
  virtual void BarnacleVictimBitten(entvars_t *barnacle);
  virtual void BarnacleVictimReleased();
  virtual void PrescheduleThink() {}
  virtual Activity GetDeathActivity();
  virtual void GibMonster();
#ifdef VT_FRAMEWORK
  // The string of the creature's own gib model, 0 for none.
  virtual int HasCustomGibs() { return 0; }
#endif
  // On the framework a player's hit provokes or alerts by the map's
  // reaction, a kill may score, and a creature may throw gibs of its own
  // model (whether it did).
  void ReactToPlayerHit(entvars_t *attacker);
  // Whether the map sets how the monster treats a target of the class
  // (on the framework: players, by the map's reaction), and to what.
  bool MapSetsRelationship(int otherClass, int *relationship);
  void ScoreKill(entvars_t *attacker);
  bool ThrowsOwnGibs();
  virtual int HasHumanGibs();
  virtual int HasAlienGibs();
  virtual void FadeMonster();
  virtual Vector GetGunPosition();
  virtual void DeathSound() {}
  virtual void AlertSound() {}
  virtual void IdleSound() {}
  virtual void PainSound() {}
  virtual void StopFollowing(int clearSchedule) {}

  // --- what every line's creatures share ---
  // The class a creature answers: the framework's map-given class when set,
  // else its own.
  int CreatureClass(int own) const;
  // The model a creature wears and precaches: the framework's map-given
  // model when set, else its own.
  const char *CreatureModel(const char *own) const;
  // A creature's starting health: a health the framework's map gave, else
  // the creature's own value.
  float CreatureHealth(float own) const;
  // Whether a creature under a script aims at the script's turn target: it
  // faces it (turn type 1), moves to the script (not mode 0) and the turn
  // and move targets differ unless it only turns (mode 5).
  int ScriptedAimHolds();
  // Whether a script has the monster shoot at a point of its own rather
  // than at its enemy (on the framework: the middle of the target a script
  // faces it toward), and that point.
  bool ScriptAimPoint(Vector *point);
  // Under a script: the unit direction from `from` to the script's target
  // when the scripted aim test holds, else `ahead`.
  Vector ScriptedAimDirection(const Vector &from, const Vector &ahead);
  // A throw with nothing to aim at: halfway between the creature's facing
  // and straight up, at `speed`. Makes the aim vectors from its angles.
  Vector ScriptedLob(float speed);

  // --- start-up and think ---
  VT_EXPORT void MonsterInitThink();
  VT_EXPORT void CallMonsterThink();
  VT_EXPORT void MonsterUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void CorpseFallThink();
  void SetEyePosition();
  // Walks (or flies) the path from its first corner on; with no corner it
  // reports the target it could not find.
  void StartPatrol(CBaseEntity *corner);

  // --- senses ---
  void Listen();
  float FLSoundVolume(CSound *sound);
  int FCheckAITrigger();
  void Eat(float seconds);
  int FShouldEat();
  Vector ShootAtEnemy(const Vector &shootOrigin);

  // --- conditions and memory ---
  void SetConditions(int conditions) { m_afConditions |= conditions; }
  void ClearConditions(int conditions) { m_afConditions &= ~conditions; }
  int HasConditions(int conditions) const { return (m_afConditions & conditions) != 0; }
  int HasAllConditions(int conditions) const { return (m_afConditions & conditions) == conditions; }
  void Remember(int memory) { m_afMemory |= memory; }
  void Forget(int memory) { m_afMemory &= ~memory; }
  int HasMemory(int memory) const { return (m_afMemory & memory) != 0; }
  int HasAllMemories(int memory) const { return (m_afMemory & memory) == memory; }

  // --- animation ---
  void SetSequenceByName(const char *name);
  // Sets `activity` as current and ideal, played by `sequence` (none: the
  // alert and sequence 0): what SetActivity does with the sequence it finds.
  void PlayActivitySequence(Activity activity, int sequence);

  // --- schedules ---
  int FHaveSchedule() const { return m_pSchedule != nullptr; }
  void ClearSchedule();
  int FScheduleDone() const;
  void ChangeSchedule(const Schedule_t *newSchedule);
  void NextScheduledTask();
  int IScheduleFlags() const;
  int FScheduleValid() const;
  const Task_t *GetTask() const;
  int TaskIsRunning() const;
  void MaintainSchedule();
  void SetTurnActivity();
  void TaskComplete() {
    if (!HasConditions(COND_TASK_FAILED)) m_iTaskStatus = TS_COMPLETE;
  }
  void TaskFail() { SetConditions(COND_TASK_FAILED); }
  void TaskBegin() { m_iTaskStatus = TS_RUNNING; }
  void MovementComplete();
  void ScriptGone();
  // The start of the common tasks, by family; each is false for a task that
  // is none of its family.
  bool StartFacingTask(const Task_t *task);
  bool StartCoverTask(const Task_t *task);
  bool StartRouteTask(const Task_t *task);
  bool StartMovementTask(const Task_t *task);
  bool StartMemoryTask(const Task_t *task);
  bool StartScheduleTask(const Task_t *task);
  bool StartSoundOrWaitTask(const Task_t *task);
  bool StartActivityTask(const Task_t *task);
  // The script tasks' start, each line's own (its scripts differ); false for
  // a task that is none of them. FaceScript sets the yaw a script turns to.
  bool StartScriptTask(const Task_t *task);
  void FaceScript();
  // Each line's own end of the wait for a script and of a played sequence.
  void ScriptWaitOver();
  void ScriptSequenceFinished();
  static const Schedule_t *ScheduleInList(const char *name, const Schedule_t *const *list, int count,
                                          const char *owner);
  // The base class's own choice, whatever the class overrides.
  const Schedule_t *BaseGetSchedule() { return CBaseMonster::GetSchedule(); }

  // --- yaw ---
  float VecToYaw(const Vector &direction);
  void MakeIdealYaw(const Vector &target);
  float FlYawDiff();
  int FacingIdeal();

  // --- states, enemies and attacks ---
  void SetState(MONSTERSTATE state);
  int GetEnemy();
  // The enemy memory: four slots, filled from the first, emptied from the last.
  void PushEnemy(CBaseEntity *enemy, const Vector &position);
  int PopEnemy();
  void CheckAttacks(CBaseEntity *target, float distance);

  // --- routes ---
  void RouteNew();
  void RouteClear();
  int FRouteClear();
  static int RouteClassify(int moveFlags);
  int FRefreshRoute();
  int MoveToTarget(Activity activity, float waitTime);
  int MoveToEnemy(Activity activity, float waitTime);
  int MoveToLocation(Activity activity, float waitTime, const Vector &goal);
  int MoveToNode(Activity activity, float waitTime, const Vector &goal);
  int BuildRoute(const Vector &goal, int moveFlags, CBaseEntity *target);
  int FGetNodeRoute(const Vector &destination);
  void RouteSimplify(CBaseEntity *target);
  void InsertWaypoint(const Vector &location, int moveFlags);
  void AdvanceRoute(float distance);
  // Opens the door (and the doors linked to it by name); answers when it will have opened.
  float OpenDoorAndWait(entvars_t *door);
  int FindHintNode();
  int FindLateralCover(const Vector &threat, const Vector &viewOffset);

  // Whether the ground under the box is level enough for a flat corpse box.
  int BBoxFlat();

  // --- scripts ---
  // Hands the monster back from its script: 0 when it died in it.
  int CineCleanup();
  int ExitScriptedSequence();
  // What the monster keeps of the script it leaves (its solid type and
  // effects; the framework's script may end in its death).
  void LeaveScriptState(CCineMonster &script);
  void LeaveCorpseOfScript(bool keepCorpse);
  void StandWhereTheAnimationEnded();

  // --- damage and death ---
  Activity GetSmallFlinchActivity();
  int DeadTakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits);
  float DamageForce(float damage);
  int ShouldGibMonster(int gib);
  void CallGibMonster();
  // A blast from the monster, reaching 2.5 times its damage.
  void RadiusDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int classIgnore, int damage_bits);
  void RadiusDamage(Vector source, entvars_t *inflictor, entvars_t *attacker, float damage, int classIgnore,
                    int damage_bits);
  // A melee swing: what a head-sized box swept ahead meets, hurt when damage > 0.
  CBaseEntity *CheckTraceHullAttack(float distance, int damage, int damage_bits);
  void MakeDamageBloodDecal(int count, float noise, TraceResult *tr, const Vector &direction);

  CBaseEntity *DropItem(const char *className, const Vector &position, const Vector &angles);

  static const Schedule_t *const m_scheduleList[];
  static const int m_scheduleCount;
};

// Whether a waypoint of this type may be cut by route simplification.
int ShouldSimplify(int type);

// True when a client is in the potentially visible set of the entity.
int FClientInPVS(edict_t *e);

// Whether any random point of the target's box, shrunk by `inset`, can be
// seen from the looker's eyes; writes that point.
int FBoxVisible(entvars_t *looker, entvars_t *target, Vector &visiblePoint, float inset = 0);
// Launch velocities of a lob and of a throw at a given speed from start to
// end over obstacles; the zero vector when there is none.
Vector VecCheckToss(entvars_t *thrower, const Vector &start, const Vector &end, float gravityAdjustment = 1.0f);
Vector VecCheckThrow(entvars_t *thrower, const Vector &start, const Vector &end, float speed,
                     float gravityAdjustment = 1.0f);

// The base's idle schedule, which creature classes fall back on.
const Schedule_t *ScheduleIdleStand();

// What the node graph holds for a node: its hint activity and yaw, and its
// origin. False for a node the graph does not have.
bool NodeHint(int node, Activity *activity, float *yaw);
bool NodeOrigin(int node, Vector *origin);
