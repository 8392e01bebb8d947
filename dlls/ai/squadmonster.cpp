// Squads: recruiting when the monsters start, slots, shared enemies, the
// line of fire and cover near squad mates.
#include "squadmonster.h"

#include "soundent.h"
#include "util.h"

namespace {

// Forms squads and lets their monsters act together. StartMonster makes a monster gather others
// through SquadRecruit, which fills the handles kept on the leader; from then on members reach
// each other through MySquadLeader and SquadMates. The slot mask m_afSquadSlots is kept on the
// leader, while each monster remembers its own claim in m_iMySlot. GetIdealState spreads a new
// enemy to the squad, and CheckEnemy keeps the last known enemy position in step with the
// leader's. A claim must be given back while the monster is still in the squad, because VacateSlot
// finds the mask through the leader.
constexpr int kRecruitRadius = 1024;
constexpr int kRecruitMembers = 4;
constexpr float kCoverFromMates = 128;
constexpr float kFireLaneWidths = 1.5f;

const Task_t tlChaseEnemyFailed[] = {
    {TASK_STOP_MOVING, 0},        {TASK_WAIT_SECONDS, 0.2f},
    {TASK_FIND_LATERAL_COVER_FROM_ENEMY, 0}, {TASK_RUN_PATH, 0},
    {TASK_WAIT_FOR_MOVEMENT, 0},  {TASK_REMEMBER, MEM_IN_COVER},
    {TASK_FACE_ENEMY, 0},         {TASK_WAIT_SECONDS, 1},
};
const Schedule_t slChaseEnemyFailed = {
    tlChaseEnemyFailed, static_cast<int32_t>(ARRAYSIZE(tlChaseEnemyFailed)),
    COND_NEW_ENEMY | COND_CAN_RANGE_ATTACK1 | COND_CAN_MELEE_ATTACK1 | COND_CAN_RANGE_ATTACK2 |
        COND_CAN_MELEE_ATTACK2 | COND_HEAR_SOUND,
    AISOUND_DANGER, "tlChaseEnemyFailed"};

CSquadMonster *SquadMonsterOf(CBaseEntity *entity) { return entity ? entity->MySquadMonsterPointer() : nullptr; }

}  // namespace

// The header fixes this table at five entries; a field added here needs that size raised as well.
TYPEDESCRIPTION CSquadMonster::m_SaveData[] = {
    DEFINE_FIELD(CSquadMonster, m_hSquadLeader, ftHandle),
    DEFINE_ARRAY(CSquadMonster, m_hSquadMember, ftHandle, MAX_SQUAD_MEMBERS - 1),
    DEFINE_FIELD(CSquadMonster, m_fEnemyEluded, ftBoolean),
    DEFINE_FIELD(CSquadMonster, m_flLastEnemySightTime, ftTime),
    DEFINE_FIELD(CSquadMonster, m_iMySlot, ftInteger),
};

IMPLEMENT_SAVERESTORE(CSquadMonster, CBaseMonster)

CSquadMonster *CSquadMonster::MySquadLeader() {
  // A leader handle that reads as empty yields the monster itself, so callers get a usable pointer
  // without a check. Use InSquad to tell the two cases apart.
  CSquadMonster *leader = SquadMonsterOf(m_hSquadLeader);
  return leader ? leader : this;
}

// Members are handles: one that is gone reads as a free place.
void CSquadMonster::SquadMates(CSquadMonster *(&mates)[MAX_SQUAD_MEMBERS]) {
  CSquadMonster *leader = MySquadLeader();
  for (int i = 0; i < MAX_SQUAD_MEMBERS - 1; ++i) mates[i] = SquadMonsterOf(leader->m_hSquadMember[i]);
  mates[MAX_SQUAD_MEMBERS - 1] = leader;
}

int CSquadMonster::SquadCount() {
  if (!InSquad()) return 0;
  CSquadMonster *mates[MAX_SQUAD_MEMBERS];
  SquadMates(mates);
  int count = 0;
  for (CSquadMonster *mate : mates) count += mate != nullptr;
  return count;
}

// Takes the first free place and links both ways. Returns 0 with all four places held, which ends
// the recruiting loops. It does not look for a monster already in the list, so the callers test
// InSquad first.
int CSquadMonster::SquadAdd(CSquadMonster *monster) {
  for (EHANDLE &member : m_hSquadMember) {
    if (member.Get()) continue;
    member = monster;
    monster->m_hSquadLeader = this;
    return 1;
  }
  return 0;
}

// Called on the leader: removing the leader dissolves the squad.
void CSquadMonster::SquadRemove(CSquadMonster *monster) {
  if (!monster) return;
  for (EHANDLE &member : m_hSquadMember) {
    CSquadMonster *mate = SquadMonsterOf(member);
    // On dissolving, the mate's link to the leader is cut as well as its place, so no member keeps
    // pointing at a leader that has left.
    if (monster == this) {
      if (mate) mate->m_hSquadLeader = nullptr;
      member = nullptr;
    } else if (mate == monster) {
      member = nullptr;
    }
  }
  monster->m_hSquadLeader = nullptr;
}

