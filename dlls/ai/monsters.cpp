// The monster's start-up, its think and the order of it, sight, hearing and
// smell, the map's AI trigger, activities, the events every model may carry,
// and its save record.
#include <cstdlib>

#include "animation.h"
#include "basemonster.h"
#include "gamerules.h"
#include "profile_hooks.h"
#include "scripted.h"
#include "soundent.h"
#include "util.h"

// Takes a monster from spawn into a think that repeats ten times a second. MonsterInit sets the
// starting values and books MonsterInitThink; StartMonster then settles the monster on the floor,
// begins a patrol or a wait, and hands over to MonsterThink. There RunAI lets the senses write
// condition bits, which the map trigger and the schedule read afterwards, before animation, events
// and movement use up the same interval. What was seen and heard is kept as chains through fields
// of the entities and sounds themselves, so those lists hold only until another monster looks or
// listens.
TYPEDESCRIPTION CBaseMonster::m_SaveData[] = {
    DEFINE_FIELD(CBaseMonster, m_hEnemy, ftHandle),
    DEFINE_FIELD(CBaseMonster, m_hTargetEnt, ftHandle),
    DEFINE_ARRAY(CBaseMonster, m_hOldEnemy, ftHandle, MAX_OLD_ENEMIES),
    DEFINE_ARRAY(CBaseMonster, m_vecOldEnemy, ftPosition, MAX_OLD_ENEMIES),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CBaseMonster, m_iClass, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_iPlayerReact, ftInteger),
#endif
    DEFINE_FIELD(CBaseMonster, m_flFieldOfView, ftFloat),
    DEFINE_FIELD(CBaseMonster, m_flWaitFinished, ftTime),
    DEFINE_FIELD(CBaseMonster, m_flMoveWaitFinished, ftTime),
    DEFINE_FIELD(CBaseMonster, m_Activity, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_IdealActivity, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_LastHitGroup, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_MonsterState, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_IdealMonsterState, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_iTaskStatus, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_iScheduleIndex, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_afConditions, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_vecMoveGoal, ftPosition),
    DEFINE_FIELD(CBaseMonster, m_movementActivity, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_vecLastPosition, ftPosition),
    DEFINE_FIELD(CBaseMonster, m_iHintNode, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_afMemory, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_iMaxHealth, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_vecEnemyLKP, ftPosition),
    DEFINE_FIELD(CBaseMonster, m_cAmmoLoaded, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_afCapability, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_flNextAttack, ftTime),
    DEFINE_FIELD(CBaseMonster, m_bitsDamageType, ftInteger),
    DEFINE_ARRAY(CBaseMonster, m_rgbTimeBasedDamage, ftCharacter, 8),
    DEFINE_FIELD(CBaseMonster, m_bloodColor, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_failSchedule, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_flHungryTime, ftTime),
    DEFINE_FIELD(CBaseMonster, m_flDistTooFar, ftFloat),
    DEFINE_FIELD(CBaseMonster, m_flDistLook, ftFloat),
    DEFINE_FIELD(CBaseMonster, m_iTriggerCondition, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_iszTriggerTarget, ftString),
    DEFINE_FIELD(CBaseMonster, m_HackedGunPos, ftVector),
    DEFINE_FIELD(CBaseMonster, m_scriptState, ftInteger),
    DEFINE_FIELD(CBaseMonster, m_pCine, ftHandle),
};
#ifdef VT_FRAMEWORK
// An array counts as one entry, so the table has 37 entries and the framework's two keys make 39.
// Adding or removing a field stops the build here until the number is changed too.
static_assert(ARRAYSIZE(CBaseMonster::m_SaveData) == 39);
#else
static_assert(ARRAYSIZE(CBaseMonster::m_SaveData) == 37);
#endif

namespace {

constexpr float kThinkInterval = 0.1f;
constexpr int kMaxSighted = 100;
// An entry at this distance or beyond is not picked as the best sound or scent, even when it was
// loud enough to be heard.
constexpr float kBestSoundRange = 8192;
constexpr int kBodyChannel = 4;
constexpr int kVoiceChannel = 2;
constexpr int kNormalPitch = 100;
constexpr int kLowPitch = 90;

}  // namespace

