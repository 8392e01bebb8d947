// The scientist: greets, follows, heals the player he follows, and flees and
// hides from every fight; its corpse, and the scientist who sits and chats.
#include "scientist.h"

#include <algorithm>
#include <cstring>

#include "monsters.h"
#include "sentences.h"
#include "skilldata.h"
#include "soundent.h"

// Runs three kinds of scientist that share models, heads and voices. For the standing one,
// GetIdealState and GetSchedule turn conditions into one of the task lists below, and StartTask
// and RunTask carry out the tasks that are his own, leaving the rest to the talker base. Voice()
// supplies his sentence and pain sound names, m_fearTime holds the last sight of an enemy or the
// last startle, and m_healTime the moment he may heal again. The corpse just takes a pose, and the
// sitting one replaces schedules with a think that picks sequences and small talk.
cvar_t *g_psv_override_scientist_mdl;

namespace {

enum { SCIENTIST_AE_HEAL = 1, SCIENTIST_AE_NEEDLEON = 2, SCIENTIST_AE_NEEDLEOFF = 3 };

constexpr int kSciHeads = 4;
// Head 2 with the needle is body 6, and 6 % 4 leads back to head 2, so the needle can come and go
// without changing the face.
constexpr int kNeedleBody = 4;  // the body values past the heads show the needle
// Voice pitch by head; a negative body, which names no head, speaks at
// kHeadlessScientistPitch.
constexpr int kHeadPitch[kSciHeads] = {105, 100, 95, 100};
constexpr int kDarkHead = 2;  // the head that wears the dark skin

constexpr float kSciVolume = 1.0f;
constexpr float kSciFollowRange = 128;
constexpr float kHealReach = 100;
// Shorter than kHealReach: RunTask gives up on a patient beyond 90 units, while Heal itself still
// works up to 100.
constexpr float kHealLoseTarget = 90;
constexpr float kHealDelay = 60;
// Seconds without seeing an enemy before he drops it.
constexpr float kSciForgetEnemy = 15;
constexpr float kStartleAgain = 3;
// Below this distance to the leader he walks and from kScaredRun on he runs. In between he keeps
// his present gait, which stops him from flickering between the two.
constexpr float kScaredWalk = 190;
constexpr float kScaredRun = 270;
constexpr char kSciDefaultModel[] = "models/scientist.mdl";
// Override names shorter than this are ignored, which covers an empty setting as well.
constexpr size_t kShortestModelOverride = 6;

// TalkInit copies this table slot by slot, so its order must match the SG_ indices, including the
// entry that exists only under VT_FRAMEWORK. A leading exclamation mark names one sentence instead
// of a group to draw from.
const char *const kSentenceGroups[SG_COUNT] = {
    "SC_ANSWER", "SC_QUESTION", "SC_IDLE",   "SC_STARE",  "SC_OK",    "SC_WAIT",
#ifdef VT_FRAMEWORK
    "SC_NOTOK",
#endif
    "SC_STOP",   "SC_SCARED",   "SC_HELLO",  "SC_PHELLO", "SC_PIDLE", "SC_PQUEST",
    "!SC_CUREA", "!SC_CUREB",   "!SC_CUREC", "SC_SMELL",  "SC_WOUND", "SC_MORTAL",
};
// The voice flag is either off or the very bit that marks a pre-disaster scientist; any other
// value would make TalkInit test an unrelated spawn flag.
static_assert(kPreDisasterVoiceFlag == 0 || kPreDisasterVoiceFlag == MONSTER_SF_PRE_DISASTER);

// The head of a body value; negative for a negative body a map may give.
int SciHead(int body) { return body % kSciHeads; }


// A standing scientist or his corpse: the dark head wears the dark skin, any
// other head the first.
void SciStandingSkin(entvars_t *pev) {
  // Where kSciMapSkinKept is set, a nonzero skin from the map survives; otherwise the head
  // decides.
  if (!kSciMapSkinKept || pev->skin == 0) pev->skin = SciHead(pev->body) == kDarkHead ? 1 : 0;
}

// A friend list in a scientist's own search order; numbers past the lists
// pass unchanged.
constexpr int kSciFriendLists = 3;
int SciFriendInOrder(const int (&order)[kSciFriendLists], int listNumber) {
  return listNumber >= 0 && listNumber < kSciFriendLists ? order[listNumber] : listNumber;
}

// --- schedules ----------------------------------------------------------------------

constexpr int kSciDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
constexpr int kSciSeeThreat = COND_SEE_HATE | COND_SEE_FEAR | COND_SEE_DISLIKE | COND_SEE_ENEMY;

// The fail schedule is set before the move, so a leader he cannot reach leads to slStopFollowing.
const Task_t tlFollow[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_CANT_FOLLOW},
    {TASK_MOVE_TO_TARGET_RANGE, kSciFollowRange},
};
// The last task starts the chase again. With GetSchedule returning to facing once the leader is in
// range, following alternates between these two lists.
const Task_t tlFaceTarget[] = {
    {TASK_STOP_MOVING, 0},
    {TASK_FACE_TARGET, 0},
    {TASK_SET_ACTIVITY, ACT_IDLE},
    {TASK_SET_SCHEDULE, SCHEDULE_TARGET_CHASE},
};
const Task_t tlIdleSciStand[] = {
    {TASK_STOP_MOVING, 0},
    {TASK_SET_ACTIVITY, ACT_IDLE},
    {TASK_WAIT_SECONDS, 2},
    {TASK_TALK_HEAD_RESET, 0},
};
const Task_t tlFear[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_SAY_FEAR, 0}};
// Having run to cover he turns 179 degrees, about back the way he came, before he crouches in the
// hide schedule.
const Task_t tlScientistCover[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_PANIC}, {TASK_STOP_MOVING, 0},
    {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0},  {TASK_RUN_PATH_SCARED, 0},
    {TASK_TURN_LEFT, 179},                    {TASK_SET_SCHEDULE, SCHEDULE_HIDE},
};
const Task_t tlScientistHide[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_PANIC}, {TASK_STOP_MOVING, 0},
    {TASK_PLAY_SEQUENCE, ACT_CROUCH},         {TASK_SET_ACTIVITY, ACT_CROUCHIDLE},
    {TASK_WAIT_RANDOM, 10},
};
// The number beside TASK_RANDOM_SCREAM is a chance: 0.3 screams in about three of ten startles,
// and 0.1 in one of ten.
const Task_t tlScientistStartle[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_PANIC},
    {TASK_RANDOM_SCREAM, 0.3f},
    {TASK_STOP_MOVING, 0},
    {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_CROUCH},
    {TASK_RANDOM_SCREAM, 0.1f},
    {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_CROUCHIDLE},
    {TASK_WAIT_RANDOM, 1},
};
// He closes in to 50 units, well inside kHealReach. The fail schedule comes after that move, so
// the later tasks fall back to the chase when they fail.
const Task_t tlHeal[] = {
    {TASK_MOVE_TO_TARGET_RANGE, 50},
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_TARGET_CHASE},
    {TASK_FACE_IDEAL, 0},
    {TASK_SAY_HEAL, 0},
    {TASK_PLAY_SEQUENCE_FACE_TARGET, ACT_ARM},
    {TASK_HEAL, 0},
    {TASK_PLAY_SEQUENCE_FACE_TARGET, ACT_DISARM},
};
const Task_t tlStopFollowing[] = {{TASK_TALK_REFUSE_FOLLOW, 0}};
const Task_t tlSciPanic[] = {
    {TASK_STOP_MOVING, 0},
    {TASK_FACE_ENEMY, 0},
    {TASK_SCREAM, 0},
    {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_EXCITED},
    {TASK_SET_ACTIVITY, ACT_IDLE},
};
// A failed scared move falls back to the ordinary chase. RunMoveToTargetScared relies on this when
// the enemy is gone and there is no more reason to be scared.
const Task_t tlFollowScared[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHEDULE_TARGET_CHASE},
    {TASK_MOVE_TO_TARGET_RANGE_SCARED, kSciFollowRange},
};
const Task_t tlFaceTargetScared[] = {
    {TASK_FACE_TARGET, 0},
    {TASK_SET_ACTIVITY, ACT_CROUCHIDLE},
    {TASK_SET_SCHEDULE, SCHEDULE_TARGET_CHASE_SCARED},
};

