#pragma once
// The scientist: a talking ally who follows the player, heals him when he is
// badly hurt and runs from every fight; its corpse in its poses, and the
// scientist who sits at his desk, greets and chats.
#include "talkmonster.h"

// Tasks and schedule types of the scientist, after the talking monster's.
enum {
  TASK_SAY_HEAL = TASK_TALK_FACE_PLAYER + 2,
  TASK_HEAL,
  TASK_SAY_FEAR,
  TASK_RUN_PATH_SCARED,
  TASK_SCREAM,
  TASK_RANDOM_SCREAM,
  TASK_MOVE_TO_TARGET_RANGE_SCARED,
};
static_assert(TASK_SAY_HEAL == TaskOfStockNumber(106) && TASK_MOVE_TO_TARGET_RANGE_SCARED == TaskOfStockNumber(112));
enum {
  SCHEDULE_HIDE = SCHEDULE_MOVE_AWAY_FAIL + 2,
  SCHEDULE_FEAR,
  SCHEDULE_PANIC,
  SCHEDULE_STARTLE,
  SCHEDULE_TARGET_CHASE_SCARED,
  SCHEDULE_TARGET_FACE_SCARED,
};
static_assert(SCHEDULE_HIDE == 48 && SCHEDULE_TARGET_FACE_SCARED == 53);

// The server's model override, looked up once it exists; unregistered by the
// game, so it is null until a server operator defines it.
extern cvar_t *g_psv_override_scientist_mdl;

// What a scientist says and how he takes things: the stock scientist's, or a
// character of a library's own built on him (Tidewane's Dodevovuv).
struct ScientistVoice {
  const char *const *groups;  // the talking monster's sentence groups, SG_COUNT of them
  const char *const *painSounds;
  int painSoundCount;
  const char *decline;
  const char *scream;
  const char *heal;
  const char *fear;        // to a monster
  const char *playerFear;  // to a player
  float healthFactor;      // of the scientist's skill health
  bool calm;  // a player's damage neither provokes him nor stops his following; no fear while he follows
};
extern const ScientistVoice gScientistVoice;

class CScientist : public CTalkMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  // Across a transition as the entity base lets him go (in the framework,
  // only as his movewith parent goes).
  int ObjectCaps() override { return CTalkMonster::ObjectCaps() | FCAP_IMPULSE_USE; }
  int Classify() override { return CreatureClass(CLASS_HUMAN_PASSIVE); }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  Activity GetStoppedActivity() override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  MONSTERSTATE GetIdealState() override;
  void SetActivity(Activity activity) override;
  void SetYawSpeed() override;
  float CoverRadius() override { return 1200; }
  int ISoundMask() override;
  void DeathSound() override { PainSound(); }
  void PainSound() override;
  void DeclineFollowing() override;
  int FriendNumber(int listNumber) override;

  // The talker's set-up, his sentence groups and the voice of his head; a
  // scientist of a modification's own may add to it.
  virtual void TalkInit();
  // The scientist's start in a model of a library's own with its number of
  // heads (its civilians); `ownSkin` leaves the skin as the map gave it.
  void SpawnAs(const char *model, int heads, bool ownSkin);
  void Heal();
  int CanHeal();
  void Scream();
  static const char *GetScientistModel();
  // The model he wears standing: the map's, the server's override or his own.
  virtual const char *StandingModel() const;
  // The stock scientist's voice; a library may give some scientists another.
  const ScientistVoice &Voice();

  float m_painTime;
  float m_healTime;
  float m_fearTime;

  static TYPEDESCRIPTION m_SaveData[3];
  static const Schedule_t *const m_scheduleList[12];
  static const char *const pPainSounds[5];

 protected:
  // What every standing scientist's start shares, from his model to his
  // capabilities, with `health` for his health.
  void SpawnStanding(const char *model, float health);

 private:
  const Schedule_t *IdleOrAlertSchedule();
  const Schedule_t *FollowingSchedule();
  MONSTERSTATE CombatIdealState();
  void RunMoveToTargetScared(const Task_t *task);
};

class CDeadScientist : public CBaseMonster {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Classify() override { return CLASS_HUMAN_PASSIVE; }

  // A corpse of the scientist's family in another model with its number of
  // heads and `health`, keeping the map's skin; a pose outside the table or
  // missing from the model is reported with `badPoseAlert` and lies in the
  // first sequence.
  void LayAs(const char *model, int heads, const char *badPoseAlert, float health = 8);

  int m_deadPose;
  static const char *const m_szPoses[7];

 private:
  // The model, a corpse's health and blood, and a head drawn for a body of -1.
  void Dress(const char *model, int heads, float health = 8);
};

class CSittingScientist : public CScientist {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_HUMAN_PASSIVE); }
  void SetAnswerQuestion(CTalkMonster *speaker) override;
  int FriendNumber(int listNumber) override;

  VT_EXPORT void SittingThink();
  int FIdleSpeak();
  // The sitting start in a model of a library's own with its number of heads;
  // `ownSkin` leaves the skin as the map gave it.
  void SeatAs(const char *model, int heads, bool ownSkin);

  int m_firstSitSequence;
  int m_headTurn;
  float m_flResponseDelay;

  static TYPEDESCRIPTION m_SaveData[2];

 private:
  void LookToward(CBaseEntity *other);
  void ChooseIdleSequence();
};
