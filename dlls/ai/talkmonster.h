#pragma once
// Monsters that speak to the player and to each other: greetings, idle
// questions and answers, comments on wounds and smells, following a player
// on use and taking offence when a friend is killed.

#include "basemonster.h"

// Sentence-group slots of CTalkMonster::m_szGroup.
enum {
  SG_ANSWER = 0,
  SG_QUESTION,
  SG_IDLE,
  SG_STARE,
  SG_OK,
  SG_WAIT,
#ifdef VT_FRAMEWORK
  SG_DECLINE,  // refusing to follow
#endif
  SG_STOP,
  SG_SCARED,
  SG_HELLO,
  SG_PHELLO,
  SG_PIDLE,
  SG_PQUEST,
  SG_CUREA,
  SG_CUREB,
  SG_CUREC,
  SG_SMELL,
  SG_WOUND,
  SG_MORTAL,
  SG_COUNT,
};

// What has been said once (m_bitsSaid).
enum {
  SAID_CUREA = 0x1,
  SAID_CUREB = 0x2,
  SAID_CUREC = 0x4,
  SAID_HELLO = 0x8,
  SAID_WOUND = 0x10,
  SAID_MORTAL = 0x20,
  SAID_SMELL = 0x80,
};

// Conditions of talkers.
enum : int { COND_CLIENT_PUSH = 0x10000000, COND_CLIENT_UNSEEN = 0x20000000 };

// Talk tasks and schedule types.
enum {
  TASK_TALK_REFUSE_FOLLOW = LAST_COMMON_TASK + 1,
  TASK_TALK_MOVE_AWAY_PATH,
  TASK_TALK_WALK_PATH_FOR_DISTANCE,
  TASK_TALK_ANSWER,
  TASK_TALK_SPEAK,
  TASK_TALK_HELLO,
  TASK_TALK_HEAD_RESET,
  TASK_TALK_STOP_SHOOTING,
  TASK_TALK_STARE,
  TASK_TALK_LOOK_AT_CLIENT,
  TASK_TALK_CLIENT_STARE,
  TASK_TALK_EYECONTACT,
  TASK_TALK_FACE_TALK_TARGET,
  TASK_TALK_FACE_PLAYER,
};
static_assert(TASK_TALK_REFUSE_FOLLOW == TaskOfStockNumber(91) && TASK_TALK_FACE_PLAYER == TaskOfStockNumber(104));
enum { SCHEDULE_CANT_FOLLOW = 43 };  // stop following and say so
enum { SCHEDULE_MOVE_AWAY = 44, SCHEDULE_MOVE_AWAY_FOLLOW = 45, SCHEDULE_MOVE_AWAY_FAIL = 46 };

// Whether a library keeps this talker mute and apart from the others: it
// never asks leave to speak, raises no alarm when shot, counts only talkers
// kept apart as its friends and is never another's nearest friend. None in
// the stock line.
bool TalkerApart(const CBaseEntity *talker);

class CTalkMonster : public CBaseMonster {
 public:
  int m_bitsSaid;
  int m_nSpeak;
  int m_voicePitch;
  const char *m_szGroup[SG_COUNT];
  float m_useTime;
  string_t m_iszUse;
  string_t m_iszUnUse;
#ifdef VT_FRAMEWORK
  string_t m_iszDecline;  // said when refusing to follow
  string_t m_iszSpeakAs;  // the prefix every group name is built from
#endif
  float m_flLastSaidSmelled;
  float m_flStopTalkTime;
  EHANDLE m_hTalkTarget;

  // No talker starts idle speech before this game time; every speaker of the
  // level shares it, so they do not talk over each other.
  static float g_talkWaitTime;
#ifdef VT_FRAMEWORK
  // Shared by every talker; a talker may reorder it for all.
  static const char *m_szFriends[5];
  static TYPEDESCRIPTION m_SaveData[10];
#else
  static const char *const m_szFriends[3];
  static TYPEDESCRIPTION m_SaveData[8];
#endif
  static const Schedule_t *const m_scheduleList[];
  static const int m_scheduleCount;

  // --- overrides ---
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void Touch(CBaseEntity *other) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void PlaySentence(const char *sentence, float duration, float volume, float attenuation) override;
  void PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation, int concurrent,
                            CBaseEntity *listener) override;
  int IRelationship(CBaseEntity *target) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  int CanPlaySentence(int disregardState) override;
  void SetActivity(Activity activity) override;
  void PrescheduleThink() override;
  void StopFollowing(int clearSchedule) override;

  // --- slots after the monster's own ---
#ifdef VT_GNAWFIELD
  // Gnawfield's talkers answer and ask leave to speak through slots of their
  // own, the first two after the monster's.
  virtual void IdleRespond();
  virtual int FOkToSpeak();
#endif
  virtual void DeclineFollowing() {}
  virtual void SetAnswerQuestion(CTalkMonster *speaker);
  virtual int FriendNumber(int listNumber) { return listNumber; }

  VT_EXPORT void FollowerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

  void TalkInit();
  // Whether the map gave the talker a voice of its own ("SpeakAs"): a
  // creature then keeps the group names built from it.
#ifdef VT_FRAMEWORK
  int HasMapVoice() const { return !FStringNull(m_iszSpeakAs); }
#else
  int HasMapVoice() const { return 0; }
#endif
  int GetVoicePitch();
  int IsTalking();
  void Talk(float duration);
  // The group name of a slot; null (silence) for an empty or unknown slot.
  const char *Group(int slot) const;
  void SayGroup(int slot, float duration, float attenuation);

#ifndef VT_GNAWFIELD
  int FOkToSpeak();
  void IdleRespond();
#endif
  int FIdleSpeak();
  int FIdleHello();
  int FIdleStare();
  void TrySmellTalk();
  void IdleHeadTurn(const Vector &point);

  CBaseEntity *FindNearestFriend(int playerOnly);
  CBaseEntity *EnumFriends(CBaseEntity *previous, int listNumber, int trace);
  void AlertFriends();
  void ShutUpFriends();
  void LimitFollowers(CBaseEntity *player, int maxFollowers);

  int IsFollowing();
  int CanFollow();
  // What a player's use answers before the talker would follow him (true:
  // answered, by stopping, declining or nothing).
  bool UseAnswered(bool preDisaster);
  // The sentence group of a refusal to follow, and setting it; `own` is the
  // creature's own group.
  const char *DeclineGroup(const char *own) const;
  void SetDeclineGroup(const char *name);
  // What a talker takes of the map's words as it is set up: its own refusal
  // sentence (at precache), every group from a voice's prefix (at TalkInit).
  void TakeMapRefusal();
  void TakeMapVoice();
  void StartFollowing(CBaseEntity *leader);
  float TargetDistance();

 private:
  // The class name of a friend list (through FriendNumber); null for none.
  const char *FriendClass(int listNumber);
  int SayCureComment(CBaseEntity *player, float duration);
  void RunWatchClient(const Task_t *task);
  void RunFacePlayer();
};