// A monster's script sounds play.
VT_REPLACEABLE bool ScriptSoundsGagged(const CBaseMonster &) { return false; }

int FClientInPVS(edict_t *e) { return !FNullEnt(g_engfuncs.find_client_in_pvs(e)); }

// --- keys and saving ------------------------------------------------------------------

void CBaseMonster::KeyValue(KeyValueData *kvd) {
  // A key taken here is marked handled and does not reach the base class; the base class gets the
  // rest.
  if (FStrEq(kvd->szKeyName, "TriggerTarget")) {
    m_iszTriggerTarget = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "TriggerCondition")) {
    m_iTriggerCondition = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "m_iClass")) {
    m_iClass = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "m_iPlayerReact")) {
    m_iPlayerReact = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
#endif
  } else {
    CBaseToggle::KeyValue(kvd);
  }
}

int CBaseMonster::Save(CSave &save) {
  // The base record goes first and Restore reads in the same order. A failure there returns 0
  // before this class writes anything.
  if (!CBaseToggle::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), "CBaseMonster", this, m_SaveData, ARRAYSIZE(m_SaveData));
}

// The schedule is not saved: a restored monster chooses afresh on its next
// think, with its activity applied again.
int CBaseMonster::Restore(CRestore &restore) {
  if (!CBaseToggle::Restore(restore)) return 0;
  // The status is held back rather than tested, so the resets below run even when reading the
  // fields failed.
  const int status = restore.ReadFields("CBaseMonster", this, m_SaveData, ARRAYSIZE(m_SaveData));
  RouteClear();
  m_pSchedule = nullptr;
  // The table has just restored a task status, but it belonged to a schedule that is now gone, so
  // it is overwritten.
  m_iTaskStatus = TS_NEW;
  m_Activity = ACT_RESET;
  // Without an enemy the saved bits, such as seeing the enemy, would describe nobody, so the
  // senses start over from none.
  if (!m_hEnemy) m_afConditions = 0;
  return status;
}

// --- what every line's creatures share ----------------------------------------------

// A creature's class, model and health are its own, and it aims ahead.
VT_REPLACEABLE int CBaseMonster::CreatureClass(int own) const { return own; }
VT_REPLACEABLE const char *CBaseMonster::CreatureModel(const char *own) const { return own; }
VT_REPLACEABLE float CBaseMonster::CreatureHealth(float own) const { return own; }
VT_REPLACEABLE int CBaseMonster::ScriptedAimHolds() { return 0; }

// The target is read only when ScriptedAimHolds answers nonzero, so an answer of nonzero has to go
// with a set m_hTargetEnt. Otherwise the caller's own direction comes back unchanged, neither
// normalized nor checked.
Vector CBaseMonster::ScriptedAimDirection(const Vector &from, const Vector &ahead) {
  if (!ScriptedAimHolds()) return ahead;
  CBaseEntity *target = m_hTargetEnt;
  const Vector toTarget = target->pev->origin - from;
  // Standing exactly on the target gives no direction, so straight up is returned to keep the
  // result at length one.
  return toTarget.Length() == 0 ? Vector(0, 0, 1) : toTarget.Normalize();
}

Vector CBaseMonster::ScriptedLob(float speed) {
  UTIL_MakeAimVectors(pev->angles);
  // Equal parts of forward and up give a throw 45 degrees above the facing. With forward (1,0,0)
  // and up (0,0,1) the sum is (0.5,0,0.5), normalized to about (0.707,0,0.707); a speed of 500
  // then gives about 354 forward and 354 up.
  const Vector halfway = gpGlobals->forward * 0.5f + gpGlobals->up * 0.5f;
  return (halfway.Length() == 0 ? Vector(0, 0, 1) : halfway.Normalize()) * speed;
}

// --- start-up -------------------------------------------------------------------------

