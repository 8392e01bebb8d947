// Monsters that speak to the player and to each other.
#include "talkmonster.h"

#include <cmath>

#include "scripted.h"
#include "sentences.h"
#include "util.h"

// Gives talkers their speech, their following of the player and their reactions to harm. Sentences
// go through PlaySentence, which sets the talker's own end time m_flStopTalkTime and the wait
// g_talkWaitTime shared by the class; FOkToSpeak tests that wait before idle talk.
// GetScheduleOfType picks schedules whose tasks StartTask begins and RunTask carries on, with
// m_hTalkTarget telling them whom to face. Following is held in m_hTargetEnt, set by
// StartFollowing and cleared by StopFollowing. MEM_PROVOKED, spread by AlertFriends when a player
// kills a talker, makes IRelationship hate players and FollowerUse refuse them.
float CTalkMonster::g_talkWaitTime;

// The framework's list (its type is the framework's own) is in its layer.
#ifndef VT_FRAMEWORK
const char *const CTalkMonster::m_szFriends[3] = {"monster_zazezu", "monster_scientist",
                                                    "monster_sitting_scientist"};
#endif

TYPEDESCRIPTION CTalkMonster::m_SaveData[] = {
    DEFINE_FIELD(CTalkMonster, m_bitsSaid, ftInteger),
    DEFINE_FIELD(CTalkMonster, m_nSpeak, ftInteger),
    DEFINE_FIELD(CTalkMonster, m_useTime, ftTime),
    DEFINE_FIELD(CTalkMonster, m_iszUse, ftString),
    DEFINE_FIELD(CTalkMonster, m_iszUnUse, ftString),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CTalkMonster, m_iszDecline, ftString),
    DEFINE_FIELD(CTalkMonster, m_iszSpeakAs, ftString),
#endif
    DEFINE_FIELD(CTalkMonster, m_flLastSaidSmelled, ftTime),
    DEFINE_FIELD(CTalkMonster, m_flStopTalkTime, ftTime),
    DEFINE_FIELD(CTalkMonster, m_hTalkTarget, ftHandle),
};

IMPLEMENT_SAVERESTORE(CTalkMonster, CBaseMonster)

namespace {

constexpr float kVolume = 1.0f;
constexpr float kFriendReach = 500;
constexpr float kFarAway = 10000000;
constexpr float kNotFollowing = 1000000;
constexpr float kClientNear = 128;
constexpr float kPushSpeed = 50;
constexpr float kSmellRepeat = 60;
constexpr float kTalkAfterwards = 2;  // other talkers hold back this long after a sentence
constexpr float kDefaultTalk = 3;
constexpr float kFaceTalkTargetSpeed = 60;
constexpr float kFaceTalkTargetSlack = 45;
constexpr float kFacedPlayer = 10;
constexpr int kFriendLists = static_cast<int>(ARRAYSIZE(CTalkMonster::m_szFriends));

// --- schedules ----------------------------------------------------------------------

const Task_t tlIdleResponse[] = {
    {TASK_SET_ACTIVITY, ACT_IDLE},          {TASK_WAIT_SECONDS, 0.5f}, {TASK_TALK_EYECONTACT, 0},
    {TASK_TALK_ANSWER, 0},                  {TASK_TALK_FACE_TALK_TARGET, 0}, {TASK_FACE_IDEAL, 0},
    {TASK_SET_ACTIVITY, ACT_SIGNAL3},       {TASK_TALK_EYECONTACT, 0},
};
// The sentence starts first, since the eye contact task lasts just as long as the talker is
// talking.
const Task_t tlIdleSpeak[] = {
    {TASK_TALK_SPEAK, 0},           {TASK_TALK_FACE_TALK_TARGET, 0}, {TASK_FACE_IDEAL, 0},
    {TASK_SET_ACTIVITY, ACT_SIGNAL3}, {TASK_TALK_EYECONTACT, 0},     {TASK_WAIT_RANDOM, 0.5f},
};
// The greeting is tried four times with half a second after each, because FIdleHello does nothing
// while the player is out of view. After a success SAID_HELLO turns the remaining tries into
// no-ops.
const Task_t tlIdleHello[] = {
    {TASK_SET_ACTIVITY, ACT_SIGNAL3}, {TASK_TALK_HELLO, 0}, {TASK_TALK_EYECONTACT, 0}, {TASK_WAIT_SECONDS, 0.5f},
    {TASK_TALK_HELLO, 0},             {TASK_TALK_EYECONTACT, 0}, {TASK_WAIT_SECONDS, 0.5f}, {TASK_TALK_HELLO, 0},
    {TASK_TALK_EYECONTACT, 0},        {TASK_WAIT_SECONDS, 0.5f}, {TASK_TALK_HELLO, 0},       {TASK_TALK_EYECONTACT, 0},
    {TASK_WAIT_SECONDS, 0.5f},
};
const Task_t tlIdleSpeakWait[] = {
    {TASK_SET_ACTIVITY, ACT_SIGNAL3}, {TASK_TALK_SPEAK, 0}, {TASK_TALK_EYECONTACT, 0}, {TASK_WAIT_SECONDS, 2}};
const Task_t tlIdleStopShooting[] = {{TASK_TALK_STOP_SHOOTING, 0}};
// TASK_STORE_LAST_POSITION has to come before the walk: the distance task measures its 100 units
// from m_vecLastPosition.
const Task_t tlMoveAway[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_MOVE_AWAY_FAIL}, {TASK_STORE_LAST_POSITION, 0},
    {TASK_TALK_MOVE_AWAY_PATH, 100},                   {TASK_TALK_WALK_PATH_FOR_DISTANCE, 100},
    {TASK_STOP_MOVING, 0},                             {TASK_TALK_FACE_PLAYER, 0.5f},
};
const Task_t tlMoveAwayFollow[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_TARGET_FACE}, {TASK_STORE_LAST_POSITION, 0},
    {TASK_TALK_MOVE_AWAY_PATH, 100},                {TASK_TALK_WALK_PATH_FOR_DISTANCE, 100},
    {TASK_STOP_MOVING, 0},                          {TASK_SET_SCHEDULE, SCHEDULE_TARGET_FACE},
};
const Task_t tlMoveAwayFail[] = {{TASK_STOP_MOVING, 0}, {TASK_TALK_FACE_PLAYER, 0.5f}};
const Task_t tlTlkIdleWatchClient[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_TALK_LOOK_AT_CLIENT, 6}};
// After 6 seconds of being stared at, the talker remarks on it. If the player looks away first,
// RunWatchClient fails the task and the remark is not reached.
const Task_t tlTlkIdleWatchClientStare[] = {
    {TASK_STOP_MOVING, 0},           {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_TALK_CLIENT_STARE, 6},
    {TASK_TALK_STARE, 0},            {TASK_TALK_FACE_TALK_TARGET, 0}, {TASK_FACE_IDEAL, 0},
    {TASK_SET_ACTIVITY, ACT_SIGNAL3}, {TASK_TALK_EYECONTACT, 0},
};
const Task_t tlTlkIdleEyecontact[] = {{TASK_TALK_FACE_TALK_TARGET, 0},
                                      {TASK_FACE_IDEAL, 0},
                                      {TASK_SET_ACTIVITY, ACT_SIGNAL3},
                                      {TASK_TALK_EYECONTACT, 0}};