// The task count is taken from the array itself, so the macro needs the array's name and not a
// pointer to it.
#define VT_SCHEDULE(tasks, interrupts, sounds, name) \
  {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

const Schedule_t slFollow =
    VT_SCHEDULE(tlFollow, kSciDamage | COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_COMBAT | AISOUND_DANGER, "Follow");
const Schedule_t slFaceTarget = VT_SCHEDULE(tlFaceTarget, COND_NEW_ENEMY | COND_HEAR_SOUND | COND_CLIENT_PUSH,
                                            AISOUND_COMBAT | AISOUND_DANGER, "FaceTarget");
// The first mask lists the conditions that break the schedule off, the second the sound types that
// matter while it runs. Standing idle is the most easily interrupted of these schedules and the
// one that also reacts to scents.
const Schedule_t slIdleSciStand = VT_SCHEDULE(
    tlIdleSciStand,
    kSciDamage | COND_UNNAMED_IDLE_INTERRUPT | COND_NEW_ENEMY | COND_HEAR_SOUND | COND_SMELL | COND_CLIENT_PUSH,
    AISOUND_COMBAT | AISOUND_CARCASS | AISOUND_MEAT | AISOUND_DANGER | AISOUND_SCENT_OTHER, "IdleSciStand");
const Schedule_t slFear = VT_SCHEDULE(tlFear, COND_NEW_ENEMY, 0, "Fear");
const Schedule_t slScientistCover = VT_SCHEDULE(tlScientistCover, COND_NEW_ENEMY, 0, "ScientistCover");
const Schedule_t slScientistHide =
    VT_SCHEDULE(tlScientistHide, kSciSeeThreat | COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_DANGER, "ScientistHide");
const Schedule_t slScientistStartle =
    VT_SCHEDULE(tlScientistStartle, kSciSeeThreat | COND_NEW_ENEMY, 0, "ScientistStartle");
// With an empty interrupt mask, no condition breaks the treatment off once it has begun.
const Schedule_t slHeal = VT_SCHEDULE(tlHeal, 0, 0, "Heal");
const Schedule_t slStopFollowing = VT_SCHEDULE(tlStopFollowing, 0, 0, "StopFollowing");
const Schedule_t slSciPanic = VT_SCHEDULE(tlSciPanic, 0, 0, "SciPanic");
const Schedule_t slFollowScared =
    VT_SCHEDULE(tlFollowScared, kSciDamage | COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_DANGER, "FollowScared");
const Schedule_t slFaceTargetScared =
    VT_SCHEDULE(tlFaceTargetScared, COND_NEW_ENEMY | COND_HEAR_SOUND, AISOUND_DANGER, "FaceTargetScared");

#undef VT_SCHEDULE

// Speech that only the scientist says, outside the talker's slots.
void SciSay(CScientist &scientist, const char *group, float duration, float attenuation) {
  scientist.PlaySentence(group, duration, kSciVolume, attenuation);
}

}  // namespace

