// The framework's own steps of the stock creatures, where their shared code
// asks its line.
#include <algorithm>

#include "islave.h"
#include "osprey.h"
#include "scripted.h"
#include "profile_hooks.h"

// The framework's gag holds a monster's script sounds while it is idle.
bool ScriptSoundsGagged(const CBaseMonster &monster) {
  return (monster.pev->spawnflags & MONSTER_SF_GAG) && monster.m_MonsterState == MS_IDLE;
}

// A map may give a creature its class, model and health.
int CBaseMonster::CreatureClass(int own) const { return m_iClass != 0 ? m_iClass : own; }
const char *CBaseMonster::CreatureModel(const char *own) const {
  return FStringNull(pev->model) ? own : STRING(pev->model);
}
float CBaseMonster::CreatureHealth(float own) const { return pev->health != 0 ? pev->health : own; }

// A script may have its monster aim at its turn target while it plays.
int CBaseMonster::ScriptedAimHolds() {
  CCineMonster *script = m_pCine;
  if (!script || !m_hTargetEnt) return 0;
  if (script->m_fTurnType != 1 || script->m_fMoveTo == SCRIPT_MOVE_NO) return 0;
  return script->m_fMoveTo == SCRIPT_MOVE_FACE || !FStrEq(STRING(script->m_iszAttack), STRING(script->m_iszMoveTarget));
}

// A script facing its monster toward a target has it shoot at the target's
// middle.
bool CBaseMonster::ScriptAimPoint(Vector *point) {
  CCineMonster *script = m_pCine;
  CBaseEntity *turn = m_hTargetEnt;
  if (!script || script->m_fTurnType != 1 || !turn) return false;
  *point = (turn->pev->absmin + turn->pev->absmax) * 0.5f;
  return true;
}

// A path point that names none found leaves the transport without a goal.
CBaseEntity *COsprey::MissingPoint() { return nullptr; }

// A corner without a speed of its own keeps the transport's.
float COsprey::LegSpeed(CBaseEntity *goal) {
  if (goal->pev->speed != 0) pev->speed = goal->pev->speed;
  return pev->speed;
}

// A map may give the final boss more health than its skill's: its pace never
// stalls or runs backwards, and without a skill health it is even.
float NihilanthPace(float health, float full) {
  constexpr float kSlowest = 0.1f;
  const float ratio = full > 0 ? health / full : 1;
  return std::max(2 - ratio, kSlowest);
}

// A slave the map makes indifferent to players is not stirred by a hurt.
bool CISlave::ProvokedByHurt() { return m_iPlayerReact == 0; }