constexpr int kDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
constexpr int kSpeakInterrupts = COND_CLIENT_PUSH | COND_NEW_ENEMY | kDamage;
constexpr int kWatchInterrupts = COND_CLIENT_UNSEEN | COND_CLIENT_PUSH | COND_SMELL | COND_HEAR_SOUND |
                                 COND_NEW_ENEMY | COND_UNNAMED_IDLE_INTERRUPT | kDamage;
constexpr int kWatchSounds = 0x79;  // combat, carcass, meat, danger, other scents

#define VT_SCHEDULE(tasks, interrupts, sounds, name) \
  {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

const Schedule_t slIdleResponse = VT_SCHEDULE(tlIdleResponse, COND_NEW_ENEMY | kDamage, 0, "Idle Response");
const Schedule_t slIdleSpeak = VT_SCHEDULE(tlIdleSpeak, kSpeakInterrupts, 0, "Idle Speak");
const Schedule_t slIdleHello = VT_SCHEDULE(
    tlIdleHello, kSpeakInterrupts | COND_HEAR_SOUND | COND_UNNAMED_IDLE_INTERRUPT, 0x1, "Idle Hello");
const Schedule_t slIdleSpeakWait = VT_SCHEDULE(tlIdleSpeakWait, kSpeakInterrupts, 0, "Idle Speak Wait");
const Schedule_t slIdleStopShooting =
    VT_SCHEDULE(tlIdleStopShooting, COND_HEAR_SOUND | COND_NEW_ENEMY | kDamage, 0, "Idle Stop Shooting");
const Schedule_t slMoveAway = VT_SCHEDULE(tlMoveAway, 0, 0, "MoveAway");
const Schedule_t slMoveAwayFollow = VT_SCHEDULE(tlMoveAwayFollow, 0, 0, "MoveAwayFollow");
const Schedule_t slMoveAwayFail = VT_SCHEDULE(tlMoveAwayFail, 0, 0, "MoveAwayFail");
const Schedule_t slTlkIdleWatchClient[] = {
    VT_SCHEDULE(tlTlkIdleWatchClient, kWatchInterrupts, kWatchSounds, "TlkIdleWatchClient"),
    VT_SCHEDULE(tlTlkIdleWatchClientStare, kWatchInterrupts, kWatchSounds, "TlkIdleWatchClientStare"),
};
const Schedule_t slTlkIdleEyecontact = VT_SCHEDULE(tlTlkIdleEyecontact, kSpeakInterrupts, 0, "TlkIdleEyecontact");

#undef VT_SCHEDULE

// The first player still in the game, or null.
CBaseEntity *FirstPlayer() { return UTIL_FirstPlayer(); }

// Whether the player stands close and faces the monster within its view cone.
bool PlayerStaresAt(CBaseEntity *player, const CBaseMonster &monster) {
  if ((player->pev->origin - monster.pev->origin).Length2D() >= kClientNear) return false;
  UTIL_MakeVectors(player->pev->angles);
  // The player's facing is tested against the monster's own cone limit, a cosine: with 0.5, a
  // player looking up to 60 degrees past the monster still counts as staring.
  return UTIL_DotPoints(player->pev->origin, monster.pev->origin, gpGlobals->forward) >= monster.m_flFieldOfView;
}

// An entity's point for talking to it: its origin at the top of its box.
Vector TopOf(const CBaseEntity &entity) {
  Vector point = entity.pev->origin;
  point.z = entity.pev->absmax.z;
  return point;
}

}  // namespace

