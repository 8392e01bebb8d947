// The framework's monster makers: a spawn delay, the class, reaction and
// flag handed on to the child, and (where the library asks for it) children
// placed by locus.
#include "framework_calls.h"
#include "library_data.h"
#include "monstermaker.h"
#include "profile_hooks.h"
#include "util.h"

bool MakersPlaceByLocus() { return g_LibraryData.makers_place_by_locus; }

// A name that finds nothing leaves what the last use or search gave.
void CMonsterMaker::FindChildPlace() {
  if (!MakersPlaceByLocus()) return;
  if (FStringNull(pev->noise)) {
    m_vecChildOrigin = pev->origin;
  } else if (CBaseEntity *spot = UTIL_FindEntityByTargetname(nullptr, STRING(pev->noise), this)) {
    m_vecChildOrigin = spot->pev->origin;
  }
  if (!FStringNull(pev->noise1))
    m_vecChildOrigin = m_vecChildOrigin + CalcLocus_Position(this, nullptr, STRING(pev->noise1));
  if (FStringNull(pev->noise2)) {
    m_vecChildAngles = pev->angles;
  } else if (CBaseEntity *facing = UTIL_FindEntityByTargetname(nullptr, STRING(pev->noise2), this)) {
    m_vecChildAngles = facing->pev->angles;
  }
  if (!FStringNull(pev->noise3)) {
    if (CBaseEntity *mover = UTIL_FindEntityByTargetname(nullptr, STRING(pev->noise3), this))
      m_vecChildVelocity = mover->pev->velocity;
  }
}

bool CMonsterMaker::MapKeepsChildren() const {
  return m_cNumMonsters != -1 && (pev->spawnflags & SF_MONSTERMAKER_NO_FADE);
}

void CMonsterMaker::MakeMonsterThink() { MakeMonster(); }

// The target hears of the child as it is decided or made (TryMakeMonster).
void CMonsterMaker::TellTargetFirst() {}

void CMonsterMaker::HandOnFlags(entvars_t *child) {
  if (pev->spawnflags & SF_MONSTERMAKER_PASSED_ON) child->spawnflags |= SF_MONSTERMAKER_PASSED_ON;
}

// The child takes the maker's class and reaction to players, and from a
// locus maker its trigger condition and target.
void CMonsterMaker::HandOnToMonster(CBaseEntity *made) {
  CBaseMonster *monster = made ? made->MyMonsterPointer() : nullptr;
  if (!monster) return;
  monster->m_iClass = m_iClass;
  monster->m_iPlayerReact = m_iPlayerReact;
  if (MakersPlaceByLocus()) {
    monster->m_iTriggerCondition = m_iTriggerCondition;
    monster->m_iszTriggerTarget = m_iszTriggerTarget;
  }
}

// After a spawn delay the maker's interval starts again.
void CMonsterMaker::RestartInterval() {
  if (m_cNumMonsters == 0 || !m_fActive) return;
  SetThink(&CMonsterMaker::MakerThink);
  SetNextThink(m_flDelay);
}

// The target hears of the monster as it is decided, or meets it made.
bool CMonsterMaker::DelaysChild() {
  if (m_fSpawnDelay == 0) return false;
  if (!FStringNull(pev->target)) {
    if (MakersPlaceByLocus()) ALERT(at_console, "DEBUG: Monstermaker fires target %s locus is child\n", STRING(pev->target));
    FireTargets(STRING(pev->target), this, this, USE_TOGGLE, 0);
  }
  SetThink(&CMonsterMaker::MakeMonsterThink);
  SetNextThink(m_fSpawnDelay);
  return true;
}

void CMonsterMaker::TellTargetMade(CBaseEntity *made) {
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), made, this, USE_TOGGLE, 0);
}
