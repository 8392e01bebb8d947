// How monsters feel about each other, how they choose, remember and check
// their enemies and attacks, their states, and the hooks that hand a monster
// to a script, a barnacle or the ground as a corpse.
#include <cmath>

#include "basemonster.h"
#include "monsters.h"
#include "squadmonster.h"
#include "scripted.h"
#include "soundent.h"
#include "util.h"

namespace {

// Turns what a monster sees into an enemy, attack conditions and a wanted state. Classifications
// give a relationship, BestVisibleEnemy ranks the sighted entities by it, and GetEnemy moves the
// winner into m_hEnemy and its position into m_vecEnemyLKP. CheckEnemy then refreshes that
// position and the condition bits, and calls CheckAttacks for the attack bits. GetIdealState reads
// conditions to choose the next state, while the script, barnacle and corpse hooks set states and
// physics fields directly. The condition bits, m_hEnemy and m_vecEnemyLKP are the shared state, so
// the order in which they are written matters.
constexpr int kClassesInTable = 14;

// Row: the monster's own classification; column: the other's.
constexpr int kRelationships[kClassesInTable][kClassesInTable] = {
    /* NONE */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* MACHINE */ {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1},
    /* PLAYER */ {0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1},
    /* HUMAN_PASSIVE */ {0, 0, -2, -2, 2, -1, 0, 2, 1, -1, 0, -2, 0, 0},
    /* HUMAN_MILITARY */ {0, 0, 2, 1, 0, 2, 1, 1, 1, 1, 0, 2, 0, 0},
    /* ALIEN_MILITARY */ {0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0},
    /* ALIEN_PASSIVE */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* ALIEN_MONSTER */ {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0},
    /* ALIEN_PREY */ {0, 0, 1, 1, 1, 0, 0, 0, 0, -1, 0, 1, 0, 0},
    /* ALIEN_PREDATOR */ {0, 0, 1, 1, 1, 0, 0, 0, 2, 1, 0, 1, 0, 0},
    /* INSECT */ {-1, -1, -1, -1, -1, 0, -1, -1, -1, -1, 0, -1, 0, 0},
    /* PLAYER_ALLY */ {0, 1, -2, -2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    /* PLAYER_BIOWEAPON */ {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1},
    /* ALIEN_BIOWEAPON */ {0, 0, 1, 1, 1, -2, 0, 1, 1, 0, 0, 1, 1, 0},
};

// The classes a line adds past the table (kRelationshipClasses): allies
// among their own, indifferent to none and insects, disliking every other
// class; insects fear them.
constexpr int kFirstAddedClass = kClassesInTable;
// ClassRelationship indexes the table with any class below kFirstAddedClass that passes InTable,
// so the accepted range must cover all 14 rows. At exactly 14 there are no added classes and their
// branches are never taken.
static_assert(kRelationshipClasses >= kClassesInTable);

bool InTable(int classification) { return classification >= 0 && classification < kRelationshipClasses; }

constexpr float kNoEnemyDistance = 8192;
constexpr float kCloseEnoughToSense = 256;  // an unseen, unoccluded enemy this near is still known
constexpr float kRouteDrift = 80;           // a route goal this far off the enemy is rebuilt
constexpr float kMeleeReach = 64;
constexpr float kFlatDropTrace = 100;

// Indexed by the monster state's number, so the order has to follow the MONSTERSTATE values.
const char *const kStateReportNames[] = {"None", "Idle", "Combat", "Alert", "Hunt", "Prone", "Scripted", "Dead"};

}  // namespace

// --- relationships ------------------------------------------------------------------------

// Classifications outside the table (vehicles, plants, anything a map or a
// save sets a class to) have no relationship either way.
VT_REPLACEABLE int TableClass(int classification) { return classification; }

// The two directions are looked up separately and may differ: kRelationships[4][2] is 2, while
// kRelationships[2][4] is 1. Callers must keep the order of the arguments.
int ClassRelationship(int own, int other) {
  own = TableClass(own);
  other = TableClass(other);
  if (!InTable(own) || !InTable(other)) return R_NONE;
  // Both added-class branches must come before the table look-up, since an index of 14 or more
  // would read past its end. With own 14, other 14 gives R_ALLY and other 15 gives R_DISLIKE.
  if (own >= kFirstAddedClass) {
    if (other == own) return R_ALLY;
    return other == CLASS_NONE || other == CLASS_INSECT ? R_NONE : R_DISLIKE;
  }
  if (other >= kFirstAddedClass) {
    if (own == CLASS_NONE) return R_NONE;
    return own == CLASS_INSECT ? R_FEAR : R_DISLIKE;
  }
  return kRelationships[own][other];
}

// The classes alone say how a stock monster treats players.
VT_REPLACEABLE bool CBaseMonster::MapSetsRelationship(int, int *) { return false; }

int CBaseMonster::IRelationship(CBaseEntity *target) {
  // A null target is judged as CLASS_NONE. The map's answer, when there is one, replaces the class
  // table entirely.
  const int other = target ? target->Classify() : CLASS_NONE;
  int relationship = R_NONE;
  if (MapSetsRelationship(other, &relationship)) return relationship;
  return ClassRelationship(Classify(), other);
}

// --- enemies ------------------------------------------------------------------------------

int CBaseMonster::GetEnemy() {
  if (HasConditions(COND_SEE_HATE | COND_SEE_DISLIKE | COND_SEE_NEMESIS)) {
    CBaseEntity *candidate = BestVisibleEnemy();
    if (candidate && candidate != static_cast<CBaseEntity *>(m_hEnemy) && m_pSchedule) {
      // The enemy changes only if the running schedule can be interrupted by a new one; otherwise
      // the current enemy stays, however good the candidate is.
      if (m_pSchedule->iInterruptMask & COND_NEW_ENEMY) {
        // The old enemy must be pushed before the lines below overwrite both the handle and its
        // last known position.
        PushEnemy(m_hEnemy, m_vecEnemyLKP);
        SetConditions(COND_NEW_ENEMY);
        m_hEnemy = candidate;
        m_vecEnemyLKP = candidate->pev->origin;
      }
      // Shooters are remembered behind their projectiles.
      if (!FNullEnt(candidate->pev->owner)) {
        CBaseEntity *owner = Instance(candidate->pev->owner);
        if (owner && owner->MyMonsterPointer() && (owner->pev->flags & FL_MONSTER) &&
            IRelationship(owner) != R_NONE)
          PushEnemy(owner, m_vecEnemyLKP);
      }
    }
  }
  // PopEnemy itself fills in m_hEnemy and m_vecEnemyLKP, so only the condition is left to set
  // here, and only for a schedule that listens for it.
  if (!m_hEnemy && PopEnemy()) {
    if (m_pSchedule && (m_pSchedule->iInterruptMask & COND_NEW_ENEMY)) SetConditions(COND_NEW_ENEMY);
  }
  return m_hEnemy ? 1 : 0;
}

CBaseEntity *CBaseMonster::BestVisibleEnemy() {
  CBaseEntity *best = nullptr;
  int bestRelationship = R_NONE;
  int nearest = static_cast<int>(kNoEnemyDistance);
  for (CBaseEntity *seen = m_pLink; seen; seen = seen->m_pLink) {
    if (!seen->IsAlive()) continue;
    const int relationship = IRelationship(seen);
    const int distance = UTIL_WholeNumber((seen->pev->origin - pev->origin).Length());
    // A stronger relationship wins at any distance: 2 at 900 units replaces 1 at 100, and nearest
    // then becomes 900. Between equals the nearer wins, and at the same whole-number distance the
    // later one in the list.
    if (relationship > bestRelationship || (relationship == bestRelationship && distance <= nearest)) {
      bestRelationship = relationship;
      nearest = distance;
      best = seen;
    }
  }
  return best;
}

// Takes the first free slot. An enemy met before that slot keeps its earlier position, and when
// all the slots are taken the new one is dropped.
void CBaseMonster::PushEnemy(CBaseEntity *enemy, const Vector &position) {
  if (!enemy) return;
  for (int i = 0; i < MAX_OLD_ENEMIES; ++i) {
    if (static_cast<CBaseEntity *>(m_hOldEnemy[i]) == enemy) return;
    if (!m_hOldEnemy[i]) {
      m_hOldEnemy[i] = enemy;
      m_vecOldEnemy[i] = position;
      return;
    }
  }
}

int CBaseMonster::PopEnemy() {
  // Searches from the highest slot down, so later entries are tried first. Dead ones are cleared
  // on the way, while the live one chosen keeps its slot. With slots 0 and 1 alive and 2 dead,
  // slot 2 is emptied and slot 1 becomes the enemy.
  for (int i = MAX_OLD_ENEMIES - 1; i >= 0; --i) {
    CBaseEntity *remembered = m_hOldEnemy[i];
    if (!remembered) continue;
    if (remembered->IsAlive()) {
      m_hEnemy = remembered;
      m_vecEnemyLKP = m_vecOldEnemy[i];
      return 1;
    }
    m_hOldEnemy[i] = nullptr;
  }
  return 0;
}

// Answers 1 when the last known position was refreshed, otherwise 0. The caller passes a valid
// enemy, as it is used without a null check.
int CBaseMonster::CheckEnemy(CBaseEntity *enemy) {
  ClearConditions(COND_ENEMY_FACING_ME);
  if (!FVisible(enemy)) {
    SetConditions(COND_ENEMY_OCCLUDED);
  } else {
    ClearConditions(COND_ENEMY_OCCLUDED);
  }
  // A dead enemy ends the check here, before its position, the distance condition or the attacks
  // are touched.
  if (!enemy->IsAlive()) {
    SetConditions(COND_ENEMY_DEAD);
    ClearConditions(COND_SEE_ENEMY | COND_ENEMY_OCCLUDED);
    return 0;
  }

  // The nearest of the enemy's origin and the points half its height above
  // and below it.
  const Vector enemyOrigin = enemy->pev->origin;
  // Keeps a height difference from making a tall enemy seem far. For one 72 high, 100 units away
  // and 40 above, the origin is about 108 away but the lower point, only 4 above, about 100. If
  // the upper point is nearer than the origin, the lower one cannot be, so it is skipped.
  const Vector halfHeight(0, 0, enemy->pev->size.z * 0.5f);
  float distance = (enemyOrigin - pev->origin).Length();
  const float above = (enemyOrigin + halfHeight - pev->origin).Length();
  if (above < distance) {
    distance = above;
  } else {
    const float below = (enemyOrigin - halfHeight - pev->origin).Length();
    if (below < distance) distance = below;
  }

  int updated = 0;
  if (HasConditions(COND_SEE_ENEMY)) {
    updated = 1;
    m_vecEnemyLKP = enemyOrigin;
    if (CBaseMonster *enemyMonster = enemy->MyMonsterPointer()) {
      if (enemyMonster->FInViewCone(this)) {
        SetConditions(COND_ENEMY_FACING_ME);
      } else {
        ClearConditions(COND_ENEMY_FACING_ME);
      }
    }
    // Subtracting a factor between -0.05 and 0 moves the position ahead of the enemy: at 200 units
    // a second, by up to 10 units along its path.
    if (enemy->pev->velocity != Vector(0, 0, 0))
      m_vecEnemyLKP = m_vecEnemyLKP - enemy->pev->velocity * RANDOM_FLOAT(-0.05f, 0);
  } else if (!HasConditions(COND_ENEMY_OCCLUDED | COND_SEE_ENEMY) && distance <= kCloseEnoughToSense) {
    updated = 1;
    m_vecEnemyLKP = enemyOrigin;
  }

  // Must be settled before FCanCheckAttacks, which refuses while COND_ENEMY_TOO_FAR is set.
  if (distance >= m_flDistTooFar) {
    SetConditions(COND_ENEMY_TOO_FAR);
  } else {
    ClearConditions(COND_ENEMY_TOO_FAR);
  }

  if (FCanCheckAttacks()) CheckAttacks(enemy, distance);

  // Runs after m_vecEnemyLKP is updated, so the rest of the route is compared with the newest
  // position. A goal 80 units off is kept, one 81 off is rebuilt. The type must equal both flags
  // exactly, so intermediate waypoints do not count.
  if (m_movementGoal == GOAL_ENEMY) {
    for (int i = m_iRouteIndex; i >= 0 && i < ROUTE_SIZE; ++i) {
      if (m_Route[i].iType == (WAYPOINT_TO_ENEMY | WAYPOINT_GOAL) &&
          (m_Route[i].vecLocation - m_vecEnemyLKP).Length() > kRouteDrift) {
        FRefreshRoute();
        break;
      }
    }
  }
  return updated;
}

// --- attacks ------------------------------------------------------------------------------

int CBaseMonster::FCanCheckAttacks() { return HasConditions(COND_SEE_ENEMY) && !HasConditions(COND_ENEMY_TOO_FAR); }

void CBaseMonster::CheckAttacks(CBaseEntity *target, float distance) {
  // Writes the monster's forward vector to gpGlobals, where the dot product below reads it.
  UTIL_MakeVectors(pev->angles);
  // Only x and y enter the direction, so the target's height does not affect the dot product.
  float dx = target->pev->origin.x - pev->origin.x;
  float dy = target->pev->origin.y - pev->origin.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length > 0) {
    dx /= length;
    dy /= length;
  } else {
    // The dot product becomes 0, which fails the 0.5 and 0.7 limits of the four checks below.
    dx = dy = 0;  // straight above or below: no direction
  }
  const float dot = dx * gpGlobals->forward.x + dy * gpGlobals->forward.y;