// Marks talkers that are kept out of ordinary talk. This default answers no for any entity, so the
// tests on it change nothing unless a replacement is supplied.
VT_REPLACEABLE bool TalkerApart(const CBaseEntity *) { return false; }

// ScheduleFromName searches this list, so a schedule left out of it is not found here by its name.
const Schedule_t *const CTalkMonster::m_scheduleList[] = {
    &slIdleResponse,  &slIdleSpeak,       &slIdleHello,    &slIdleSpeakWait,
    &slIdleStopShooting, &slMoveAway,     &slMoveAwayFollow, &slMoveAwayFail,
    &slTlkIdleWatchClient[0], &slTlkIdleWatchClient[1], &slTlkIdleEyecontact,
};
const int CTalkMonster::m_scheduleCount = static_cast<int>(ARRAYSIZE(m_scheduleList));

// --- set-up --------------------------------------------------------------------------

void CTalkMonster::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "UseSentence")) {
    m_iszUse = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "UnUseSentence")) {
    m_iszUnUse = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "RefusalSentence")) {
    m_iszDecline = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "SpeakAs")) {
    m_iszSpeakAs = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
#endif
  } else {
    CBaseMonster::KeyValue(kvd);
  }
}

void CTalkMonster::Precache() {
  // A sentence set in the map replaces the group m_szGroup already holds, and an unset one leaves
  // it. A group name assigned after this call would win over the map's.
  if (!FStringNull(m_iszUse)) m_szGroup[SG_OK] = STRING(m_iszUse);
  if (!FStringNull(m_iszUnUse)) m_szGroup[SG_WAIT] = STRING(m_iszUnUse);
  TakeMapRefusal();
}

// The stock talker refuses in its own words only.
VT_REPLACEABLE void CTalkMonster::TakeMapRefusal() {}

void CTalkMonster::TalkInit() {
  // Shared by the whole class: setting up one talker lifts the wait for the others too.
  g_talkWaitTime = 0;
  TakeMapVoice();
  m_voicePitch = PITCH_NORM;
}

// The stock talker speaks with its own voice only.
VT_REPLACEABLE void CTalkMonster::TakeMapVoice() {}

// --- speaking ------------------------------------------------------------------------

int CTalkMonster::GetVoicePitch() { return m_voicePitch + RANDOM_LONG(0, 3); }

int CTalkMonster::IsTalking() { return m_flStopTalkTime > gpGlobals->time; }

void CTalkMonster::Talk(float duration) {
  m_flStopTalkTime = gpGlobals->time + (duration <= 0 ? kDefaultTalk : duration);
}

// A slot out of range gives null, which PlaySentence takes as nothing to say.
const char *CTalkMonster::Group(int slot) const { return slot >= 0 && slot < SG_COUNT ? m_szGroup[slot] : nullptr; }

void CTalkMonster::SayGroup(int slot, float duration, float attenuation) {
  PlaySentence(Group(slot), duration, kVolume, attenuation);
}

// Says a sentence and books the time for it. At time 10 with a duration of 3, the talker counts as
// talking until 13, and FOkToSpeak holds talkers back until after 15. A null sentence changes
// nothing, not even the times. The duration is the caller's estimate and is not read from the
// sound.
void CTalkMonster::PlaySentence(const char *sentence, float duration, float volume, float attenuation) {
  if (!sentence) return;
  Talk(duration);
  g_talkWaitTime = gpGlobals->time + duration + kTalkAfterwards;
  // A leading '!' names one sentence; other text names a group from which one is drawn at random.
  if (sentence[0] == '!')
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, sentence, volume, attenuation, 0, GetVoicePitch());
  else
    SENTENCEG_PlayRndSz(edict(), sentence, volume, attenuation, 0, GetVoicePitch());
  m_bitsSaid |= SAID_HELLO;  // a monster that has spoken does not greet afterwards
}

void CTalkMonster::PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation,
                                        int concurrent, CBaseEntity *listener) {
  if (!concurrent) ShutUpFriends();
  ClearConditions(COND_CLIENT_PUSH);
  // FollowerUse ignores the player until this time, so a use cannot cut into the scripted line.
  m_useTime = gpGlobals->time + duration;
  PlaySentence(sentence, duration, volume, attenuation);
  m_hTalkTarget = listener;
}

int CTalkMonster::CanPlaySentence(int disregardState) { return disregardState ? IsAllowedToSpeak() : FOkToSpeak(); }

int CTalkMonster::FOkToSpeak() {
  if (m_MonsterState == MS_PRONE || m_IdealMonsterState == MS_PRONE) return 0;
  if (pev->deadflag != DEAD_NO) return 0;
  if (TalkerApart(this)) return 0;
  if (gpGlobals->time <= g_talkWaitTime) return 0;
  if (pev->spawnflags & MONSTER_SF_GAG) return 0;
  if (!IsAlive()) return 0;
  // Speech needs a client in the potentially visible set; without one nobody would be there to
  // hear it.
  if (FNullEnt(g_engfuncs.find_client_in_pvs(edict()))) return 0;
  CBaseEntity *enemy = m_hEnemy;
  return !enemy || !FVisible(enemy);
}

