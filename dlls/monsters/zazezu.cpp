// The security guard: a talking friend of the player. Used, he follows the
// player or stops; he greets, chats and answers other talkers; in a fight he
// draws his pistol first, and he turns on a player who shoots him twice, or
// once while facing him.
#include "zazezu.h"

#include <cstdio>
#include <utility>

#include "monsters.h"
#include "skilldata.h"
#include "soundent.h"
#include "weapons.h"
#include "profile_hooks.h"

namespace {

// Numbers of the animation events that HandleAnimEvent switches on. The gun's state changes only
// when the model's sequence reaches one of them, not when a schedule starts.
enum { ZAZEZU_AE_DRAW = 2, ZAZEZU_AE_SHOOT = 3, ZAZEZU_AE_HOLSTER = 4 };
// Offsets that GunBody adds to the base body. Their order matters, because Killed takes any body
// below the "gone" one to still have a gun to drop.
enum { kBodyHolstered = 0, kBodyDrawn = 1, kBodyGunGone = 2 };

// Shares one number space with the SCHEDULE_ values, since both go through the switch in
// GetScheduleOfType, so it must not equal any of them.
constexpr int kBaTargetChase = 16;  // schedule type: walk after the followed player
// A memory bit kept by Remember beside MEM_PROVOKED, so it must not overlap a bit the base classes
// use.
constexpr int kBaSuspicious = 0x4;
constexpr int kBaHelmetHitGroup = 10;
constexpr float kBaMuzzleHeight = 55;
constexpr float kBaGunRange = 1024;
constexpr float kBaSpread = 0.01745f;
// About five times the living guard's spread (0.08716 against 0.01745).
constexpr float kZombieSpread = 0.08716f;
constexpr float kBaFacingDot = 0.96f;
constexpr float kBaAttackCheckHold = 1.5f;
// Pins the activity's place in the enumeration. An activity inserted before it stops the build
// here instead of making the draw task ask the model for another sequence.
static_assert(ACT_ARM == 33);
// Either the flag does not exist and is 0, so that the test in TalkInit is false for any guard, or
// it is the common pre-disaster spawn flag.
static_assert(kPreDisasterVoiceFlag == 0 || kPreDisasterVoiceFlag == MONSTER_SF_PRE_DISASTER);

// Meant for HasConditions, where either kind of damage is enough. HasAllConditions would demand
// both at once.
constexpr int kBaHurt = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
constexpr int kBaFollowInterrupts = kBaHurt | COND_UNNAMED_IDLE_INTERRUPT | COND_NEW_ENEMY | COND_HEAR_SOUND;

// Half of the following loop: walk until within 128 units, then hand over to SCHEDULE_TARGET_FACE.
// That normally becomes slBaFaceTarget, whose last task asks for kBaTargetChase and so returns
// here.
const Task_t tlBaFollow[] = {{TASK_MOVE_TO_TARGET_RANGE, 128}, {TASK_SET_SCHEDULE, SCHEDULE_TARGET_FACE}};
// The ACT_ARM sequence has to carry the draw event. That event alone sets m_fGunDrawn, and while
// it is unset GetSchedule keeps choosing this schedule in combat.
const Task_t tlZazezuEnemyDraw[] = {
    {TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_PLAY_SEQUENCE_FACE_ENEMY, ACT_ARM}};
const Task_t tlBaFaceTarget[] = {{TASK_SET_ACTIVITY, ACT_IDLE},
                                 {TASK_FACE_TARGET, 0},
                                 {TASK_SET_ACTIVITY, ACT_IDLE},
                                 {TASK_SET_SCHEDULE, kBaTargetChase}};
// After two seconds of standing the head is turned back from whatever it was looking at.
const Task_t tlIdleBaStand[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_SECONDS, 2}, {TASK_TALK_HEAD_RESET, 0}};

// The task count comes from ARRAYSIZE, so `tasks` must be a true array and not a pointer. The
// quoted name is what ScheduleFromName searches for.
#define VT_BA_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