  // Old attack bits go first, so that a check which now fails, or is skipped for lack of the
  // capability, leaves none behind.
  ClearConditions(COND_CAN_ATTACK);
  struct AttackCheck {
    int capability;
    int (CBaseMonster::*check)(float, float);
    int condition;
  };
  static const AttackCheck kChecks[] = {
      {CAP_RANGE_ATTACK1, &CBaseMonster::CheckRangeAttack1, COND_CAN_RANGE_ATTACK1},
      {CAP_RANGE_ATTACK2, &CBaseMonster::CheckRangeAttack2, COND_CAN_RANGE_ATTACK2},
      {CAP_MELEE_ATTACK1, &CBaseMonster::CheckMeleeAttack1, COND_CAN_MELEE_ATTACK1},
      {CAP_MELEE_ATTACK2, &CBaseMonster::CheckMeleeAttack2, COND_CAN_MELEE_ATTACK2},
  };
  for (const AttackCheck &attack : kChecks)
    if ((m_afCapability & attack.capability) && (this->*attack.check)(dot, distance)) SetConditions(attack.condition);
}

// A dot of 0.5 is 60 degrees to either side. At exactly 64 units the melee checks apply instead of
// this one.
int CBaseMonster::CheckRangeAttack1(float dot, float distance) {
  return dot >= 0.5f && distance > kMeleeReach && distance <= 784;
}