// The first comment on the player's wounds not yet made that applies.
int CTalkMonster::SayCureComment(CBaseEntity *player, float duration) {
  // Ordered from the gravest wound up. At 20 of 100 health the limit 12.5 fails and 25 holds, so
  // SG_CUREB is said; on the next call its bit is set and the limit 50 gives SG_CUREA. Another
  // order would let the mild remark come first.
  static const struct {
    int said;
    float fraction;
    int group;
  } kCures[] = {{SAID_CUREC, 0.125f, SG_CUREC}, {SAID_CUREB, 0.25f, SG_CUREB}, {SAID_CUREA, 0.5f, SG_CUREA}};
  for (const auto &cure : kCures) {
    if ((m_bitsSaid & cure.said) || player->pev->health > player->pev->max_health * cure.fraction) continue;
    SayGroup(cure.group, duration, ATTN_IDLE);
    m_bitsSaid |= cure.said;
    return 1;
  }
  return 0;
}

// Tries its listeners in turn: a wounded leader, a friend nearby, then the player. Returns 1 once
// a line was chosen for one of them.
int CTalkMonster::FIdleSpeak() {
  if (!FOkToSpeak()) return 0;
  const bool preDisaster = (pev->spawnflags & MONSTER_SF_PRE_DISASTER) != 0;
  const int question = preDisaster ? SG_PQUEST : SG_QUESTION;
  const int statement = preDisaster ? SG_PIDLE : SG_IDLE;
  const float duration = preDisaster ? RANDOM_FLOAT(4.8f, 5.2f) : RANDOM_FLOAT(2.8f, 3.2f);

  CBaseEntity *leader = m_hTargetEnt;
  if (leader && leader->IsPlayer() && leader->IsAlive()) {
    m_hTalkTarget = leader;
    if (SayCureComment(leader, duration)) return 1;
  }

  CBaseEntity *friendEntity = FindNearestFriend(0);
  if (friendEntity && !friendEntity->IsMoving() && RANDOM_LONG(0, 99) < 75) {
    SayGroup(question, duration, ATTN_IDLE);
    m_hTalkTarget = friendEntity;
    // Friends are found by the talker class names, so every one is a talker.
    CTalkMonster *talker = static_cast<CTalkMonster *>(friendEntity->MyMonsterPointer());
    talker->SetAnswerQuestion(this);
    // The friend is marked as talking until the question ends. Its response schedule waits in the
    // eye contact task as long as that holds and answers afterwards. The copy must follow
    // SayGroup, which sets the time being copied.
    talker->m_flStopTalkTime = m_flStopTalkTime;
    ++m_nSpeak;
    return 1;
  }

  if (RANDOM_LONG(0, 1)) {
    CBaseEntity *player = FindNearestFriend(1);
    if (player) {
      m_hTalkTarget = player;
      SayGroup(statement, duration, ATTN_IDLE);
      ++m_nSpeak;
      return 1;
    }
  }
  // Nothing was said. This talker rests as if talking for 3 seconds, while the shared wait is
  // lifted so that others may speak.
  m_flStopTalkTime = gpGlobals->time + kDefaultTalk;
  g_talkWaitTime = 0;
  return 0;
}

void CTalkMonster::IdleRespond() { SayGroup(SG_ANSWER, RANDOM_FLOAT(2.8f, 3.2f), ATTN_IDLE); }

int CTalkMonster::FIdleHello() {
  if (!FOkToSpeak() || (m_bitsSaid & SAID_HELLO)) return 0;
  CBaseEntity *player = FindNearestFriend(1);
  if (!player || !FInViewCone(player) || !FVisible(player)) return 0;
  m_hTalkTarget = player;
  SayGroup((pev->spawnflags & MONSTER_SF_PRE_DISASTER) ? SG_PHELLO : SG_HELLO, RANDOM_FLOAT(3, 3.5f), ATTN_IDLE);
  // Set here too, because PlaySentence returns before setting it when the talker has no greeting
  // group.
  m_bitsSaid |= SAID_HELLO;
  return 1;
}

int CTalkMonster::FIdleStare() {
  if (!FOkToSpeak()) return 0;
  SayGroup(SG_STARE, RANDOM_FLOAT(5, 7.5f), ATTN_IDLE);
  m_hTalkTarget = FindNearestFriend(1);
  return 1;
}

void CTalkMonster::TrySmellTalk() {
  if (!FOkToSpeak()) return;
  // Once the 60 seconds are over the bit is cleared first, so the same call can already remark on
  // a smell that is still there.
  if (gpGlobals->time > m_flLastSaidSmelled) m_bitsSaid &= ~SAID_SMELL;
  if ((m_bitsSaid & SAID_SMELL) || !HasConditions(COND_SMELL)) return;
  SayGroup(SG_SMELL, RANDOM_FLOAT(2.8f, 3.2f), ATTN_IDLE);
  m_flLastSaidSmelled = gpGlobals->time + kSmellRepeat;
  m_bitsSaid |= SAID_SMELL;
}

void CTalkMonster::IdleHeadTurn(const Vector &point) {
  if (!(m_afCapability & CAP_TURN_HEAD)) return;
  float yaw = VecToYaw(point - pev->origin) - pev->angles.y;
  // Takes the short way round: facing 10 with the point at 350 gives 340, which becomes -20.
  if (yaw > 180) yaw -= 360;
  if (yaw < -180) yaw += 360;
  SetBoneController(0, yaw);
}