void CSquadMonster::Killed(entvars_t *attacker, int gib) {
  // The slot goes first: once SquadRemove has cleared the leader handle, VacateSlot would return
  // early and the bit would stay taken for the rest of the squad.
  VacateSlot();
  if (InSquad()) MySquadLeader()->SquadRemove(this);
  CBaseMonster::Killed(attacker, gib);
}

bool CSquadMonster::Recruitable(CSquadMonster *candidate) {
  if (!candidate || candidate == this || !candidate->IsAlive() || candidate->m_pCine) return false;
  if (candidate->InSquad() || candidate->Classify() != Classify() || !FStringNull(candidate->pev->netname))
    return false;
  // Alien monsters band only with their own kind.
  if (Classify() == CLASS_ALIEN_MONSTER && !FClassnameIs(candidate->pev, STRING(pev->classname))) return false;
  TraceResult tr;
  UTIL_TraceLine(pev->origin + pev->view_ofs, candidate->pev->origin + pev->view_ofs, ignore_monsters,
                 candidate->edict(), &tr);
  return tr.fraction == 1.0f;
}

// A named group gathers wherever its members stand.
int CSquadMonster::RecruitByName() {
  // Starts at 1 for the leader, so with four recruits the result is 5.
  int size = 1;
  const char *name = STRING(pev->netname);
  for (CBaseEntity *e = UTIL_FindEntityByString(nullptr, "netname", name); e;
       e = UTIL_FindEntityByString(e, "netname", name)) {
    CSquadMonster *candidate = e->MySquadMonsterPointer();
    if (!candidate || candidate == this || candidate->InSquad() || candidate->Classify() != Classify()) continue;
    if (!SquadAdd(candidate)) break;
    ++size;
  }
  return size;
}

int CSquadMonster::RecruitInSight(int searchRadius) {
  int size = 1;
  for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, pev->origin, searchRadius); e;
       e = UTIL_FindEntityInSphere(e, pev->origin, searchRadius)) {
    CSquadMonster *candidate = e->MySquadMonsterPointer();
    if (!Recruitable(candidate)) continue;
    if (!SquadAdd(candidate)) break;
    ++size;
  }
  return size;
}

int CSquadMonster::SquadRecruit(int searchRadius, int maxMembers) {
  if (InSquad() || maxMembers < 2) return 0;
  m_hSquadLeader = this;
  const int size = FStringNull(pev->netname) ? RecruitInSight(searchRadius) : RecruitByName();
  // A size of 1 means nobody joined. The handle is cleared so that InSquad is false and another
  // monster can still recruit this one.
  if (size == 1) m_hSquadLeader = nullptr;
  return size;
}

void CSquadMonster::StartMonster() {
  CBaseMonster::StartMonster();
  // A monster recruited by one that started earlier is already in a squad and must not gather its
  // own.
  if (!(m_afCapability & CAP_SQUAD) || InSquad()) return;
  // Of a named group only the flagged leader gathers the others.
  if (!FStringNull(pev->netname) && !(pev->spawnflags & SF_SQUADMONSTER_LEADER)) return;
  const int size = SquadRecruit(kRecruitRadius, kRecruitMembers);
  if (size) ALERT(at_aiconsole, "Squad of %d %s formed\n", size, STRING(pev->classname));
  if (IsLeader() && FClassnameIs(pev, "monster_human_grunt") && kSoldierLeadersStandOut) {
    SetBodygroup(1, 1);
    pev->skin = 0;
  }
}

// Claims the lowest wanted slot that is free in the leader's mask. With 0x3 wanted and 0x1 taken,
// 0x1 is passed over, 0x2 is marked and remembered, and 1 is returned. Outside a squad there is
// nobody to share with, so the answer is 1 with no slot. m_iMySlot holds a single claim, so a
// second one without VacateSlot in between would leave the first marked.
int CSquadMonster::OccupySlot(int desiredSlots) {
  if (!InSquad()) return 1;
  if (SquadEnemySplit()) {
    m_iMySlot = SQUAD_SLOT_SPLIT_ENEMY;  // not marked: every member may take it
    return 1;
  }
  CSquadMonster *leader = MySquadLeader();
  if (desiredSlots == leader->m_afSquadSlots) return 0;
  for (int slot = SQUAD_SLOT_FIRST; slot <= SQUAD_SLOT_LAST; slot <<= 1) {
    if (!(desiredSlots & slot) || (leader->m_afSquadSlots & slot)) continue;
    leader->m_afSquadSlots |= slot;
    m_iMySlot = slot;
    return 1;
  }
  return 0;
}

void CSquadMonster::VacateSlot() {
  if (!m_iMySlot || !InSquad()) return;
  MySquadLeader()->m_afSquadSlots &= ~m_iMySlot;
  m_iMySlot = 0;
}

int CSquadMonster::SquadEnemySplit() {
  if (!InSquad()) return 0;
  CSquadMonster *leader = MySquadLeader();
  CBaseEntity *enemy = leader->m_hEnemy;
  for (const EHANDLE &member : leader->m_hSquadMember) {
    CSquadMonster *mate = SquadMonsterOf(member);
    if (!mate) continue;
    CBaseEntity *mateEnemy = mate->m_hEnemy;
    // A member without an enemy does not split the squad, but one with an enemy does when the
    // leader has none.
    if (mateEnemy && mateEnemy != enemy) return 1;
  }
  return 0;
}