void CBaseMonster::MonsterInit() {
  // Without rules (a level not yet started) monsters are welcome.
  if (g_pGameRules && !g_pGameRules->FAllowMonsters()) {
    // The flag leaves the removal to the engine. Returning here means no think or use is set, so
    // the monster never starts.
    pev->flags |= FL_KILLME;
    return;
  }
  pev->effects = 0;
  pev->takedamage = DAMAGE_AIM;
  pev->ideal_yaw = pev->angles.y;
  // The health at this moment becomes the maximum, so a class must set its health before calling
  // MonsterInit. The half-health trigger and the script's revive event both depend on it.
  pev->max_health = pev->health;
  pev->deadflag = DEAD_NO;
  // Only the wanted state and activity are set here; the current ones are left for the AI to bring
  // into line.
  m_IdealMonsterState = MS_IDLE;
  m_IdealActivity = ACT_IDLE;
  pev->flags |= FL_MONSTER;
  if (pev->spawnflags & MONSTER_SF_MONSTER_CLIP) pev->flags |= FL_MONSTERCLIP;
  ClearSchedule();
  RouteClear();
  InitBoneControllers();
  m_iHintNode = -1;
  m_afMemory = 0;
  m_hEnemy = nullptr;
  // Both distances are overwritten on each call, so a class that wants other ranges must set them
  // after MonsterInit.
  m_flDistTooFar = 1024;
  m_flDistLook = 2048;
  SetEyePosition();
  SetThink(&CBaseMonster::MonsterInitThink);
  // The delay puts StartMonster after the spawn itself. It looks up the patrol corner by name,
  // which needs that corner to exist already.
  SetNextThink(kThinkInterval);
  SetUse(&CBaseMonster::MonsterUse);
}

void CBaseMonster::SetEyePosition() {
  Vector eye(0, 0, 0);
  GetEyePosition(g_engfuncs.model_header(edict()), eye);
  pev->view_ofs = eye;
  // A zero eye offset is only reported; the monster carries on, seeing from its origin.
  if (pev->view_ofs == Vector(0, 0, 0)) ALERT(at_aiconsole, "%s has no view_ofs!\n", STRING(pev->classname));
}

void CBaseMonster::MonsterInitThink() { StartMonster(); }

void CBaseMonster::CallMonsterThink() { MonsterThink(); }

void CBaseMonster::StartMonster() {
  static const struct {
    Activity activity;
    int capability;
  } kAttackCapabilities[] = {
      {ACT_RANGE_ATTACK1, CAP_RANGE_ATTACK1},
      {ACT_RANGE_ATTACK2, CAP_RANGE_ATTACK2},
      {ACT_MELEE_ATTACK1, CAP_MELEE_ATTACK1},
      {ACT_MELEE_ATTACK2, CAP_MELEE_ATTACK2},
  };
  // Attack capabilities follow from the model: one with a sequence for the first melee attack
  // gains that capability. The bits are added, so those a class set earlier stay.
  for (const auto &entry : kAttackCapabilities) {
    if (LookupActivity(entry.activity) != ACTIVITY_NOT_AVAILABLE) m_afCapability |= entry.capability;
  }

  // Flyers and monsters flagged not to drop stay where they are. A monster maker sets that flag on
  // its children, so they skip this as well.
  if (pev->movetype != MOVETYPE_FLY && !(pev->spawnflags & MONSTER_SF_NO_DROP)) {
    // Lifting by one unit keeps a monster placed level with the floor from starting inside it,
    // which would spoil the drop.
    pev->origin.z += 1;
    g_engfuncs.drop_to_floor(edict());
    // A move of zero distance goes nowhere and only tells whether the monster fits where it
    // stands.
    if (!g_engfuncs.walk_move(edict(), 0, 0, WALKMOVE_NORMAL) && !(pev->spawnflags & MONSTER_SF_QUIET_IF_STUCK)) {
      ALERT(at_error, "Monster %s stuck in wall--level design error\n", STRING(pev->classname));
      if (g_engfuncs.cvar_float("developer") != 0) pev->effects = EF_BRIGHTFIELD;
    }
  } else {
    pev->flags &= ~FL_ONGROUND;
  }

  if (!FStringNull(pev->target)) {
    // A patrol starts at the first corner of the name (the framework's found
    // through aliases too), on some lines turned toward it first.
    CBaseEntity *corner = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
    if (corner && kPatrolTurnsToFirstCorner) MakeIdealYaw(corner->pev->origin);
    // A missing corner is passed on as null, and StartPatrol reports it.
    StartPatrol(corner);
  }

  SetThink(&CBaseMonster::CallMonsterThink);
  // The random part spreads monsters that started together over different frames, so that they do
  // not all think at once.
  AbsoluteNextThink(ScheduledThink() + RANDOM_FLOAT(0.1f, 0.4f));

  // This comes after the patrol, so a monster with both a target and a name ends up waiting for
  // its trigger. One already held by a script is left to that script.
  if (!FStringNull(pev->targetname) && !m_pCine) {
    SetState(MS_IDLE);
    SetActivity(ACT_IDLE);
    ChangeSchedule(GetScheduleOfType(SCHEDULE_WAIT_TRIGGER));
  }
}