// --- friends -------------------------------------------------------------------------

const char *CTalkMonster::FriendClass(int listNumber) {
  const int index = FriendNumber(listNumber);
  return index >= 0 && index < kFriendLists ? m_szFriends[index] : nullptr;
}

// Finds the nearest living friend, or player with the flag, that is less than 500 units away and
// in a clear line, measured between the tops of their boxes. Returns null when there is none.
// Monsters in the prone or script state are passed over.
CBaseEntity *CTalkMonster::FindNearestFriend(int playerOnly) {
  const Vector eye = TopOf(*this);
  float range = kFarAway;
  CBaseEntity *nearest = nullptr;
  const char *classes[kFriendLists] = {};
  if (playerOnly) {
    classes[0] = "player";
  } else {
    for (int i = 0; i < kFriendLists; ++i) classes[i] = FriendClass(kFriendLists - 1 - i);
  }
  for (const char *name : classes) {
    if (!name) continue;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, name); e; e = UTIL_FindEntityByClassname(e, name)) {
      if (e == this || !e->IsAlive() || e->pev->deadflag != DEAD_NO || TalkerApart(e)) continue;
      CBaseMonster *monster = e->MyMonsterPointer();
      if (!monster || monster->m_MonsterState == MS_PRONE || monster->m_MonsterState == MS_SCRIPT) continue;
      const Vector point = TopOf(*e);
      const float distance = (point - eye).Length();
      // Tested before the trace, so farther candidates cost no trace. The range shrinks just for a
      // candidate that passes the later tests as well, so a near one behind a wall does not hide a
      // farther one in view.
      if (distance >= range) continue;
      TraceResult tr;
      UTIL_TraceLine(eye, point, ignore_monsters, edict(), &tr);
      if (tr.fraction != 1.0f || distance >= kFriendReach) continue;
      nearest = e;
      range = distance;
    }
  }
  return nearest;
}

// Steps through one friend list: pass null to start and then the last result, until null comes
// back. Dead talkers and this one are skipped and, with trace set, so are those without a clear
// line.
CBaseEntity *CTalkMonster::EnumFriends(CBaseEntity *previous, int listNumber, int trace) {
  const char *name = FriendClass(listNumber);
  if (!name) return nullptr;
  const bool apart = TalkerApart(this);
  for (CBaseEntity *e = UTIL_FindEntityByClassname(previous, name); e; e = UTIL_FindEntityByClassname(e, name)) {
    if (e == this || !e->IsAlive()) continue;
    if (apart && !TalkerApart(e)) continue;
    if (trace) {
      TraceResult tr;
      UTIL_TraceLine(pev->origin, TopOf(*e), ignore_monsters, edict(), &tr);
      if (tr.fraction != 1.0f) continue;
    }
    return e;
  }
  return nullptr;
}

// Just the friends in a clear line from this talker learn of the deed; those behind walls stay
// friendly.
void CTalkMonster::AlertFriends() {
  for (int list = 0; list < kFriendLists; ++list) {
    for (CBaseEntity *e = EnumFriends(nullptr, list, 1); e; e = EnumFriends(e, list, 1)) {
      CBaseMonster *monster = e->MyMonsterPointer();
      if (monster && monster->IsAlive()) monster->Remember(MEM_PROVOKED);
    }
  }
}

void CTalkMonster::ShutUpFriends() {
  for (int list = 0; list < kFriendLists; ++list) {
    for (CBaseEntity *e = EnumFriends(nullptr, list, 1); e; e = EnumFriends(e, list, 1)) {
      CBaseMonster *monster = e->MyMonsterPointer();
      if (monster) monster->SentenceStop();
    }
  }
}

// Keeps the first `maxFollowers` followers of the player found in the friend
// lists and makes the others stop.
void CTalkMonster::LimitFollowers(CBaseEntity *player, int maxFollowers) {
  // This talker is not counted, as EnumFriends skips it. FollowerUse passes 1 before it starts to
  // follow, which leaves one earlier follower beside the new one; Killed passes 0 to send them all
  // away.
  int count = 0;
  for (int list = 0; list < kFriendLists; ++list) {
    for (CBaseEntity *e = EnumFriends(nullptr, list, 0); e; e = EnumFriends(e, list, 0)) {
      CBaseMonster *monster = e->MyMonsterPointer();
      if (!monster || static_cast<CBaseEntity *>(monster->m_hTargetEnt) != player) continue;
      if (++count > maxFollowers) monster->StopFollowing(1);
    }
  }
}

void CTalkMonster::SetAnswerQuestion(CTalkMonster *speaker) {
  // A scripted talker keeps its schedule and so is not made to answer, though it still takes the
  // speaker as its talk target.
  if (!m_pCine) ChangeSchedule(&slIdleResponse);
  m_hTalkTarget = speaker;
}

// --- following -----------------------------------------------------------------------

int CTalkMonster::IsFollowing() {
  CBaseEntity *leader = m_hTargetEnt;
  return leader && leader->IsPlayer();
}

float CTalkMonster::TargetDistance() {
  CBaseEntity *target = m_hTargetEnt;
  if (!target || !target->IsAlive()) return kNotFollowing;
  return (target->pev->origin - pev->origin).Length();
}

int CTalkMonster::CanFollow() {
  if (m_MonsterState == MS_SCRIPT || m_IdealMonsterState == MS_SCRIPT) {
    CCineMonster *script = m_pCine;
    if (!script || !script->CanInterrupt()) return 0;
  }
  return IsAlive();
}