int CBaseMonster::CheckRangeAttack2(float dot, float distance) {
  return dot >= 0.5f && distance > kMeleeReach && distance <= 512;
}

// 0.7 is about 45 degrees to either side. The ground test reads m_hEnemy rather than the target
// CheckAttacks was given, so it fails without an enemy. CheckMeleeAttack2 has no such test and
// also reaches enemies in the air.
int CBaseMonster::CheckMeleeAttack1(float dot, float distance) {
  return distance <= kMeleeReach && dot >= 0.7f && m_hEnemy && (m_hEnemy->pev->flags & FL_ONGROUND);
}

int CBaseMonster::CheckMeleeAttack2(float dot, float distance) { return distance <= kMeleeReach && dot >= 0.7f; }

// --- states -------------------------------------------------------------------------------

void CBaseMonster::SetState(MONSTERSTATE state) {
  // An idle monster holds no enemy, so entering the state drops the current one.
  if (state == MS_IDLE && m_hEnemy) {
    m_hEnemy = nullptr;
    ALERT(at_aiconsole, "Stripped\n");
  }
  m_MonsterState = state;
  // Set together with the state, so that no earlier wish for a change is left pending.
  m_IdealMonsterState = state;
}

// Where no case below assigns a state, m_IdealMonsterState keeps its earlier value. That is how a
// request made elsewhere, such as MS_PRONE from FBecomeProne, gets through.
MONSTERSTATE CBaseMonster::GetIdealState() {
  const int conditions = IScheduleFlags();
  switch (m_MonsterState) {
    case MS_IDLE:
      // The first match wins, so a new enemy outranks damage, damage outranks sound and sound
      // outranks smell.
      if (conditions & COND_NEW_ENEMY) {
        m_IdealMonsterState = MS_COMBAT;
      } else if (conditions & (COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE)) {
        MakeIdealYaw(m_vecEnemyLKP);
        m_IdealMonsterState = MS_ALERT;
      } else if (conditions & COND_HEAR_SOUND) {
        // Any sound turns the monster, but only a combat or danger sound makes it alert.
        // PBestSound may find none even with the condition set.
        if (CSound *sound = PBestSound()) {
          MakeIdealYaw(sound->m_vecPosition);
          if (sound->m_iTypeBits & (AISOUND_COMBAT | AISOUND_DANGER)) m_IdealMonsterState = MS_ALERT;
        }
      } else if (conditions & (COND_SMELL | COND_SMELL_FOOD)) {
        m_IdealMonsterState = MS_ALERT;
      }
      break;
    case MS_COMBAT:
      if (!m_hEnemy) {
        m_IdealMonsterState = MS_ALERT;
        ALERT(at_aiconsole, "***Combat state with no enemy!\n");
      }
      break;
    case MS_ALERT:
      if (conditions & (COND_NEW_ENEMY | COND_SEE_ENEMY)) {
        m_IdealMonsterState = MS_COMBAT;
      } else if (conditions & COND_HEAR_SOUND) {
        m_IdealMonsterState = MS_ALERT;
        if (CSound *sound = PBestSound()) MakeIdealYaw(sound->m_vecPosition);
      }
      break;
    case MS_SCRIPT:
      if (conditions & (COND_TASK_FAILED | COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE)) ExitScriptedSequence();
      break;
    case MS_DEAD:
      // Overwrites any other wish, so a dead monster cannot be asked into another state.
      m_IdealMonsterState = MS_DEAD;
      break;
    default:
      break;
  }
  return m_IdealMonsterState;
}