void CBaseMonster::StartPatrol(CBaseEntity *corner) {
  m_pGoalEnt = corner;
  if (!corner) {
    ALERT(at_error, kPatrolTargetMissing, STRING(pev->classname), STRING(pev->target));
    return;
  }
  // The goal entity, kind of goal and activity are set before FRefreshRoute, which takes no
  // arguments and has only the monster's fields to go by.
  m_movementGoal = GOAL_PATH_CORNER;
  m_movementActivity = pev->movetype == MOVETYPE_FLY ? ACT_FLY : ACT_WALK;
  // A failed route is reported but does not stop the patrol schedule from being set.
  if (!FRefreshRoute()) ALERT(at_aiconsole, "Can't Create Route!\n");
  SetState(MS_IDLE);
  ChangeSchedule(GetScheduleOfType(SCHEDULE_IDLE_WALK));
}

void CBaseMonster::MonsterUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  // Being used only rouses an idle monster, and only by changing the state it wants; in any other
  // state the use does nothing.
  if (m_MonsterState == MS_IDLE) m_IdealMonsterState = MS_ALERT;
}

// --- think ----------------------------------------------------------------------------

void CBaseMonster::MonsterThink() {
  // Booked first, so that anything later in this think that sets another time or think has the
  // last word.
  SetNextThink(kThinkInterval);
  RunAI();
  const float interval = StudioFrameAdvance();
  // A finished idle sequence is replaced so that the monster does not freeze on its last frame.
  // Scripted and dead monsters are left out, as their pose has to stay.
  if (m_MonsterState != MS_SCRIPT && m_MonsterState != MS_DEAD && m_Activity == ACT_IDLE &&
      m_fSequenceFinished) {
    const int sequence =
        m_fSequenceLoops ? LookupActivity(ACT_IDLE) : LookupActivityHeaviest(ACT_IDLE);
    if (sequence != ACTIVITY_NOT_AVAILABLE) {
      pev->sequence = sequence;
      ResetSequenceInfo();
    }
  }
  DispatchAnimEvents(interval);
  if (m_movementGoal != GOAL_NONE) Move(interval);
}

// Monsters far from every player and not fighting skip their senses.
void CBaseMonster::RunAI() {
  // One chance in a hundred at ten thinks a second comes to an idle sound about every ten seconds
  // on average.
  if ((m_MonsterState == MS_IDLE || m_MonsterState == MS_ALERT) && RANDOM_LONG(0, 99) == 0 &&
      !(pev->spawnflags & MONSTER_SF_GAG)) {
    IdleSound();
  }
  // These three states skip senses, enemy and ammo, but the trigger check and the schedule below
  // still run, which lets a death trigger fire for a dead monster.
  if (m_MonsterState != MS_NONE && m_MonsterState != MS_PRONE && m_MonsterState != MS_DEAD) {
    if (FClientInPVS(edict()) || m_MonsterState == MS_COMBAT) {
      Look(UTIL_WholeNumber(m_flDistLook));  // restored from a save: any float
      Listen();
      // Ignored bits are cleared after the senses have set them and before GetEnemy and the
      // schedule can act on them.
      ClearConditions(IgnoreConditions());
      GetEnemy();
    }
    // Outside the block above, so a known enemy is still checked when no player is near.
    if (m_hEnemy) CheckEnemy(m_hEnemy);
    CheckAmmo();
  }
  FCheckAITrigger();
  PrescheduleThink();
  MaintainSchedule();
  // Damage bits last until the end of one pass. Clearing them earlier would hide the hit from the
  // trigger and the schedule; keeping them would make one hit count again next think.
  ClearConditions(COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE);
}