void CTalkMonster::StartFollowing(CBaseEntity *leader) {
  CCineMonster *script = m_pCine;
  if (script) script->CancelScript();
  if (m_hEnemy) m_IdealMonsterState = MS_ALERT;
  m_hTargetEnt = leader;
  SayGroup(SG_OK, RANDOM_FLOAT(2.8f, 3.2f), ATTN_IDLE);
  m_hTalkTarget = m_hTargetEnt;
  ClearConditions(COND_CLIENT_PUSH);
  // Dropping the schedule makes the talker choose again with its leader already set, instead of
  // first finishing what it was doing.
  ClearSchedule();
}

void CTalkMonster::StopFollowing(int clearSchedule) {
  if (!IsFollowing()) return;
  if (!HasMemory(MEM_PROVOKED)) {
    SayGroup(SG_WAIT, RANDOM_FLOAT(2.8f, 3.2f), ATTN_IDLE);
    // Must be taken before m_hTargetEnt is cleared below, or the talker would have no one to face
    // while speaking.
    m_hTalkTarget = m_hTargetEnt;
  }
  // Just a route to the leader is dropped; a walk to some other goal goes on.
  if (m_movementGoal == GOAL_TARGET) RouteClear();
  m_hTargetEnt = nullptr;
  if (clearSchedule) ClearSchedule();
  if (m_hEnemy) m_IdealMonsterState = MS_COMBAT;
}

// A used talker stops following, or follows the player unless the use is
// answered otherwise first (UseAnswered).
void CTalkMonster::FollowerUse(CBaseEntity *, CBaseEntity *caller, USE_TYPE, float) {
  if (m_useTime > gpGlobals->time) return;  // a scripted sentence is still being said
  if (!caller || !caller->IsPlayer()) return;
  if (UseAnswered((pev->spawnflags & MONSTER_SF_PRE_DISASTER) != 0)) return;
  LimitFollowers(caller, 1);
  if (HasMemory(MEM_PROVOKED)) {
    ALERT(static_cast<ALERT_TYPE>(kFollowRefusalAlert), "I'm not following you, you evil person!\n");
    return;
  }
  StartFollowing(caller);
  m_bitsSaid |= SAID_HELLO;
}

// A talker never follows before the disaster, and one that cannot follow,
// or follows already, stops.
VT_REPLACEABLE bool CTalkMonster::UseAnswered(bool preDisaster) {
  if (preDisaster) {
    DeclineFollowing();
    return true;
  }
  // A second use on a follower therefore sends it away. For a talker that neither follows nor can,
  // StopFollowing returns at once and the use has no effect.
  if (!CanFollow() || IsFollowing()) {
    StopFollowing(1);
    return true;
  }
  return false;
}

// The group a talker refuses to follow with: its own.
VT_REPLACEABLE const char *CTalkMonster::DeclineGroup(const char *own) const { return own; }
VT_REPLACEABLE void CTalkMonster::SetDeclineGroup(const char *) {}

// --- reactions -----------------------------------------------------------------------

int CTalkMonster::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // A player hurting a talker makes its nearest friend protest. This runs before the damage is
  // dealt, while the victim still counts as alive, so a hit that kills it brings the protest too.
  if (!TalkerApart(this) && IsAlive() && attacker && m_MonsterState != MS_PRONE && (attacker->flags & FL_CLIENT)) {
    CBaseEntity *friendEntity = FindNearestFriend(0);
    CBaseMonster *friendMonster = friendEntity ? friendEntity->MyMonsterPointer() : nullptr;
    if (friendMonster && friendMonster->IsAlive()) friendMonster->ChangeSchedule(&slIdleStopShooting);
  }
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CTalkMonster::Killed(entvars_t *attacker, int gib) {
  if (attacker && (attacker->flags & FL_CLIENT) && m_MonsterState != MS_PRONE) {
    // Friends are provoked before they are made to stop, so those in view leave the player without
    // the SG_WAIT sentence.
    AlertFriends();
    LimitFollowers(CBaseEntity::Instance(attacker), 0);
  }
  m_hTargetEnt = nullptr;
  SentenceStop();
  SetUse(nullptr);
  CBaseMonster::Killed(attacker, gib);
}

int CTalkMonster::IRelationship(CBaseEntity *target) {
  if (target->IsPlayer() && HasMemory(MEM_PROVOKED)) return R_HATE;
  return CBaseMonster::IRelationship(target);
}

void CTalkMonster::Touch(CBaseEntity *other) {
  if (!other || !other->IsPlayer()) return;
  if (HasMemory(MEM_PROVOKED) || IsTalking()) return;
  // A cheap measure that adds the two flat components: 30 and 25 give 55, above the limit of 50,
  // although the true speed is about 39.
  const float speed = std::fabs(other->pev->velocity.x) + std::fabs(other->pev->velocity.y);
  if (speed <= kPushSpeed) return;
  SetConditions(COND_CLIENT_PUSH);
  // The ideal yaw toward the player is what TASK_TALK_MOVE_AWAY_PATH later reverses to find the
  // way out. In a script the yaw is left alone.
  if (m_MonsterState != MS_SCRIPT) MakeIdealYaw(other->pev->origin);
}