void CBaseMonster::ReportAIState() {
  const ALERT_TYPE level = at_console;
  ALERT(level, "%s: ", STRING(pev->classname));
  // Keeps the index inside kStateReportNames; a state outside the range is left out of the report.
  if (m_MonsterState >= MS_NONE && m_MonsterState <= MS_PLAYDEAD)
    ALERT(level, "State: %s, ", kStateReportNames[m_MonsterState]);
  // The map ends at an entry of type 0. An activity not listed prints nothing.
  for (int i = 0; activity_map[i].type != 0; ++i) {
    if (activity_map[i].type == m_Activity) {
      ALERT(level, "Activity %s, ", activity_map[i].name);
      break;
    }
  }
  if (m_pSchedule) {
    ALERT(level, "Schedule %s, ", m_pSchedule->pName ? m_pSchedule->pName : "Unknown");
    if (const Task_t *task = GetTask()) ALERT(level, "Task %d (#%d), ", task->iTask, m_iScheduleIndex);
  } else {
    ALERT(level, "No Schedule, ");
  }
  if (m_hEnemy) {
    ALERT(level, "\nEnemy is %s", STRING(m_hEnemy->pev->classname));
  } else {
    ALERT(level, "No enemy");
  }
  if (IsMoving()) {
    ALERT(level, " Moving ");
    if (m_flMoveWaitFinished > gpGlobals->time) {
      ALERT(level, ": Stopped for %.2f. ", m_flMoveWaitFinished - gpGlobals->time);
    } else if (m_IdealActivity == GetStoppedActivity()) {
      ALERT(level, ": In stopped anim. ");
    }
  }
  if (CSquadMonster *squad = MySquadMonsterPointer()) {
    if (!squad->InSquad()) ALERT(level, "not ");
    ALERT(level, "In Squad, ");
    if (!squad->IsLeader()) ALERT(level, "not ");
    ALERT(level, "Leader.");
  }
  ALERT(level, "\n");
  ALERT(level, "Yaw speed:%3.1f,Health: %3.1f\n", pev->yaw_speed, pev->health);
  if (pev->spawnflags & MONSTER_SF_PRISONER) ALERT(level, " PRISONER! ");
  if (pev->spawnflags & MONSTER_SF_PRE_DISASTER) ALERT(level, " Pre-Disaster! ");
  ALERT(level, "\n");
}