LINK_ENTITY_TO_CLASS(monster_scientist, CScientist)

TYPEDESCRIPTION CScientist::m_SaveData[] = {
    DEFINE_FIELD(CScientist, m_painTime, ftTime),
    DEFINE_FIELD(CScientist, m_healTime, ftTime),
    DEFINE_FIELD(CScientist, m_fearTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CScientist, CTalkMonster)

const Schedule_t *const CScientist::m_scheduleList[] = {
    &slFollow,        &slFaceTarget, &slIdleSciStand, &slFear,     &slScientistCover, &slScientistHide,
    &slScientistStartle, &slHeal,    &slStopFollowing, &slSciPanic, &slFollowScared,  &slFaceTargetScared,
};

const char *const CScientist::pPainSounds[] = {"scientist/sci_pain1.wav", "scientist/sci_pain2.wav",
                                               "scientist/sci_pain3.wav", "scientist/sci_pain4.wav",
                                               "scientist/sci_pain5.wav"};

// --- set-up --------------------------------------------------------------------------

const ScientistVoice gScientistVoice = {
    kSentenceGroups, CScientist::pPainSounds, ARRAYSIZE(CScientist::pPainSounds), "SC_POK", "SC_SCREAM", "SC_HEAL",
    "SC_FEAR", "SC_PLFEAR", 1, false};

VT_REPLACEABLE const ScientistVoice &CScientist::Voice() { return gScientistVoice; }

// The console variable is looked up until it is found and the pointer then kept, so later calls
// see a changed setting without another search. An override in use is returned as the variable's
// own string, not a copy.
const char *CScientist::GetScientistModel() {
  if (!g_psv_override_scientist_mdl) g_psv_override_scientist_mdl = g_engfuncs.cvar_pointer("_sv_override_scientist_mdl");
  const cvar_t *override = g_psv_override_scientist_mdl;
  if (override && override->string && std::strlen(override->string) >= kShortestModelOverride)
    return override->string;
  return kSciDefaultModel;
}

// The map's model first, then the server's override, then his own.
const char *CScientist::StandingModel() const { return CreatureModel(GetScientistModel()); }

// A subclass or variant can pass its own model, number of heads and skin choice to SpawnAs; here
// the head also picks the skin.
void CScientist::Spawn() { SpawnAs(StandingModel(), kSciHeads, false); }

void CScientist::SpawnAs(const char *model, int heads, bool ownSkin) {
  // The voice is chosen by the head while precaching.
  if (pev->body == -1) pev->body = RANDOM_LONG(0, heads - 1);
  // Must run before SpawnStanding, because the engine refuses to set a model that has not been
  // precached.
  Precache();
  SpawnStanding(model, KeptHealth(*this, gSkillData.sk_scientist_health * Voice().healthFactor));
  // Has to follow the choice of body above, since the skin depends on the head.
  if (!ownSkin) SciStandingSkin(pev);
  MonsterInit();
  // Set after MonsterInit so that this is the use handler left in place, letting a player ask him
  // to follow.
  SetUse(&CTalkMonster::FollowerUse);
}

void CScientist::SpawnStanding(const char *model, float health) {
  g_engfuncs.set_model(edict(), model);
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kHumanBlood;
  pev->health = health;
  pev->view_ofs = Vector(0, 0, 50);
  // The field of view is the cosine of the half angle: -0.7 is about 134 degrees to either side,
  // so only a wedge behind him is blind.
  m_flFieldOfView = -0.7f;
  m_MonsterState = MS_NONE;
  m_afCapability = 0x7C0;  // use, hear, automatic and other doors, turn head
}

void CScientist::Precache() {
  g_engfuncs.precache_model(StandingModel());
  const ScientistVoice &voice = Voice();
  // The whole pain list of the voice is loaded here, because PainSound may draw any entry of it
  // later.
  for (int i = 0; i < voice.painSoundCount; ++i) g_engfuncs.precache_sound(voice.painSounds[i]);
  TalkInit();
  CTalkMonster::Precache();
}

void CScientist::TalkInit() {
  CTalkMonster::TalkInit();
  const ScientistVoice &voice = Voice();
  // Groups given by the map are left alone, including in their pre-disaster wording; the pitch
  // below is set either way.
  if (!HasMapVoice()) {
    std::copy(voice.groups, voice.groups + SG_COUNT, m_szGroup);
    // Before the disaster he follows, waits and refuses in other words.
    if (pev->spawnflags & kPreDisasterVoiceFlag) {
      m_szGroup[SG_OK] = "SC_PFOLLOW";
      m_szGroup[SG_WAIT] = "SC_PWAIT";
      SetDeclineGroup("SC_POK");
    }
  }
  const int head = SciHead(pev->body);
  // Body 6 is head 2 and speaks at pitch 95. The sign test keeps a negative head from indexing
  // before the table.
  m_voicePitch = head >= 0 ? kHeadPitch[head] : kHeadlessScientistPitch;
}

int CScientist::FriendNumber(int listNumber) {
  // He looks through the friend lists in his own order: asked for list 0 he answers 1, for 1 he
  // answers 2 and for 2 he answers 0.
  static const int kOrder[kSciFriendLists] = {1, 2, 0};
  return SciFriendInOrder(kOrder, listNumber);
}

int CScientist::ISoundMask() {
  return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_CARCASS | AISOUND_MEAT | AISOUND_DANGER |
         AISOUND_SCENT_OTHER;
}

// --- speech and sounds ---------------------------------------------------------------

void CScientist::DeclineFollowing() {
  Talk(10);
  m_hTalkTarget = m_hEnemy;
  SciSay(*this, DeclineGroup(Voice().decline), 2, ATTN_NORM);
}

// Says nothing while he may not speak, so the run tasks can call it on many thinks without piling
// up screams.
void CScientist::Scream() {
  if (!FOkToSpeak()) return;
  Talk(10);
  m_hTalkTarget = m_hEnemy;
  const ScientistVoice &voice = Voice();
  SciSay(*this, voice.scream, RANDOM_FLOAT(3, 6), ATTN_NORM);
}

void CScientist::PainSound() {
  if (gpGlobals->time < m_painTime) return;
  // Hits within the next half to three quarters of a second make no new sound, so rapid fire does
  // not cut each cry short.
  m_painTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 0.75f);
  const ScientistVoice &voice = Voice();
  const char *sound = voice.painSounds[RANDOM_LONG(0, voice.painSoundCount - 1)];
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, sound, kSciVolume, ATTN_NORM, 0, GetVoicePitch());
}