void CTalkMonster::PrescheduleThink() {
  // Turns the absence of a condition into a condition of its own, which the watch schedules list
  // among their interrupts.
  if (!HasConditions(COND_SEE_CLIENT)) SetConditions(COND_CLIENT_UNSEEN);
}

void CTalkMonster::SetActivity(Activity activity) {
  // The order matters: idle first becomes the talking gesture, and that falls back to idle for a
  // model that lacks it.
  if (activity == ACT_IDLE && IsTalking()) activity = ACT_SIGNAL3;
  if (activity == ACT_SIGNAL3 && LookupActivity(ACT_SIGNAL3) == ACTIVITY_NOT_AVAILABLE) activity = ACT_IDLE;
  CBaseMonster::SetActivity(activity);
}

void CTalkMonster::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case EVENT_SCRIPT_SENTENCE_CHANCE:
      if (RANDOM_LONG(0, 99) < 75) break;
      [[fallthrough]];
    case EVENT_SCRIPT_SENTENCE:
      ShutUpFriends();
      PlaySentence(event->options, RANDOM_FLOAT(2.8f, 3.4f), kVolume, ATTN_IDLE);
      break;
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

// --- schedules -----------------------------------------------------------------------

const Schedule_t *CTalkMonster::ScheduleFromName(const char *name) {
  const Schedule_t *schedule = ScheduleInList(name, m_scheduleList, m_scheduleCount, STRING(pev->classname));
  return schedule ? schedule : CBaseMonster::ScheduleFromName(name);
}

const Schedule_t *CTalkMonster::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_MOVE_AWAY: return &slMoveAway;
    case SCHEDULE_MOVE_AWAY_FOLLOW: return &slMoveAwayFollow;
    case SCHEDULE_MOVE_AWAY_FAIL: return &slMoveAwayFail;
    case SCHEDULE_TARGET_FACE: return RANDOM_LONG(0, 99) < 2 ? &slIdleSpeakWait : ScheduleIdleStand();
    case SCHEDULE_IDLE_STAND: break;
    default: return CBaseMonster::GetScheduleOfType(type);
  }

  // From here on the type is SCHEDULE_IDLE_STAND. The greeting schedule stays the choice until
  // SAID_HELLO is set, which any sentence passing through PlaySentence does.
  if (!(m_bitsSaid & SAID_HELLO)) return &slIdleHello;
  // One wound remark per call, the milder first: at 40 of 100 health SG_WOUND is said, and
  // SG_MORTAL on the next call. FOkToSpeak is not asked here.
  static const struct {
    int said;
    float fraction;
    int group;
  } kWounds[] = {{SAID_WOUND, 0.75f, SG_WOUND}, {SAID_MORTAL, 0.5f, SG_MORTAL}};
  for (const auto &wound : kWounds) {
    if ((m_bitsSaid & wound.said) || pev->health > pev->max_health * wound.fraction) continue;
    SayGroup(wound.group, RANDOM_FLOAT(2.8f, 3.2f), ATTN_IDLE);
    m_bitsSaid |= wound.said;
    return ScheduleIdleStand();
  }
  // The chance is one in 2 * m_nSpeak + 1: certain before the first talk, one in 7 after three.
  if (FOkToSpeak() && RANDOM_LONG(0, m_nSpeak * 2) == 0) return &slIdleSpeak;
  if (IsTalking()) return &slTlkIdleEyecontact;
  if (HasConditions(COND_SEE_CLIENT) && RANDOM_LONG(0, 6) == 0) {
    CBaseEntity *player = FirstPlayer();
    if (!player) return CBaseMonster::GetScheduleOfType(type);
    return PlayerStaresAt(player, *this) ? &slTlkIdleWatchClient[1] : &slTlkIdleWatchClient[0];
  }
  return ScheduleIdleStand();
}

// --- tasks ---------------------------------------------------------------------------