// The stock line asks whether a state may be overridden and how hard the
// script pulls; the framework reads one flag word (dlls/framework/scripts.cpp).
#ifndef VT_FRAMEWORK
int CBaseMonster::CanPlaySequence(int disregardState, int interruptLevel) {
  // These refusals come first, so not even disregardState overrides an existing script, death or a
  // barnacle's hold.
  if (m_pCine || !IsAlive() || m_MonsterState == MS_PRONE) return 0;
  if (disregardState || m_MonsterState == MS_NONE || m_MonsterState == MS_IDLE) return 1;
  // A monster about to become idle counts as idle already. Past this line only an alert one
  // accepts, and only for an interruptLevel above 0; one in combat refuses.
  if (m_IdealMonsterState == MS_IDLE) return 1;
  return m_MonsterState == MS_ALERT && interruptLevel > 0;
}
#endif

// --- barnacles and the prone state --------------------------------------------------------

int CBaseMonster::FBecomeProne() {
  if (pev->flags & FL_ONGROUND) pev->flags &= ~FL_ONGROUND;
  // Only the wish is set; m_MonsterState itself is left as it is.
  m_IdealMonsterState = MS_PRONE;
  return 1;
}

void CBaseMonster::BarnacleVictimBitten(entvars_t *) {
  // Without such a schedule the monster carries on with its current one.
  const Schedule_t *schedule = GetScheduleOfType(SCHEDULE_BARNACLE_VICTIM_CHOMP);
  if (schedule) ChangeSchedule(schedule);
}