// --- healing -------------------------------------------------------------------------

VT_REPLACEABLE int CScientist::CanHeal() {
  // Both the waiting time and the patient's state must allow it. With a maximum health of 100, a
  // patient at 50 qualifies and one at 51 does not; without a target the answer is no.
  if (m_healTime > gpGlobals->time) return 0;
  CBaseEntity *patient = m_hTargetEnt;
  return patient && patient->pev->health <= patient->pev->max_health / 2;
}

// Called from an animation event some time after the schedule was chosen, so need and distance are
// checked again. The waiting time starts only when health is really given, so a patient who walked
// off costs him nothing.
VT_REPLACEABLE void CScientist::Heal() {
  if (!CanHeal()) return;
  CBaseEntity *patient = m_hTargetEnt;
  if ((patient->pev->origin - pev->origin).Length() > kHealReach) return;
  patient->TakeHealth(gSkillData.sk_scientist_heal, DMG_GENERIC);
  m_healTime = gpGlobals->time + kHealDelay;
}

// --- damage and animation ------------------------------------------------------------

int CScientist::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // A direct hit from a client makes him hold a grudge and leave, unless his voice is a calm one.
  // This is done before the base handles the damage, so the memory is already there when it does.
  if (inflictor && (inflictor->flags & FL_CLIENT) && !Voice().calm) {
    Remember(MEM_PROVOKED);
    StopFollowing(1);
  }
  return CTalkMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CScientist::Killed(entvars_t *attacker, int gib) {
  // Clears the handler set at spawn, so that the dying man can no longer be asked to follow.
  SetUse(nullptr);
  CTalkMonster::Killed(attacker, gib);
}

void CScientist::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case SCIENTIST_AE_HEAL: Heal(); break;
    // The head is taken out first, so a second needle event does not add to the body again: body 6
    // stays 6.
    case SCIENTIST_AE_NEEDLEON: pev->body = SciHead(pev->body) + kNeedleBody; break;
    case SCIENTIST_AE_NEEDLEOFF: pev->body = SciHead(pev->body); break;
    default: CTalkMonster::HandleAnimEvent(event); break;
  }
}

void CScientist::SetActivity(Activity activity) {
  // A model without the asked animation, such as a scared run, shows him idle instead of passing
  // on a missing sequence.
  if (LookupActivity(activity) == ACTIVITY_NOT_AVAILABLE) activity = ACT_IDLE;
  CTalkMonster::SetActivity(activity);
}

Activity CScientist::GetStoppedActivity() { return m_hEnemy ? ACT_EXCITED : ACT_IDLE; }

void CScientist::SetYawSpeed() {
  switch (m_Activity) {
    case ACT_IDLE:
    case ACT_TURN_LEFT:
    case ACT_TURN_RIGHT: pev->yaw_speed = 120; break;
    case ACT_WALK: pev->yaw_speed = 180; break;
    case ACT_RUN: pev->yaw_speed = 150; break;
    default: pev->yaw_speed = 90; break;
  }
}

// --- schedules -----------------------------------------------------------------------

const Schedule_t *CScientist::ScheduleFromName(const char *name) {
  // His own list is searched first, then the talker's, so a name found in both means his.
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CTalkMonster::ScheduleFromName(name);
}