void CTalkMonster::StartTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_TALK_REFUSE_FOLLOW:
      // Passing 0 keeps the schedule, because this task belongs to the one that is running.
      StopFollowing(0);
      SayGroup(SG_STOP, RANDOM_FLOAT(2, 2.5f), ATTN_NORM);
      TaskComplete();
      break;
    // An ideal yaw of 90 becomes 270, and with data of 100 the goal lies 100 units that way. If no
    // route leads there, cover near the present place will do; if that fails too, the task fails
    // and the schedule named by TASK_SET_FAIL_SCHEDULE takes over.
    case TASK_TALK_MOVE_AWAY_PATH: {
      Vector away = pev->angles;
      away.y = pev->ideal_yaw + 180;
      UTIL_MakeVectors(away);
      const Vector goal = pev->origin + gpGlobals->forward * task->flData;
      if (MoveToLocation(ACT_WALK, 2, goal)) {
        TaskComplete();
      } else if (FindCover(pev->origin, pev->view_ofs, 0, CoverRadius())) {
        m_flMoveWaitFinished = gpGlobals->time + 2;
        TaskComplete();
      } else {
        TaskFail();
      }
      break;
    }
    case TASK_TALK_WALK_PATH_FOR_DISTANCE:
      m_movementActivity = ACT_WALK;
      break;
    case TASK_TALK_ANSWER:
      IdleRespond();
      TaskComplete();
      break;
    case TASK_TALK_SPEAK:
      FIdleSpeak();
      TaskComplete();
      break;
    case TASK_TALK_HELLO:
      FIdleHello();
      TaskComplete();
      break;
    case TASK_TALK_HEAD_RESET:
      m_hTalkTarget = nullptr;
      TaskComplete();
      break;
    case TASK_TALK_STOP_SHOOTING:
      SayGroup(SG_SCARED, RANDOM_FLOAT(2.8f, 3.2f), ATTN_NORM);
      TaskComplete();
      break;
    case TASK_TALK_STARE:
      FIdleStare();
      TaskComplete();
      break;
    case TASK_TALK_LOOK_AT_CLIENT:
    case TASK_TALK_CLIENT_STARE:
    case TASK_TALK_FACE_PLAYER:
      // This is the earliest end on success; RunTask may hold the task longer or fail it sooner.
      m_flWaitFinished = gpGlobals->time + task->flData;
      break;
    case TASK_TALK_EYECONTACT:
      break;
    case TASK_TALK_FACE_TALK_TARGET: {
      CBaseEntity *target = m_hTalkTarget;
      if (target) {
        pev->yaw_speed = kFaceTalkTargetSpeed;
        float yaw = VecToYaw(target->pev->origin - pev->origin) - pev->angles.y;
        if (yaw > 180) yaw -= 360;
        if (yaw < -180) yaw += 360;
        // Only a turn beyond the slack: a talker glances at what is near ahead.
        yaw = yaw < 0 ? std::fmin(yaw + kFaceTalkTargetSlack, 0.0f) : std::fmax(yaw - kFaceTalkTargetSlack, 0.0f);
        // A target 100 degrees to one side yields a turn of 55, which ends 45 short of it; one 30
        // degrees away yields 0 and no turn. UTIL_AngleMod brings the sum back into one circle.
        pev->ideal_yaw = UTIL_AngleMod(pev->angles.y + yaw);
      }
      TaskComplete();
      break;
    }
    case TASK_PLAY_SCRIPT:
      // Otherwise RunTask could keep turning the head to an earlier talk target during the script.
      m_hTalkTarget = nullptr;
      CBaseMonster::StartTask(task);
      break;
    default:
      CBaseMonster::StartTask(task);
      break;
  }
}

void CTalkMonster::RunWatchClient(const Task_t *task) {
  if (m_MonsterState != MS_IDLE || IsMoving() || IsTalking()) {
    TaskFail();
    return;
  }
  CBaseEntity *player = FirstPlayer();
  // Without a player the task just waits out its time.
  if (player) {
    IdleHeadTurn(player->pev->origin);
    if (task->iTask == TASK_TALK_CLIENT_STARE && !PlayerStaresAt(player, *this)) {
      TaskFail();
      return;
    }
  }
  if (gpGlobals->time > m_flWaitFinished) TaskComplete();
}

void CTalkMonster::RunFacePlayer() {
  CBaseEntity *player = FirstPlayer();
  if (!player) {
    TaskFail();
    return;
  }
  MakeIdealYaw(player->pev->origin);
  ChangeYaw(static_cast<int>(pev->yaw_speed));
  IdleHeadTurn(player->pev->origin);
  // Both must hold: the time is up and the talker faces the player within 10 degrees. One that is
  // still turning keeps the task alive.
  if (gpGlobals->time > m_flWaitFinished && FlYawDiff() < kFacedPlayer) TaskComplete();
}

void CTalkMonster::RunTask(const Task_t *task) {
  CBaseEntity *talkTarget = m_hTalkTarget;
  switch (task->iTask) {
    case TASK_TALK_LOOK_AT_CLIENT:
    case TASK_TALK_CLIENT_STARE:
      RunWatchClient(task);
      break;
    case TASK_TALK_FACE_PLAYER:
      RunFacePlayer();
      break;
    case TASK_TALK_EYECONTACT:
      // Lasts as long as the sentence, which is what makes the speaking schedules wait for it;
      // without a listener it ends at once.
      if (!IsMoving() && IsTalking() && talkTarget) {
        IdleHeadTurn(talkTarget->pev->origin);
      } else {
        TaskComplete();
      }
      break;
    case TASK_TALK_WALK_PATH_FOR_DISTANCE:
      // Measured flat from the stored position. The test for GOAL_NONE ends the task when the
      // route is gone before the distance is walked, since the talker would otherwise be left
      // waiting.
      if ((m_vecLastPosition - pev->origin).Length2D() > task->flData || m_movementGoal == GOAL_NONE) {
        TaskComplete();
        RouteClear();
      }
      break;
    case TASK_WAIT_FOR_MOVEMENT:
      if (IsTalking() && talkTarget) {
        IdleHeadTurn(talkTarget->pev->origin);
      } else {
        IdleHeadTurn(pev->origin);
        FIdleHello();
        // Drawn on each run of the task while the talker is not talking: with m_nSpeak at 3 the
        // chance is one in 61, and at 0 it is certain, subject to FOkToSpeak.
        if (RANDOM_LONG(0, m_nSpeak * 20) == 0) FIdleSpeak();
      }
      CBaseMonster::RunTask(task);
      if (m_iTaskStatus == TS_COMPLETE) IdleHeadTurn(pev->origin);
      break;
    default:
      if (IsTalking() && talkTarget) {
        IdleHeadTurn(talkTarget->pev->origin);
      } else {
        SetBoneController(0, 0);
      }
      CBaseMonster::RunTask(task);
      break;
  }
}