VT_BA_SCHEDULE(slBaFollow, tlBaFollow, kBaFollowInterrupts, AISOUND_DANGER, "Follow");
// With both masks 0, neither damage nor a new enemy nor a noise breaks off the draw, so the
// sequence can reach its draw event.
VT_BA_SCHEDULE(slZazezuEnemyDraw, tlZazezuEnemyDraw, 0, 0, "Zazezu Enemy Draw");
// A push interrupts the facing half of the loop but not the walking half. The interruption brings
// GetSchedule back to FollowSchedule, which then picks the step aside.
VT_BA_SCHEDULE(slBaFaceTarget, tlBaFaceTarget, kBaFollowInterrupts | COND_CLIENT_PUSH, AISOUND_DANGER, "FaceTarget");
// COND_SMELL lets a scent end the idle stand, so that GetSchedule runs again and reaches
// TrySmellTalk.
VT_BA_SCHEDULE(slIdleBaStand, tlIdleBaStand, kBaFollowInterrupts | COND_SMELL,
               AISOUND_COMBAT | AISOUND_CARCASS | AISOUND_MEAT | AISOUND_DANGER | AISOUND_SCENT_OTHER, "IdleStand");

#undef VT_BA_SCHEDULE

// Precache and the sound methods read the same arrays, so a sample added here is precached as
// well. The engine will not play a sound that was not precached.
const char *const kBaPainSounds[] = {"zazezu/ba_pain1.wav", "zazezu/ba_pain2.wav", "zazezu/ba_pain3.wav"};
const char *const kBaDeathSounds[] = {"zazezu/ba_die1.wav", "zazezu/ba_die2.wav", "zazezu/ba_die3.wav"};

}  // namespace

LINK_ENTITY_TO_CLASS(monster_zazezu, CZazezu)
LINK_ENTITY_TO_CLASS(monster_zazezu_dead, CDeadZazezu)

TYPEDESCRIPTION CZazezu::m_SaveData[] = {
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CZazezu, m_iBaseBody, ftInteger),
#endif
    DEFINE_FIELD(CZazezu, m_fGunDrawn, ftBoolean),
    DEFINE_FIELD(CZazezu, m_painTime, ftTime),
    DEFINE_FIELD(CZazezu, m_checkAttackTime, ftTime),
    DEFINE_FIELD(CZazezu, m_lastAttackCheck, ftBoolean),
    DEFINE_FIELD(CZazezu, m_flPlayerDamage, ftFloat),
};

// Defines the Save and Restore declared in the header, working from m_SaveData. A new member that
// must survive a saved game needs a row there, and kGuardSavedFields has to leave room for it.
IMPLEMENT_SAVERESTORE(CZazezu, CTalkMonster)

const Schedule_t *const CZazezu::m_scheduleList[] = {&slBaFollow, &slZazezuEnemyDraw, &slBaFaceTarget,
                                                     &slIdleBaStand};

#ifdef VT_GNAWFIELD
// Gnawfield's guard wears the map's model and keeps the map's health. A
// zombie guard (spawn flag 64) will not follow, and wears the zombie skins
// (1 or 2, 4 for the map's 3); a living one the living skins (0, 3).
void CZazezu::Spawn() {
  // A health of 0 means the map set none, and the skill value is used instead.
  SpawnAs(KeptModel(this, "models/zazezu.mdl"), pev->health != 0 ? pev->health : gSkillData.sk_zazezu_health);
  if (IsZombieVariant(this)) {
    // Has to follow SpawnAs, which installs FollowerUse as its last step and would undo an earlier
    // clearing.
    SetUse(nullptr);
    if (pev->skin == 3) {
      pev->skin = 4;
    } else if (pev->skin == 0) {
      // RANDOM_LONG includes both ends, so skins 1 and 2 are equally likely. A map's own 1, 2 or 4
      // is left as it is.
      pev->skin = RANDOM_LONG(0, 1) ? 2 : 1;
    }
  } else if (pev->skin == 4) {
    // The same mapping backwards for a living guard: 4 becomes 3, while 1 and 2 both become 0.
    pev->skin = 3;
  } else if (pev->skin == 1 || pev->skin == 2) {
    pev->skin = 0;
  }
}
#else
void CZazezu::Spawn() {
  SpawnAs(CreatureModel("models/zazezu.mdl"), CreatureHealth(gSkillData.sk_zazezu_health));
}
#endif