int CBaseMonster::IgnoreConditions() {
  int ignored = 0;
  // Only the food bit is ignored, so the monster still notices the smell itself. Eat(30) at time
  // 100 suppresses it until 130, the moment FShouldEat turns true again.
  if (m_flHungryTime > gpGlobals->time) ignored |= COND_SMELL_FOOD;
  if (m_MonsterState == MS_SCRIPT && m_pCine) ignored |= m_pCine->IgnoreConditions();
  return ignored;
}

void CBaseMonster::Eat(float seconds) { m_flHungryTime = gpGlobals->time + seconds; }

int CBaseMonster::FShouldEat() { return m_flHungryTime <= gpGlobals->time; }

int CBaseMonster::FInViewCone(CBaseEntity *entity) {
  return UTIL_InViewCone(pev->angles, pev->origin, m_flFieldOfView, entity->pev->origin);
}

int CBaseMonster::FInViewCone(const Vector &origin) {
  return UTIL_InViewCone(pev->angles, pev->origin, m_flFieldOfView, origin);
}

// --- sight ----------------------------------------------------------------------------

void CBaseMonster::Look(int distance) {
  ClearConditions(COND_SEE_HATE | COND_SEE_FEAR | COND_SEE_DISLIKE | COND_SEE_ENEMY | COND_SEE_CLIENT |
                  COND_SEE_NEMESIS);
  // Emptied before the prisoner test, so a prisoner ends with no sight bits and no list.
  m_pLink = nullptr;
  if (pev->spawnflags & MONSTER_SF_PRISONER) return;

  CBaseEntity *seen[kMaxSighted];
  // The search is a box, not a sphere: a distance of 2048 reaches that far along each axis, and
  // farther toward the corners.
  const Vector reach(static_cast<float>(distance), static_cast<float>(distance), static_cast<float>(distance));
  const int count =
      UTIL_EntitiesInBox(seen, kMaxSighted, pev->origin - reach, pev->origin + reach, FL_CLIENT | FL_MONSTER);
  int sighted = 0;
  for (int i = 0; i < count; ++i) {
    CBaseEntity *other = seen[i];
    if (other == this || (other->pev->spawnflags & MONSTER_SF_PRISONER) || other->pev->health <= 0) continue;
    const int relationship = IRelationship(other);
    // The visibility test comes last, so it is spent only on those that passed the other tests.
    if (relationship == R_NONE || !FInViewCone(other) || (other->pev->flags & FL_NOTARGET) ||
        !FVisible(other)) {
      continue;
    }
    if (other->IsPlayer()) {
      if (pev->spawnflags & MONSTER_SF_WAIT_UNTIL_SEEN) {
        CBaseMonster *client = other->MyMonsterPointer();
        // Until a player faces the monster, that player is neither reported nor listed. The first
        // one who does clears the flag for good.
        if (client && !client->FInViewCone(this)) continue;
        pev->spawnflags &= ~MONSTER_SF_WAIT_UNTIL_SEEN;
      }
      sighted |= COND_SEE_CLIENT;
    }
    // Each entity has a single link, so the chain is good only until another monster's Look reuses
    // it.
    other->m_pLink = m_pLink;
    m_pLink = other;
    if (other == static_cast<CBaseEntity *>(m_hEnemy)) sighted |= COND_SEE_ENEMY;
    switch (relationship) {
      case R_NEMESIS: sighted |= COND_SEE_NEMESIS; break;
      case R_HATE: sighted |= COND_SEE_HATE; break;
      case R_DISLIKE: sighted |= COND_SEE_DISLIKE; break;
      case R_FEAR: sighted |= COND_SEE_FEAR; break;
      // An ally sets no relationship bit but is still in the list.
      case R_ALLY: break;
      default:
        ALERT(at_aiconsole, "%s can't assess %s\n", STRING(pev->classname), STRING(other->pev->classname));
        break;
    }
  }
  SetConditions(sighted);
}

// --- hearing and smell ----------------------------------------------------------------

int CBaseMonster::ISoundMask() { return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER; }