const Schedule_t *CScientist::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_TARGET_CHASE: return &slFollow;
    case SCHEDULE_CANT_FOLLOW: return &slStopFollowing;
    case SCHEDULE_HIDE: return &slScientistHide;
    case SCHEDULE_FEAR: return &slFear;
    case SCHEDULE_PANIC: return &slSciPanic;
    case SCHEDULE_STARTLE: return &slScientistStartle;
    case SCHEDULE_TARGET_CHASE_SCARED: return &slFollowScared;
    case SCHEDULE_TARGET_FACE_SCARED: return &slFaceTargetScared;
    case SCHEDULE_IDLE_STAND:
    case SCHEDULE_TARGET_FACE: {
      // The talker's plain standing becomes the scientist's own.
      const Schedule_t *talker = CTalkMonster::GetScheduleOfType(type);
      // Only the plain idle stand is swapped. Any other choice of the talker, such as a schedule
      // for speaking, passes through unchanged.
      if (talker != ScheduleIdleStand()) return talker;
      return type == SCHEDULE_IDLE_STAND ? &slIdleSciStand : &slFaceTarget;
    }
    default: return CTalkMonster::GetScheduleOfType(type);
  }
}

const Schedule_t *CScientist::GetSchedule() {
  // Danger is tested ahead of the state, so he runs from it even while following or fighting.
  // PBestSound may return nothing, hence the null test.
  if (HasConditions(COND_HEAR_SOUND)) {
    CSound *sound = PBestSound();
    if (sound && (sound->m_iTypeBits & AISOUND_DANGER))
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
  }
  switch (m_MonsterState) {
    case MS_IDLE:
    case MS_ALERT: return IdleOrAlertSchedule();
    case MS_COMBAT:
      // A newly met enemy first gets the spoken fear; on later choices he runs for cover, whether
      // he sees the enemy or has lost it with nothing to hear.
      if (HasConditions(COND_NEW_ENEMY)) return &slFear;
      if (HasConditions(COND_SEE_ENEMY)) return &slScientistCover;
      if (HasConditions(COND_HEAR_SOUND)) return CBaseMonster::GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
      return &slScientistCover;
    default: return CBaseMonster::GetSchedule();
  }
}

const Schedule_t *CScientist::IdleOrAlertSchedule() {
  CBaseEntity *enemy = m_hEnemy;
  if (enemy) {
    // Sight renews the memory. An enemy last seen at 100 is still kept at 115 and dropped just
    // after, or at once if dead and out of sight.
    if (HasConditions(COND_SEE_ENEMY)) {
      m_fearTime = gpGlobals->time;
    } else if (!enemy->IsAlive() || gpGlobals->time - m_fearTime > kSciForgetEnemy) {
      m_hEnemy = nullptr;
    }
  }
  if (HasConditions(kSciDamage)) return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
  if (HasConditions(COND_HEAR_SOUND)) {
    CSound *sound = PBestSound();
    // He startles at most once in three seconds. The same timer serves the enemy memory, so having
    // just seen an enemy also holds the startle back, and a startle makes him remember the enemy
    // longer.
    if (sound && (sound->m_iTypeBits & (AISOUND_COMBAT | AISOUND_DANGER)) &&
        gpGlobals->time - m_fearTime > kStartleAgain) {
      m_fearTime = gpGlobals->time;
      return GetScheduleOfType(SCHEDULE_STARTLE);
    }
  }
  // A null result means following has nothing to say, and the choice continues as for someone who
  // follows nobody.
  if (IsFollowing())
    if (const Schedule_t *following = FollowingSchedule()) return following;
  if (HasConditions(COND_CLIENT_PUSH)) return GetScheduleOfType(SCHEDULE_MOVE_AWAY);
  TrySmellTalk();
  return CBaseMonster::GetSchedule();
}

// Call it only while IsFollowing() holds, since the leader is used without a null test.
const Schedule_t *CScientist::FollowingSchedule() {
  CBaseEntity *leader = m_hTargetEnt;
  if (!leader->IsAlive()) {
    StopFollowing(0);
    return CBaseMonster::GetSchedule();
  }
  CBaseEntity *enemy = m_hEnemy;
  if (enemy) {
    const int relationship = IRelationship(enemy);
    // A calm scientist leaves following to the choice of one who follows
    // nobody.
    if ((relationship == R_DISLIKE || relationship == R_HATE) && Voice().calm) return nullptr;
    // The first sight of an enemy gives the fear speech, after which he keeps to his leader in the
    // crouched, scared pair of schedules.
    if (relationship == R_DISLIKE || relationship == R_HATE)
      return GetScheduleOfType(HasConditions(COND_NEW_ENEMY) ? SCHEDULE_FEAR : SCHEDULE_TARGET_FACE_SCARED);
  }
  // Healing is offered only within 128 units and comes before stepping aside, so a wounded player
  // who bumps into him is treated and not just given room.
  if (TargetDistance() <= kSciFollowRange) {
    if (CanHeal()) return &slHeal;
    if (HasConditions(COND_CLIENT_PUSH)) return GetScheduleOfType(SCHEDULE_MOVE_AWAY_FOLLOW);
  }
  // Also covers a leader out of range: the facing schedule ends by starting the chase.
  return GetScheduleOfType(SCHEDULE_TARGET_FACE);
}