// With a base body of 3 the guard shows 3 holstered, 4 drawn and 5 without the gun. Outside the
// framework the base is 0 and the state is the body itself.
int CZazezu::GunBody(int state) const { return BaseBody() + state; }

void CZazezu::SpawnAs(const char *model, float health) {
  // Must come before set_model, because the engine accepts only precached models.
  Precache();
  g_engfuncs.set_model(edict(), model);
  // Set after the model, since set_model gives the entity the model's own bounds and would replace
  // this box.
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kHumanBlood;
  pev->health = health;
  pev->view_ofs = Vector(0, 0, 50);
  // A cosine: -0.7 lets him notice things up to about 134 degrees to either side of his facing,
  // leaving only a narrow blind wedge behind him.
  m_flFieldOfView = -0.7f;
  m_MonsterState = MS_NONE;
  // Reads the map's body and so has to run before the next line overwrites it. In the other order
  // the base would already include the gun's state.
  KeepBaseBody();
  pev->body = GunBody(kBodyHolstered);
  m_fGunDrawn = 0;
  m_afCapability = 0x40 | 0x80 | 0x100 | 0x200 | CAP_TURN_HEAD;  // used, hears, opens automatic and other doors
  MonsterInit();
  // Installed after MonsterInit, so that FollowerUse is the handler that remains whatever the
  // initialisation sets.
  SetUse(&CTalkMonster::FollowerUse);
}

// Runs on every spawn and every restore, which is what gives a restored
// guard his sentences again.
void CZazezu::Precache() {
  static const char *const kSounds[] = {"zazezu/ba_attack1.wav", "zazezu/ba_attack2.wav"};
  g_engfuncs.precache_model(KeptModel(this, CreatureModel("models/zazezu.mdl")));
  PrecacheSoundList(kSounds);
  PrecacheSoundList(kBaPainSounds);
  PrecacheSoundList(kBaDeathSounds);
  TalkInit();
  CTalkMonster::Precache();
}

void CZazezu::TalkInit() {
  // The base class fills its groups first and the guard's names then replace them. Reversing the
  // two could lose the guard's own.
  CTalkMonster::TalkInit();
  m_voicePitch = PITCH_NORM;
  // A voice of the map's own keeps the groups named from it.
  if (HasMapVoice()) return;
  const bool preDisaster = (pev->spawnflags & kPreDisasterVoiceFlag) != 0;
  // A null name leaves the guard without a line for that group. A leading "!" names one particular
  // sentence instead of a group to choose from.
  static const std::pair<int, const char *> kGroups[] = {
      {SG_ANSWER, "BA_ANSWER"}, {SG_QUESTION, "BA_QUESTION"}, {SG_IDLE, "BA_IDLE"},   {SG_STARE, "BA_STARE"},
      {SG_STOP, "BA_STOP"},     {SG_SCARED, "BA_SCARED"},     {SG_HELLO, "BA_HELLO"}, {SG_PHELLO, nullptr},
      {SG_PIDLE, nullptr},      {SG_PQUEST, "BA_PQUEST"},     {SG_CUREA, "!BA_CUREA"}, {SG_CUREB, "!BA_CUREB"},
      {SG_CUREC, "!BA_CUREC"},  {SG_SMELL, "BA_SMELL"},       {SG_WOUND, "BA_WOUND"}, {SG_MORTAL, "BA_MORTAL"},
  };
  for (const auto &[group, name] : kGroups) m_szGroup[group] = name;
  // Only the answers to being used differ before the disaster: agreeing, being told to wait, and
  // declining.
  m_szGroup[SG_OK] = preDisaster ? "BA_PFOLLOW" : "BA_OK";
  m_szGroup[SG_WAIT] = preDisaster ? "BA_PWAIT" : "BA_WAIT";
  SetDeclineGroup(preDisaster ? "BA_POK" : "BA_NOTOK");
}