void CBaseMonster::Listen() {
  m_iAudibleList = SOUNDLIST_EMPTY;
  ClearConditions(COND_HEAR_SOUND | COND_SMELL | COND_SMELL_FOOD);
  m_afSoundTypes = 0;
  int mask = ISoundMask();
  // The schedule can only narrow what the monster listens for; it cannot add a kind that
  // ISoundMask leaves out.
  if (m_pSchedule) mask &= m_pSchedule->iSoundMask;

  const Vector ear = EarPosition();
  for (int index = CSoundEnt::ActiveList(); CSoundEnt::IsSlot(index);) {
    CSound *sound = CSoundEnt::SoundPointerForIndex(index);
    if (!sound) break;
    const int next = sound->m_iNextSlot;
    // Loudness times sensitivity is the hearing radius: loudness 400 with sensitivity 2 is heard
    // up to and including 800 units away.
    if ((sound->m_iTypeBits & mask) &&
        (sound->m_vecPosition - ear).Length() <= sound->m_iLoudness * HearingSensitivity()) {
      sound->m_iNextHeard = m_iAudibleList;
      m_iAudibleList = index;
      // All bits of a heard entry are kept, even those outside the mask; the map trigger reads
      // them later.
      m_afSoundTypes |= sound->m_iTypeBits;
      if (sound->FIsSound()) {
        SetConditions(COND_HEAR_SOUND);
      } else {
        SetConditions(COND_SMELL);
        if (sound->m_iTypeBits & (AISOUND_CARCASS | AISOUND_MEAT)) SetConditions(COND_SMELL_FOOD);
      }
    }
    index = next;
  }
}

namespace {

// The nearest heard entry of one kind within the best-sound range.
CSound *NearestHeard(int first, const Vector &from, int (CSound::*kind)() const) {
  CSound *best = nullptr;
  float bestDistance = kBestSoundRange;
  for (int index = first; CSoundEnt::IsSlot(index);) {
    CSound *sound = CSoundEnt::SoundPointerForIndex(index);
    if (!sound) break;
    if ((sound->*kind)()) {
      const float distance = (sound->m_vecPosition - from).Length();
      // Only distance counts here, not loudness. On a tie the entry met first wins, which is the
      // one Listen added last.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = sound;
      }
    }
    index = sound->m_iNextHeard;
  }
  return best;
}

}  // namespace

CSound *CBaseMonster::PBestSound() {
  if (m_iAudibleList == SOUNDLIST_EMPTY) {
    ALERT(at_aiconsole, "ERROR! monster %s has no audible sounds!\n", STRING(pev->classname));
    return nullptr;
  }
  // A list holding only scents yields null without a message, so callers must expect null either
  // way.
  return NearestHeard(m_iAudibleList, EarPosition(), &CSound::FIsSound);
}

CSound *CBaseMonster::PBestScent() {
  if (m_iAudibleList == SOUNDLIST_EMPTY) {
    ALERT(at_aiconsole, "ERROR! PBestScent() has empty soundlist!\n");
    return nullptr;
  }
  // Scents are measured from the origin, sounds from the ear.
  return NearestHeard(m_iAudibleList, pev->origin, &CSound::FIsScent);
}

float CBaseMonster::FLSoundVolume(CSound *sound) {
  // What is left of the loudness at the monster's origin: 600 from 200 units away gives 400.
  // Beyond its reach the result is negative, and hearing sensitivity plays no part.
  return sound->m_iLoudness - (sound->m_vecPosition - pev->origin).Length();
}

// --- the map's AI trigger ---------------------------------------------------------------