void CSquadMonster::SquadMakeEnemy(CBaseEntity *enemy) {
  if (!InSquad()) return;
  if (!enemy) {
    ALERT(at_console, "ERROR: SquadMakeEnemy() - pEnemy is NULL!\n");
    return;
  }
  CSquadMonster *mates[MAX_SQUAD_MEMBERS];
  SquadMates(mates);
  for (CSquadMonster *mate : mates) {
    if (!mate || static_cast<CBaseEntity *>(mate->m_hEnemy) == enemy || mate->HasConditions(COND_SEE_ENEMY)) continue;
    if (!mate->m_pSchedule || !(mate->m_pSchedule->iInterruptMask & COND_NEW_ENEMY)) continue;
    if (mate->IRelationship(enemy) <= R_NONE) continue;
    // The old enemy is stored with its last known position before both are overwritten.
    if (CBaseEntity *old = mate->m_hEnemy) mate->PushEnemy(old, mate->m_vecEnemyLKP);
    mate->m_hEnemy = enemy;
    mate->m_vecEnemyLKP = enemy->pev->origin;
    mate->SetConditions(COND_NEW_ENEMY);
  }
}

void CSquadMonster::SquadPasteEnemyInfo() { MySquadLeader()->m_vecEnemyLKP = m_vecEnemyLKP; }

void CSquadMonster::SquadCopyEnemyInfo() { m_vecEnemyLKP = MySquadLeader()->m_vecEnemyLKP; }

MONSTERSTATE CSquadMonster::GetIdealState() {
  const int conditions = IScheduleFlags();
  if ((m_MonsterState == MS_IDLE || m_MonsterState == MS_ALERT) && (conditions & COND_NEW_ENEMY) && InSquad())
    SquadMakeEnemy(m_hEnemy);
  return CBaseMonster::GetIdealState();
}

int CSquadMonster::CheckEnemy(CBaseEntity *) {
  // The argument is ignored in favour of m_hEnemy. When the check updated the position, it is
  // pasted to the leader; otherwise the leader's is copied, so one member that sees the enemy
  // keeps the others current.
  const int updated = CBaseMonster::CheckEnemy(m_hEnemy);
  if (InSquad() && static_cast<CBaseEntity *>(m_hEnemy) == static_cast<CBaseEntity *>(MySquadLeader()->m_hEnemy)) {
    if (updated) {
      SquadPasteEnemyInfo();
    } else {
      SquadCopyEnemyInfo();
    }
  }
  return updated;
}

// No squad mate may stand ahead of the monster within a lane of one and a
// half widths on each side of its aim at the enemy.
int CSquadMonster::NoFriendlyFire(int protectPlayer) {
  if (!protectPlayer && !InSquad()) return 1;
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return 0;
  UTIL_MakeVectors(UTIL_VecToAngles(enemy->Center() - pev->origin));
  // Copied at once, because the next UTIL_MakeVectors call overwrites the globals.
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  // For a monster 32 units wide the lane reaches 48 units to each side: a mate ahead and 40 units
  // off the aim blocks the shot, one 60 units off does not.
  const float width = kFireLaneWidths * pev->size.x;
  CPlane back, left, rightSide;
  back.InitializePlane(forward, pev->origin);
  left.InitializePlane(right, pev->origin - right * width);
  rightSide.InitializePlane(right * -1, pev->origin + right * width);
  auto inLine = [&](const Vector &at) {
    return back.PointInFront(at) && left.PointInFront(at) && rightSide.PointInFront(at);
  };
  CSquadMonster *mates[MAX_SQUAD_MEMBERS];
  SquadMates(mates);
  for (CSquadMonster *mate : mates) {
    if (mate && mate != this && inLine(mate->pev->origin)) return 0;
  }
  if (protectPlayer) {
    const edict_t *client = g_engfuncs.find_client_in_pvs(edict());
    if (!FNullEnt(client) && inLine(client->v.origin)) return 0;
  }
  return 1;
}

// Height is ignored, and the asking monster is among the mates, so its own place counts too.
int CSquadMonster::SquadMemberInRange(const Vector &point, float distance) {
  if (!InSquad()) return 0;
  CSquadMonster *mates[MAX_SQUAD_MEMBERS];
  SquadMates(mates);
  for (CSquadMonster *mate : mates) {
    if (mate && (point - mate->pev->origin).Length2D() <= distance) return 1;
  }
  return 0;
}

int CSquadMonster::FValidateCover(const Vector &coverLocation) {
  if (!InSquad()) return 1;
  return !SquadMemberInRange(coverLocation, kCoverFromMates);
}

const Schedule_t *CSquadMonster::GetScheduleOfType(int type) {
  if (type == SCHEDULE_CHASE_ENEMY_FAILED) return &slChaseEnemyFailed;
  return CBaseMonster::GetScheduleOfType(type);
}