MONSTERSTATE CScientist::GetIdealState() {
  switch (m_MonsterState) {
    case MS_IDLE:
    case MS_ALERT:
      // A follower who meets an enemy stays alert and keeps following, and returning here keeps
      // the base from choosing another state. Only an enemy he fears, together with an injury,
      // makes him desert.
      if (HasConditions(COND_NEW_ENEMY) && IsFollowing()) {
        CBaseEntity *enemy = m_hEnemy;
        const bool feared = enemy && IRelationship(enemy) == R_FEAR;
        if (!feared || !HasConditions(kSciDamage)) {
          m_IdealMonsterState = MS_ALERT;
          return m_IdealMonsterState;
        }
        StopFollowing(1);
      } else if (HasConditions(kSciDamage) && IsFollowing()) {
        StopFollowing(1);
      }
      break;
    case MS_COMBAT:
      if (m_hEnemy) return CombatIdealState();
      break;
    default: break;
  }
  return CTalkMonster::GetIdealState();
}

// Needs a valid m_hEnemy, which GetIdealState checks. Forgetting comes first, so even an enemy now
// in sight is dropped if the last fear is more than 15 seconds old.
MONSTERSTATE CScientist::CombatIdealState() {
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy->IsAlive() || gpGlobals->time - m_fearTime > kSciForgetEnemy) {
    m_IdealMonsterState = MS_ALERT;
    m_hEnemy = nullptr;
    return MS_ALERT;
  }
  // Someone with a target to follow is reported as alert, the state in which GetSchedule deals
  // with following.
  if (m_hTargetEnt) return MS_ALERT;
  if (HasConditions(COND_SEE_ENEMY)) {
    m_fearTime = gpGlobals->time;
    m_IdealMonsterState = MS_COMBAT;
    return MS_COMBAT;
  }
  return CTalkMonster::GetIdealState();
}

// --- tasks ---------------------------------------------------------------------------

void CScientist::StartTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_SAY_HEAL:
      Talk(2);
      m_hTalkTarget = m_hTargetEnt;
      SciSay(*this, Voice().heal, 2, ATTN_IDLE);
      // Completes at once, so he speaks while already bringing out the needle.
      TaskComplete();
      break;
    case TASK_HEAL:
      // Only starts the injection; RunTask decides when it is over.
      m_IdealActivity = ACT_MELEE_ATTACK1;
      break;
    case TASK_SAY_FEAR:
      if (FOkToSpeak()) {
        Talk(2);
        m_hTalkTarget = m_hEnemy;
        CBaseEntity *enemy = m_hEnemy;
        SciSay(*this, enemy && enemy->IsPlayer() ? Voice().playerFear : Voice().fear, 5, ATTN_NORM);
      }
      // Completes even when he was not allowed to speak, otherwise the fear schedule would hang
      // here.
      TaskComplete();
      break;
    case TASK_RUN_PATH_SCARED:
      // Changes only the gait of a route already built by the cover task before it; RunTask
      // notices its end.
      m_movementActivity = ACT_RUN_SCARED;
      break;
    case TASK_SCREAM:
      Scream();
      TaskComplete();
      break;
    case TASK_RANDOM_SCREAM:
      if (task->flData > RANDOM_FLOAT(0, 1)) Scream();
      TaskComplete();
      break;
    case TASK_MOVE_TO_TARGET_RANGE_SCARED: {
      CBaseEntity *target = m_hTargetEnt;
      if (!target) {  // the leader is gone: nothing to run to
        TaskFail();
      } else if ((target->pev->origin - pev->origin).Length() < 1) {
        TaskComplete();
      } else {
        m_vecMoveGoal = target->pev->origin;
        if (!MoveToTarget(ACT_WALK_SCARED, 0.5f)) TaskFail();
      }
      break;
    }
    default: CTalkMonster::StartTask(task); break;
  }
}

void CScientist::RunTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_HEAL: {
      if (m_fSequenceFinished) {
        TaskComplete();
        break;
      }
      // A patient who steps more than 90 units away ends the injection early; until then he keeps
      // turning to face him.
      if (TargetDistance() > kHealLoseTarget) TaskComplete();
      CBaseEntity *patient = m_hTargetEnt;
      if (patient) {
        pev->ideal_yaw = UTIL_VecToYaw(patient->pev->origin - pev->origin);
        ChangeYaw(static_cast<int>(pev->yaw_speed));
      }
      break;
    }
    case TASK_RUN_PATH_SCARED:
      if (m_movementGoal == GOAL_NONE) TaskComplete();
      // Eight of 32 values, so one think in four tries to scream; Scream itself holds back while
      // he may not speak.
      if (RANDOM_LONG(0, 31) < 8) Scream();
      break;
    case TASK_MOVE_TO_TARGET_RANGE_SCARED: RunMoveToTargetScared(task); break;
    default: CTalkMonster::RunTask(task); break;
  }
}

void CScientist::RunMoveToTargetScared(const Task_t *task) {
  if (RANDOM_LONG(0, 63) < 8) Scream();
  CBaseEntity *target = m_hTargetEnt;
  // Being scared needs an enemy as well as a leader. Losing either fails the task and sends him to
  // the fail schedule.
  if (!m_hEnemy || !target) {
    TaskFail();
    return;
  }
  const float range = task->flData;
  float distance = (m_vecMoveGoal - pev->origin).Length2D();
  // The route is renewed when he nears its end or the leader has strayed more than half the range
  // from it. With a range of 128 that is 64 units, so small steps of the leader cost no new route.
  if (distance < range || (m_vecMoveGoal - target->pev->origin).Length() > range * 0.5f) {
    m_vecMoveGoal = target->pev->origin;
    distance = (m_vecMoveGoal - pev->origin).Length2D();
    FRefreshRoute();
  }
  // Tests the distance again after the goal may have moved, so arriving at the leader's old place
  // does not end the task while he is farther on.
  if (distance < range) {
    TaskComplete();
    RouteClear();
  } else if (distance < kScaredWalk && m_movementActivity != ACT_WALK_SCARED) {
    m_movementActivity = ACT_WALK_SCARED;
  } else if (distance >= kScaredRun && m_movementActivity != ACT_RUN_SCARED) {
    m_movementActivity = ACT_RUN_SCARED;
  }
}