// The guard's own prefix and the suffix.
VT_REPLACEABLE const char *CZazezu::OwnSentence(char (&name)[32], const char *suffix, const char *own) const {
  // Builds, for example, "BA_ATTACK" from "BA" and "ATTACK", cut to 31 characters if longer. The
  // result points into the caller's buffer and is valid only as long as that buffer.
  std::snprintf(name, sizeof(name), "%s_%s", own, suffix);
  return name;
}

int CZazezu::ISoundMask() {
  return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_CARCASS | AISOUND_MEAT | AISOUND_DANGER |
         AISOUND_SCENT_OTHER;
}

// --- voice ----------------------------------------------------------------------------

void CZazezu::AlertSound() {
  // FOkToSpeak keeps the shout from breaking into other talk, and without an enemy there is
  // nothing to shout about.
  if (!m_hEnemy || !FOkToSpeak()) return;
  char name[32];
  PlaySentence(OwnSentence(name, "ATTACK"), RANDOM_FLOAT(2.8f, 3.2f), 1, ATTN_IDLE);
}

void CZazezu::PainSound() {
  // Hits that follow within half to three quarters of a second stay silent, so rapid fire does not
  // restart the voice with every bullet.
  if (gpGlobals->time < m_painTime) return;
  m_painTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 0.75f);
  const char *pain = RandomSound(kBaPainSounds);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, pain, 1, ATTN_NORM, 0, GetVoicePitch());
}

void CZazezu::DeathSound() {
  const char *death = RandomSound(kBaDeathSounds);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, death, 1, ATTN_NORM, 0, GetVoicePitch());
}

void CZazezu::DeclineFollowing() { PlaySentence(DeclineGroup("BA_POK"), 2, 1, ATTN_NORM); }

// --- the pistol -----------------------------------------------------------------------

// A clear line of fire, checked by trace at most every 1.5 s.
int CZazezu::CheckRangeAttack1(float dot, float distance) {
  // Tested ahead of the remembered answer, so an enemy who leaves range or the 60 degree
  // half-angle is refused at once, even while the last trace still says yes.
  if (distance > kBaGunRange || dot < 0.5f) return 0;
  // A trace at time 10 answers every call up to 11.5, so the result may lag behind someone
  // stepping into or out of the line of fire.
  if (gpGlobals->time <= m_checkAttackTime) return m_lastAttackCheck;
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return 0;
  const Vector muzzle = pev->origin + Vector(0, 0, kBaMuzzleHeight);
  // Moves the enemy's body point to where he was last known to be. If that point lies 30 above his
  // origin, the trace ends 30 above m_vecEnemyLKP, wherever he stands now.
  const Vector aim = enemy->BodyTarget(muzzle) - enemy->pev->origin + m_vecEnemyLKP;
  TraceResult tr;
  UTIL_TraceLine(muzzle, aim, dont_ignore_monsters, edict(), &tr);
  // Clear means that nothing was hit or that the first thing hit is the enemy himself. Anyone else
  // in between, the player included, makes it false and holds fire.
  m_lastAttackCheck = tr.fraction == 1.0f || (tr.hit && CBaseEntity::Instance(tr.hit) == enemy);
  m_checkAttackTime = gpGlobals->time + kBaAttackCheckHold;
  return m_lastAttackCheck;
}

void CZazezu::ZazezuFirePistol() {
  // A magnum: one 357 round and its own report.
  if (CarriesMagnum()) {
    // The null sound makes FirePistol play one of the two magnum reports.
    FirePistol(nullptr, BULLET_PLAYER_357);
    return;
  }
  FirePistol("zazezu/ba_attack2.wav");
}

