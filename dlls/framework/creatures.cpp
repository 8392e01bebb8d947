// The framework's own steps of the stock creatures, where their shared code
// asks its line.
#include <algorithm>

#include "bigmomma.h"
#include "bullsquid.h"
#include "gargantua.h"
#include "nihilanth.h"
#include "osprey.h"
#include "tentacle.h"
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

// A script aims its monster's attacks while it holds it.
bool ScriptAimsAttacks(const CBaseMonster &monster) { return monster.m_pCine != nullptr; }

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

// The transport starts at its own speed, whatever the map says, until a
// corner gives one.
float COsprey::StartSpeed(float) {
  constexpr float kOspreyOwnSpeed = 80;
  return kOspreyOwnSpeed;
}

// A touch puts its next think two seconds off.
void COsprey::HitTouch(CBaseEntity *) { SetNextThink(2); }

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

// Parked: it only animates.
void CNihilanth::NullThink() {
  StudioFrameAdvance();
  SetNextThink(0.5f);
}

// Woken by a use, it hunts from the next think on.
void CNihilanth::StartupUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) { StartHunting(); }

// Only the level's brushes end a fall, and at once.
void CNihilanth::CrashTouch(CBaseEntity *other) {
  if (other->pev->solid != SOLID_BSP) return;
  SetTouch(nullptr);
  SetNextThink(0);
}

// A creature the map sets to treat players its own way is not stirred by a
// hurt.
bool HurtProvokes(const CBaseMonster &monster) { return monster.m_iPlayerReact == 0; }

// Her hop is the sequence named "jump", whatever its activity tag.
void CBigMomma::SetActivity(Activity activity) {
  if (activity == ACT_HOP) {
    PlayActivitySequence(activity, LookupSequence("jump"));
    return;
  }
  CBaseMonster::SetActivity(activity);
}

// The bullsquid answers to its proper name too.
LINK_ENTITY_TO_CLASS(monster_bullsquid, CBullsquid)

namespace {

constexpr int kGargScriptedFlameAction = 3;    // a scripted action's second melee attack
constexpr float kGargScriptedFlameTime = 4.5f;  // the longest a scripted flame burns

// Whether a scripted action has the gargantua play its flame attack.
bool GargantuaScriptedFlame(CGargantua &garg) {
  CCineMonster *script = garg.m_pCine;
  return script && script->IsAction() && script->m_fAction == kGargScriptedFlameAction;
}

}  // namespace

bool CGargantua::StartScriptedFlame() {
  if (!GargantuaScriptedFlame(*this)) return false;
  StartFlame(kGargScriptedFlameTime);
  return true;
}

// The flame sweeps while its animation plays; an animation that ends with
// no repeat left ends the flame early, and the script goes on.
bool CGargantua::RunScriptedFlame() {
  if (!GargantuaScriptedFlame(*this)) return false;
  CCineMonster *script = m_pCine;
  if (!m_fSequenceFinished) {
    FlameSweep();
    return true;
  }
  if (script->m_iRepeatsLeft > 0) return false;
  EndFlame();
  script->SequenceDone(this);
  return true;
}

// The tentacle's test think: it only animates.
void CTentacle::Test() {
  StudioFrameAdvance();
  SetNextThink(0.1f);
}