// --- the corpse ----------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(monster_scientist_dead, CDeadScientist)

const char *const CDeadScientist::m_szPoses[] = {"lying_on_back", "lying_on_stomach", "dead_sitting", "dead_hang",
                                                 "dead_table1",   "dead_table2",      "dead_table3"};

void CDeadScientist::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "pose")) {
    m_deadPose = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseMonster::KeyValue(kvd);
  }
}

// A pose outside the table is as bad as one the model lacks.
void CDeadScientist::Spawn() {
  Dress(CScientist::GetScientistModel(), kSciHeads);
  // Follows Dress, which may draw the head that this skin depends on.
  SciStandingSkin(pev);
  // The table has seven poses, so 0 to 6 are known; 7 or -1 goes straight to the alert without
  // reading past the table. The corpse is still laid down.
  const bool known = m_deadPose >= 0 && m_deadPose < static_cast<int>(ARRAYSIZE(m_szPoses));
  pev->sequence = known ? LookupSequence(m_szPoses[m_deadPose]) : ACTIVITY_NOT_AVAILABLE;
  if (pev->sequence == ACTIVITY_NOT_AVAILABLE) ALERT(at_console, "Dead scientist with bad pose\n");
  MonsterInitDead();
}

// For corpses with another model, pose alert and health; unlike Spawn it leaves the skin as the
// map gave it.
void CDeadScientist::LayAs(const char *model, int heads, const char *badPoseAlert, float health) {
  Dress(model, heads, health);
  SetCorpsePose(this, m_szPoses, m_deadPose, badPoseAlert);
  MonsterInitDead();
}

void CDeadScientist::Dress(const char *model, int heads, float health) {
  g_engfuncs.precache_model(model);
  g_engfuncs.set_model(edict(), model);
  pev->effects = 0;
  pev->sequence = 0;
  pev->health = health;
  m_bloodColor = kHumanBlood;
  // Only -1 asks for a random head; any other body from the map is kept.
  if (pev->body == -1) pev->body = RANDOM_LONG(0, heads - 1);
}

// --- the sitting scientist -----------------------------------------------------------

namespace {

// Sequences of the sitting scientist after "sitlookleft".
enum { SIT_LOOK_LEFT = 0, SIT_LOOK_RIGHT = 1, SIT_ANSWER = 2, SIT_IDLE = 3, SIT_GLANCE = 4, SIT_SEQUENCES = 5 };

constexpr float kSitThink = 0.1f;

// A random head turn: -40 to 40 degrees in steps of 10.
int SciRandomHeadTurn() { return RANDOM_LONG(0, 8) * 10 - 40; }

// The turn from the entity's own yaw toward another, within -180 to 180.
float SciYawToward(const CBaseEntity &self, const CBaseEntity &other) {
  // Facing 10 with the other at 350, the difference of 340 becomes -20, a small turn to the right.
  // A positive result means the other is to the left.
  float yaw = UTIL_VecToYaw(other.pev->origin - self.pev->origin) - self.pev->angles.y;
  if (yaw > 180) yaw -= 360;
  if (yaw < -180) yaw += 360;
  return yaw;
}

float SciTalkWait() { return gpGlobals->time + RANDOM_FLOAT(4.8f, 5.2f); }

}  // namespace

LINK_ENTITY_TO_CLASS(monster_sitting_scientist, CSittingScientist)

TYPEDESCRIPTION CSittingScientist::m_SaveData[] = {
    DEFINE_FIELD(CSittingScientist, m_headTurn, ftInteger),
    DEFINE_FIELD(CSittingScientist, m_flResponseDelay, ftFloat),
};

IMPLEMENT_SAVERESTORE(CSittingScientist, CScientist)

int CSittingScientist::FriendNumber(int listNumber) {
  // Asked for list 0 he answers 2, for 1 he answers 1 and for 2 he answers 0, so he starts from
  // the far end of the lists.
  static const int kOrder[kSciFriendLists] = {2, 1, 0};
  return SciFriendInOrder(kOrder, listNumber);
}

// Never stands up: no monster start, no use and no damage; only its own think.
// The map's model or his own; the server's override is not for him.
void CSittingScientist::Spawn() { SeatAs(CreatureModel(kSciDefaultModel), kSciHeads, false); }