void CZazezu::FirePistol(const char *sound, int bulletType) {
  UTIL_MakeVectors(pev->angles);
  // The same height from which CheckRangeAttack1 traces; change both together, or he will judge
  // one line and fire along another.
  const Vector muzzle = pev->origin + Vector(0, 0, kBaMuzzleHeight);
  const Vector direction = ShootAtEnemy(muzzle);
  // Tilts the aiming pose to the pitch of the shot, so the arm points where the bullet goes.
  SetBlending(0, UTIL_VecToAngles(direction).x);
  pev->effects = EF_MUZZLEFLASH;
  // A zombie guard shoots wide.
  const float spread = IsZombieVariant(this) ? kZombieSpread : kBaSpread;
  FireBullets(1, muzzle, direction, Vector(spread, spread, spread), kBaGunRange, bulletType);
  if (sound) {
    const int r = RANDOM_LONG(0, 20);
    // Of the 21 equally likely rolls, 0 to 10 give pitches 95 to 105 and the other ten give a
    // plain 100.
    const int pitch = r <= 10 ? 95 + r : 100;
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, sound, 1, ATTN_NORM, 0, pitch);
  } else {
    // The magnum's report, either of two at its own pitch.
    const char *shot = RANDOM_LONG(0, 1) == 1 ? "weapons/357_shot1.wav" : "weapons/357_shot2.wav";
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, shot, 1, ATTN_NORM, 0, 100);
  }
  // Leaves a combat noise in the world for 0.3 seconds, which other monsters can hear and react
  // to.
  CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 384, 0.3f);
  --m_cAmmoLoaded;
}

void CZazezu::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case ZAZEZU_AE_DRAW:
      // The body and m_fGunDrawn change together here and in the holster case. GetSchedule trusts
      // the flag, while the player sees the body.
      pev->body = GunBody(kBodyDrawn);
      m_fGunDrawn = 1;
      break;
    case ZAZEZU_AE_SHOOT:
      ZazezuFirePistol();
      break;
    case ZAZEZU_AE_HOLSTER:
      pev->body = GunBody(kBodyHolstered);
      m_fGunDrawn = 0;
      break;
    default:
      CTalkMonster::HandleAnimEvent(event);
      break;
  }
}

// --- damage ---------------------------------------------------------------------------

// The helmet turns weak bullets, claws and clubs; the vest halves bullets,
// claws and blasts.
void CZazezu::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) {
  switch (tr->hit_group) {
    case kBaHelmetHitGroup:
      if (damage_bits & (DMG_BULLET | DMG_SLASH | DMG_CLUB)) {
        // A bullet of 8 falls to -12, glances off and leaves 0.01, still a hit to the base class
        // but a harmless one. A bullet of 30 goes on as 10.
        damage -= 20;
        if (damage <= 0) {
          UTIL_Ricochet(tr->end_position, 1.0f);
          damage = 0.01f;
        }
      }
      // The base class is given an ordinary head hit, so whatever passes the helmet is treated
      // like any other shot to the head. Damage types the helmet ignores arrive here undiminished.
      tr->hit_group = HITGROUP_HEAD;
      break;
    case HITGROUP_CHEST:
    case HITGROUP_STOMACH:
      if (damage_bits & (DMG_BULLET | DMG_SLASH | DMG_BLAST)) damage *= 0.5f;
      break;
    default:
      break;
  }
  CTalkMonster::TraceAttack(attacker, damage, direction, tr, damage_bits);
}

bool CZazezu::ShotOnPurpose(entvars_t *player) {
  return HasMemory(kBaSuspicious) || PlayerFaces(player, pev->origin, kBaFacingDot);
}

// With an enemy about, a player's hit may be crossfire; without one, the
// first unmeant hit makes him suspicious and the next provokes him.
void CZazezu::ReactToPlayerDamage(entvars_t *attacker, float damage, const char *shot, const char *mad) {
  // Added before any early return, so the total includes hits taken during a fight as well.
  m_flPlayerDamage += damage;
  CBaseEntity *enemy = m_hEnemy;
  if (enemy) {
    // He protests only while alive and while his enemy is a monster. If the enemy is a player he
    // takes the hit without a word.
    if (!enemy->IsPlayer() && pev->deadflag == DEAD_NO) PlaySentence(shot, 4, 1, ATTN_NORM);
    return;
  }
  if (ShotOnPurpose(attacker)) {
    PlaySentence(mad, 4, 1, ATTN_NORM);
    // The total of damage plays no part in this decision; one meant hit of any size is enough.
    Remember(MEM_PROVOKED);
    StopFollowing(1);
  } else {
    PlaySentence(shot, 4, 1, ATTN_NORM);
    Remember(kBaSuspicious);
  }
}