void CBaseMonster::BarnacleVictimReleased() {
  // Replaces the MS_PRONE wish, then stops the motion and restores stepping movement, so the
  // victim does not keep the speed it was pulled with.
  m_IdealMonsterState = MS_IDLE;
  pev->velocity = Vector(0, 0, 0);
  pev->movetype = MOVETYPE_STEP;
}

// --- corpses ------------------------------------------------------------------------------

// Monsters a maker built fade away, as do those the map asks to.
int CBaseMonster::ShouldFadeOnDeath() {
  return (pev->spawnflags & MONSTER_SF_FADE_CORPSE) || !FNullEnt(pev->owner);
}

void CBaseMonster::MonsterInitDead() {
  InitBoneControllers();
  pev->movetype = MOVETYPE_TOSS;
  pev->solid = SOLID_BBOX;
  pev->frame = 0;
  ResetSequenceInfo();
  // Comes after ResetSequenceInfo, so the pose stays frozen whatever rate the reset leaves.
  pev->framerate = 0;
  pev->max_health = pev->health;
  pev->deadflag = DEAD_DEAD;
  // The corpse falls as a point; CorpseFallThink gives it the box of its sequence once it has
  // landed.
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  UTIL_SetOrigin(pev, pev->origin);
  BecomeDead();
  SetThink(&CBaseMonster::CorpseFallThink);
  SetNextThink(0.5f);
}

void CBaseMonster::CorpseFallThink() {
  // Polled every 0.1 seconds until the corpse lands, then the think is cleared. The origin is set
  // again after the box changes so that the engine links the entity with its new size.
  if (pev->flags & FL_ONGROUND) {
    SetThink(nullptr);
    SetSequenceBox();
    UTIL_SetOrigin(pev, pev->origin);
  } else {
    SetNextThink(0.1f);
  }
}

// The ground under the corners, in a fixed order, must not fall away from
// one corner to the next.
int CBaseMonster::BBoxFlat() {
  const float hx = pev->size.x * 0.5f;
  const float hy = pev->size.y * 0.5f;
  // The order matters, since each drop is compared only with the one before. Drops of 10, 8, 8 and
  // 5 pass, while 10 followed by 12 fails at the second corner.
  const Vector corners[] = {Vector(hx, hy, 0), Vector(-hx, -hy, 0), Vector(-hx, hy, 0), Vector(hx, -hy, 0)};
  float previous = 0;
  for (int i = 0; i < 4; ++i) {
    const Vector start = pev->origin + corners[i];
    TraceResult tr;
    // The trace ignores monsters and the body itself. One that meets nothing ends 100 units down
    // and counts as a drop of 100.
    UTIL_TraceLine(start, start - Vector(0, 0, kFlatDropTrace), ignore_monsters, edict(), &tr);
    const float drop = (start - tr.end_position).Length();
    if (i > 0 && drop > previous) return 0;
    previous = drop;
  }
  return 1;
}