int CBaseMonster::FCheckAITrigger() {
  bool fire = false;
  switch (m_iTriggerCondition) {
    case AITRIGGER_SEE_PLAYER_ANGRY:
      fire = m_hEnemy && m_hEnemy->IsPlayer() && HasConditions(COND_SEE_ENEMY);
      break;
    case AITRIGGER_TAKE_DAMAGE:
      fire = HasConditions(COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE);
      break;
    case AITRIGGER_HALF_HEALTH:
      fire = IsAlive() && pev->health <= pev->max_health * 0.5f;
      break;
    case AITRIGGER_DEATH:
      fire = pev->deadflag != DEAD_NO;
      break;
    case AITRIGGER_HEAR_WORLD:
      // The type bits may come from a scent or from a different entry, so the hearing condition is
      // required as well.
      fire = HasConditions(COND_HEAR_SOUND) && (m_afSoundTypes & AISOUND_WORLD);
      break;
    case AITRIGGER_HEAR_PLAYER:
      fire = HasConditions(COND_HEAR_SOUND) && (m_afSoundTypes & AISOUND_PLAYER);
      break;
    case AITRIGGER_HEAR_COMBAT:
      fire = HasConditions(COND_HEAR_SOUND) && (m_afSoundTypes & AISOUND_COMBAT);
      break;
    case AITRIGGER_SEE_PLAYER:
      fire = HasConditions(COND_SEE_CLIENT);
      break;
    case AITRIGGER_SEE_PLAYER_CALM:
      fire = HasConditions(COND_SEE_CLIENT) && m_MonsterState != MS_COMBAT && m_MonsterState != MS_PRONE &&
             m_MonsterState != MS_SCRIPT;
      break;
    default:
      break;
  }
  if (!fire) return 0;
  ALERT(at_aiconsole, "AI Trigger Fire Target\n");
  FireTargets(STRING(m_iszTriggerTarget), this, this, USE_TOGGLE, 0);
  // Clearing the condition makes the trigger fire once only.
  m_iTriggerCondition = AITRIGGER_NONE;
  return 1;
}

// --- activities and animation events ----------------------------------------------------

void CBaseMonster::SetActivity(Activity activity) { PlayActivitySequence(activity, LookupActivity(activity)); }

void CBaseMonster::PlayActivitySequence(Activity activity, int sequence) {
  const Activity old = m_Activity;
  m_Activity = activity;
  // Both are set even when the model lacks the sequence, so the monster does not go on wanting an
  // activity it cannot play.
  m_IdealActivity = activity;
  if (sequence == ACTIVITY_NOT_AVAILABLE) {
    ALERT(at_aiconsole, "%s has no sequence for act:%d\n", STRING(pev->classname), activity);
    pev->sequence = 0;
    return;
  }
  // Walking and running blend into each other without restarting the cycle.
  const bool keepsLoop = pev->sequence == sequence && m_fSequenceLoops;
  const bool walkOrRun = (old == ACT_WALK || old == ACT_RUN) && (activity == ACT_WALK || activity == ACT_RUN);
  // A looping sequence asked for again keeps its frame, so repeated calls do not make it stutter;
  // a one-shot starts over.
  if (!keepsLoop && !walkOrRun) pev->frame = 0;
  pev->sequence = sequence;
  ResetSequenceInfo();
  SetYawSpeed();
}

void CBaseMonster::SetSequenceByName(const char *name) {
  const int sequence = LookupSequence(name);
  if (sequence == ACTIVITY_NOT_AVAILABLE) {
    ALERT(at_aiconsole, "%s has no sequence named:%s", STRING(pev->classname), name);
    pev->sequence = 0;
    return;
  }
  // The activity fields are left alone here, and unlike an activity change, walking and running
  // get no special treatment.
  if (!(pev->sequence == sequence && m_fSequenceLoops)) pev->frame = 0;
  pev->sequence = sequence;
  ResetSequenceInfo();
  SetYawSpeed();
}