int CZazezu::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  char shot[32];
  char mad[32];
  // The default wording. A character built on the guard can call TakeDamageSaying with its own two
  // sentences and keep the rest.
  return TakeDamageSaying(inflictor, attacker, damage, damage_bits, OwnSentence(shot, "SHOT"),
                          OwnSentence(mad, "MAD"));
}

int CZazezu::TakeDamageSaying(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits,
                              const char *shot, const char *mad) {
  // The base class applies the damage first, so the tests below see the outcome and a shot that
  // kills or leaves him dying draws no reaction.
  const int result = CTalkMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
  bool reacts = IsAlive() && pev->deadflag != DEAD_DYING && m_MonsterState != MS_PRONE && attacker &&
                (attacker->flags & FL_CLIENT);
  // A map may keep him calm whoever shoots him.
  reacts = reacts && HurtProvokes(*this);
#ifdef VT_GNAWFIELD
  // A zombie guard pays a player's shots no heed.
  reacts = reacts && !IsZombieVariant(this);
#endif
  if (reacts) ReactToPlayerDamage(attacker, damage, shot, mad);
  return result;
}

// The pistol falls with him, drawn or holstered.
void CZazezu::Killed(entvars_t *attacker, int gib) {
  // Decided before the body changes. With base 0, bodies 0 and 1 drop the gun, while 2 shows that
  // it has already gone.
  bool drops = pev->body < GunBody(kBodyGunGone);
  const char *gun = CarriesMagnum() ? "weapon_357" : "weapon_9mmhandgun";
  drops = drops && !KeepsGun();
  if (drops) {
    pev->body = GunBody(kBodyGunGone);
    Vector origin;
    Vector angles;
    // Attachment 0 of the model gives the place and angles at which the dropped weapon appears.
    GetAttachment(0, origin, angles);
    DropItem(gun, origin, angles);
  }
  // A dead guard can no longer be asked to follow.
  SetUse(nullptr);
  CTalkMonster::Killed(attacker, gib);
}

// --- schedules ------------------------------------------------------------------------

const Schedule_t *CZazezu::ScheduleFromName(const char *name) {
  // His own four schedules are searched first and the talker's after them, so a name found in both
  // means his.
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CTalkMonster::ScheduleFromName(name);
}

// He fires faster at players than at monsters.
void CZazezu::RunTask(const Task_t *task) {
  CBaseEntity *enemy = m_hEnemy;
  // Set again at each run of the attack task, so the faster rate holds for as long as the attack
  // lasts.
  if (task->iTask == TASK_RANGE_ATTACK1 && enemy && enemy->IsPlayer()) pev->framerate = 1.5f;
  CTalkMonster::RunTask(task);
}

const Schedule_t *CZazezu::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_ARM_WEAPON:
      // Without an enemy there is nobody to face while drawing, so the request goes to the base
      // class.
      if (m_hEnemy) return &slZazezuEnemyDraw;
      break;
    case SCHEDULE_TARGET_FACE: {
      // The talker is asked first because it may want him to speak or listen. Only its plain idle
      // stand, recognised by address, is replaced by the facing half of the loop.
      const Schedule_t *talk = CTalkMonster::GetScheduleOfType(type);
      return talk == ScheduleIdleStand() ? &slBaFaceTarget : talk;
    }
    case kBaTargetChase:
      return &slBaFollow;
    case SCHEDULE_IDLE_STAND: {
      const Schedule_t *talk = CTalkMonster::GetScheduleOfType(type);
      return talk == ScheduleIdleStand() ? &slIdleBaStand : talk;
    }
    default:
      break;
  }
  return CTalkMonster::GetScheduleOfType(type);
}