void CSittingScientist::SeatAs(const char *model, int heads, bool ownSkin) {
  g_engfuncs.precache_model(model);
  g_engfuncs.set_model(edict(), model);
  // Has to come after set_model, because it looks up a sequence by name in the model.
  Precache();
  InitBoneControllers();
  UTIL_SetSize(pev, Vector(-14, -14, 0), Vector(14, 14, 36));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  pev->effects = 0;
  pev->health = 50;
  m_bloodColor = kHumanBlood;
  m_flFieldOfView = -0.7f;
  m_afCapability = 0x480;  // hear, turn head
  // He sits before the disaster, unless a line lets the map seat him after it.
  if (!(pev->spawnflags & kSitAfterDisasterFlag)) pev->spawnflags |= MONSTER_SF_PRE_DISASTER;
  if (pev->body == -1) pev->body = RANDOM_LONG(0, heads - 1);
  if (!ownSkin && SciHead(pev->body) == kDarkHead && (!kSciMapSkinKept || pev->skin == 0)) pev->skin = 1;
  m_firstSitSequence = LookupSequence("sitlookleft");
  // A random first sequence keeps a room full of sitters from moving in step.
  pev->sequence = m_firstSitSequence + RANDOM_LONG(0, SIT_SEQUENCES - 1);
  ResetSequenceInfo();
  SetThink(&CSittingScientist::SittingThink);
  SetNextThink(kSitThink);
  g_engfuncs.drop_to_floor(edict());
}

// Does not call the standing scientist's version, so neither his model nor his pain sounds are
// loaded for someone who takes no damage.
void CSittingScientist::Precache() {
  m_firstSitSequence = LookupSequence("sitlookleft");
  TalkInit();
}

// Called by the talker who put the question. The answer becomes due 3 to 4 seconds from now and is
// given when a sequence ends after that; a delay of 0 means no question is waiting.
void CSittingScientist::SetAnswerQuestion(CTalkMonster *speaker) {
  m_flResponseDelay = gpGlobals->time + RANDOM_FLOAT(3, 4);
  m_hTalkTarget = speaker;
}

void CSittingScientist::LookToward(CBaseEntity *other) {
  pev->sequence = m_firstSitSequence + (SciYawToward(*this, *other) > 0 ? SIT_LOOK_LEFT : SIT_LOOK_RIGHT);
}

void CSittingScientist::SittingThink() {
  StudioFrameAdvance(0);
  // A greeting may break into the running sequence; everything else waits for it to finish. The
  // bone controller is centred because the sequence itself does the looking.
  if (FIdleHello()) {
    CBaseEntity *player = FindNearestFriend(1);
    if (player) {
      LookToward(player);
      ResetSequenceInfo();
      pev->frame = 0;
      SetBoneController(0, 0);
    }
  } else if (m_fSequenceFinished) {
    ChooseIdleSequence();
    ResetSequenceInfo();
    pev->frame = 0;
    SetBoneController(0, static_cast<float>(m_headTurn));
  }
  SetNextThink(kSitThink);
}

void CSittingScientist::ChooseIdleSequence() {
  // With no answer due, the roll gives 30 percent a glance with talk to a friend, 30 a glance with
  // a random head turn, 20 plain idling and 20 the answering gesture without words.
  const int roll = RANDOM_LONG(0, 99);
  m_headTurn = 0;
  if (m_flResponseDelay != 0 && gpGlobals->time > m_flResponseDelay) {
    IdleRespond();
    pev->sequence = m_firstSitSequence + SIT_ANSWER;
    // Cleared so that one question gets one answer.
    m_flResponseDelay = 0;
  } else if (roll < 30) {
    pev->sequence = m_firstSitSequence + SIT_GLANCE;
    // Players only until one has been greeted, then the other scientists.
    CBaseEntity *listener = FindNearestFriend(!(m_bitsSaid & SAID_HELLO));
    // FIdleSpeak stands first so that he may talk even with nobody near; swapping the two would
    // silence him when alone. Without speech or a listener he just turns his head.
    if (FIdleSpeak() && listener) {
      LookToward(listener);
    } else {
      m_headTurn = SciRandomHeadTurn();
    }
  } else if (roll < 60) {
    pev->sequence = m_firstSitSequence + SIT_GLANCE;
    m_headTurn = SciRandomHeadTurn();
    if (RANDOM_LONG(0, 99) < 5) FIdleSpeak();
  } else if (roll < 80) {
    pev->sequence = m_firstSitSequence + SIT_IDLE;
  } else {
    pev->sequence = m_firstSitSequence + SIT_ANSWER;
  }
}

int CSittingScientist::FIdleSpeak() {
  if (!FOkToSpeak()) return 0;
  // The wait time is shared by all talkers, so it is reserved before choosing what to say and
  // renewed once something is said.
  g_talkWaitTime = SciTalkWait();
  const int pitch = GetVoicePitch();
  CBaseEntity *friendEntity = FindNearestFriend(0);
  // With a friend near, half the calls ask a question, a quarter are idle remarks and a quarter
  // say nothing. Alone, it is half remark and half silence.
  if (friendEntity && RANDOM_LONG(0, 1)) {
    // Friends are found by the talker class names, so every one is a talker.
    static_cast<CTalkMonster *>(friendEntity->MyMonsterPointer())->SetAnswerQuestion(this);
    IdleHeadTurn(friendEntity->pev->origin);
    SENTENCEG_PlayRndSz(edict(), Group(SG_PQUEST), kSciVolume, ATTN_IDLE, 0, pitch);
    g_talkWaitTime = SciTalkWait();
    return 1;
  }
  if (RANDOM_LONG(0, 1)) {
    SENTENCEG_PlayRndSz(edict(), Group(SG_PIDLE), kSciVolume, ATTN_IDLE, 0, pitch);
    g_talkWaitTime = SciTalkWait();
    return 1;
  }
  // Nothing was said, so the reservation is given back and another talker need not wait for it.
  g_talkWaitTime = 0;
  return 0;
}