void CBaseMonster::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case EVENT_SCRIPT_DEAD:
      if (m_MonsterState == MS_SCRIPT) {
        // ExitScriptedSequence looks for this flag and sends the monster on to the dead state
        // instead of back to its AI.
        pev->deadflag = DEAD_DYING;
        pev->health = 0;
      }
      break;
    case EVENT_SCRIPT_REVIVE:
      if (m_MonsterState == MS_SCRIPT) {
        pev->deadflag = DEAD_NO;
        // Revival gives full health, not what the monster had before the script.
        pev->health = pev->max_health;
      }
      break;
    case EVENT_SCRIPT_NO_INTERRUPT:
      // The script ignores this when its spawn flags forbid interruption.
      if (m_pCine) m_pCine->AllowInterrupt(0);
      break;
    case EVENT_SCRIPT_CAN_INTERRUPT:
      if (m_pCine) m_pCine->AllowInterrupt(1);
      break;
    case EVENT_SCRIPT_FIRE_TARGETS:
      FireTargets(event->options, this, this, USE_TOGGLE, 0);
      break;
    case EVENT_SCRIPT_BODY_SOUND:
      if (ScriptSoundsGagged(*this)) break;
      EMIT_SOUND_DYN(edict(), kBodyChannel, event->options, 1, ATTN_IDLE, 0, kNormalPitch);
      break;
    case EVENT_SCRIPT_SENTENCE_CHANCE:
      // One of three equally likely values stays silent, so the sentence is spoken two times in
      // three.
      if (RANDOM_LONG(0, 2) == 0) break;
      [[fallthrough]];
    case EVENT_SCRIPT_SENTENCE:
      SENTENCEG_PlayRndSz(edict(), event->options, 1, ATTN_IDLE, 0, kNormalPitch);
      break;
    case EVENT_SCRIPT_VOICE_SOUND:
      if (ScriptSoundsGagged(*this)) break;
      EMIT_SOUND_DYN(edict(), kVoiceChannel, event->options, 1, ATTN_IDLE, 0, kNormalPitch);
      break;
    case EVENT_BODYDROP_LOW:
    case EVENT_BODYDROP:
      // A body that lands nowhere makes no thud.
      if (pev->flags & FL_ONGROUND) {
        const char *sample = RANDOM_LONG(0, 1) == 1 ? "common/bodydrop4.wav" : "common/bodydrop3.wav";
        EMIT_SOUND_DYN(edict(), kBodyChannel, sample, 1, ATTN_NORM,
                       0, event->event == EVENT_BODYDROP_LOW ? kLowPitch : kNormalPitch);
      }
      break;
    case EVENT_SWISH:
      EMIT_SOUND_DYN(edict(), kBodyChannel, "zombie/claw_miss2.wav", 1, ATTN_NORM, 0, kNormalPitch);
      break;
    default:
      ALERT(at_aiconsole, "Unhandled animation event %d for %s\n", event->event, STRING(pev->classname));
      break;
  }
}

// --- aiming and items -------------------------------------------------------------------

Vector CBaseMonster::GetGunPosition() {
  UTIL_MakeVectors(pev->angles);
  // The offset holds right in x, forward in y and up in z. Facing along +x, an offset of (5,20,50)
  // puts the gun 20 ahead, 5 to the right and 50 up, which is the origin plus (20,-5,50).
  return pev->origin + gpGlobals->forward * m_HackedGunPos.y + gpGlobals->right * m_HackedGunPos.x +
         gpGlobals->up * m_HackedGunPos.z;
}

// A stock monster's script never chooses what it shoots at.
VT_REPLACEABLE bool CBaseMonster::ScriptAimPoint(Vector *) { return false; }

Vector CBaseMonster::ShootAtEnemy(const Vector &shootOrigin) {
  Vector point;
  Vector aim;
  if (ScriptAimPoint(&point)) {
    aim = point - shootOrigin;
  } else {
    CBaseEntity *enemy = m_hEnemy;
    // This is whatever forward was last computed, so the caller must have made its vectors before.
    if (!enemy) return gpGlobals->forward;
    // The body point is taken relative to the enemy's origin and moved to its last known position.
    // If the enemy is now at x 300 but was last known at x 100, the shot goes toward 100, at the
    // same height on the body.
    aim = enemy->BodyTarget(shootOrigin) - enemy->pev->origin + m_vecEnemyLKP - shootOrigin;
  }
  if (aim == Vector(0, 0, 0)) return Vector(0, 0, 1);
  return aim.Normalize();
}

CBaseEntity *CBaseMonster::DropItem(const char *className, const Vector &position, const Vector &angles) {
  if (!className) {
    ALERT(at_console, "DropItem() - No item name!\n");
    return nullptr;
  }
  CBaseEntity *item = CBaseEntity::Create(className, position, angles, edict());
  if (!item) {
    ALERT(at_console, "DropItem() - Didn't create!\n");
    return nullptr;
  }
  // The item keeps the monster's motion and gets a random spin about the vertical axis. The flag
  // keeps it from coming back after pickup as a map-placed item would.
  item->pev->velocity = pev->velocity;
  item->pev->avelocity = Vector(0, RANDOM_FLOAT(0, 100), 0);
  item->pev->spawnflags |= SF_NORESPAWN;
  return item;
}