// Following: close in and face the player by turns, stepping aside when
// pushed; a dead leader is no longer followed.
const Schedule_t *CZazezu::FollowSchedule() {
  // Call only when IsFollowing holds, as the leader is used without a null test.
  CBaseEntity *leader = m_hTargetEnt;
  if (!leader->IsAlive()) {
    StopFollowing(0);
    // Null tells GetSchedule to fall back on the base class's choice for this round.
    return nullptr;
  }
  return GetScheduleOfType(HasConditions(COND_CLIENT_PUSH) ? static_cast<int>(SCHEDULE_MOVE_AWAY_FOLLOW)
                                                            : static_cast<int>(SCHEDULE_TARGET_FACE));
}

const Schedule_t *CZazezu::GetSchedule() {
  char kill[32];
  return ScheduleSaying(OwnSentence(kill, "KILL"));
}

const Schedule_t *CZazezu::ScheduleSaying(const char *kill) {
  if (HasConditions(COND_HEAR_SOUND)) {
    CSound *sound = PBestSound();
    // Danger outranks everything below, including a fight in progress. Other sounds only let the
    // method carry on.
    if (sound && (sound->m_iTypeBits & AISOUND_DANGER)) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
  }
  // Speaking does not choose a schedule, so the switch below still runs.
  if (HasConditions(COND_ENEMY_DEAD) && FOkToSpeak()) PlaySentence(kill, 4, 1, ATTN_NORM);

  switch (m_MonsterState) {
    case MS_COMBAT:
      if (HasConditions(COND_ENEMY_DEAD)) break;
      // Both conditions are needed: he flinches when the shot that hurts him also reveals a new
      // enemy.
      if (HasAllConditions(COND_NEW_ENEMY | COND_LIGHT_DAMAGE)) return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
      // Comes before the cover test, so a badly hurt guard with a holstered gun draws first and
      // looks for cover on a later choice.
      if (!m_fGunDrawn) return GetScheduleOfType(SCHEDULE_ARM_WEAPON);
      if (HasConditions(COND_HEAVY_DAMAGE)) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
      break;
    case MS_IDLE:
    case MS_ALERT:
      if (HasConditions(kBaHurt)) return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
      // An enemy suspends the following without ending it; it resumes here once the enemy is gone.
      if (!m_hEnemy && IsFollowing()) {
        const Schedule_t *follow = FollowSchedule();
        if (follow) return follow;
        break;
      }
      // Reached only when he is not following or has an enemy. FollowSchedule deals with pushes
      // from the others.
      if (HasConditions(COND_CLIENT_PUSH)) return GetScheduleOfType(SCHEDULE_MOVE_AWAY);
      TrySmellTalk();
      break;
    default:
      break;
  }
  return CTalkMonster::GetSchedule();
}

// --- the corpse -----------------------------------------------------------------------

const char *const CDeadZazezu::m_szPoses[] = {"lying_on_back", "lying_on_side", "lying_on_stomach"};

void CDeadZazezu::KeyValue(KeyValueData *kvd) {
  // Keys other than the pose go on to the base class, which would otherwise never see them.
  if (!ReadPoseKey(kvd, &m_iPose)) CBaseMonster::KeyValue(kvd);
}

void CDeadZazezu::Spawn() {
  SpawnAs(KeptModel(this, "models/zazezu.mdl"), "Dead zazezu with bad pose\n", 8);
}

// Everything that differs between corpses comes in as an argument, so a related character can
// reuse the pose list and the setup.
void CDeadZazezu::SpawnAs(const char *model, const char *badPoseAlert, float health) {
  g_engfuncs.precache_model(model);
  g_engfuncs.set_model(edict(), model);
  pev->effects = 0;
  pev->yaw_speed = 8;
  m_bloodColor = kHumanBlood;
  SetCorpsePose(this, m_szPoses, m_iPose, badPoseAlert);
  pev->health = health;
  MonsterInitDead();
}
