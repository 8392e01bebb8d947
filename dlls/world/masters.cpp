// Global states that outlive the level, and brush targets that switch when
// shot. The master multisource has a file of its own: the derived framework
// gives its own version of it.
#include "globalstate.h"
#include "movers.h"
#include "saturating_int.h"
#include "util.h"

namespace {

// Spawn flags as a map sets them in pev->spawnflags; each is tested as a bit.
enum { SF_GLOBAL_SET = 1 };
enum { SF_BTARGET_USE = 1, SF_BTARGET_ON = 2 };
// The numbers a map gives as "triggermode". Any other number reaches the default branch of Use,
// which switches between on and off.
enum { GLOBAL_TRIGGER_OFF = 0, GLOBAL_TRIGGER_ON = 1, GLOBAL_TRIGGER_DEAD = 2 };

}  // namespace

// --- env_global ---------------------------------------------------------------------

class CEnvGlobal : public CPointEntity {
 public:
  string_t m_globalstate;
  int m_triggermode;
  // Read only by Spawn, and only when SF_GLOBAL_SET is set and the name has no entry yet.
  int m_initialstate;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_global, CEnvGlobal)

TYPEDESCRIPTION CEnvGlobal::m_SaveData[] = {
    DEFINE_FIELD(CEnvGlobal, m_globalstate, ftString),
    DEFINE_FIELD(CEnvGlobal, m_triggermode, ftInteger),
    DEFINE_FIELD(CEnvGlobal, m_initialstate, ftInteger),
};

IMPLEMENT_SAVERESTORE(CEnvGlobal, CPointEntity)

void CEnvGlobal::KeyValue(KeyValueData *kvd) {
  kvd->fHandled = 1;
  if (FStrEq(kvd->szKeyName, "globalstate"))
    m_globalstate = ALLOC_STRING(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "triggermode"))
    m_triggermode = UTIL_TextToInt(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "initialstate"))
    m_initialstate = UTIL_TextToInt(kvd->szValue);
  else
    CPointEntity::KeyValue(kvd);
}

void CEnvGlobal::Spawn() {
  // Without a name there is no entry to switch, so the entity removes itself and Spawn must touch
  // it no further.
  if (FStringNull(m_globalstate)) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  // The table outlives the level, so an entry that is already there wins. A state switched off
  // earlier stays off when this map spawns again, instead of going back to m_initialstate.
  if ((pev->spawnflags & SF_GLOBAL_SET) && !gGlobalState.EntityInTable(m_globalstate))
    gGlobalState.EntityAdd(m_globalstate, gpGlobals->map_name, static_cast<GLOBALESTATE>(m_initialstate));
}

// The use type and value play no part: the mode alone decides the new state, so a USE_OFF sent to
// a GLOBAL_TRIGGER_ON entity still turns the state on.
void CEnvGlobal::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const GLOBALESTATE old = gGlobalState.EntityGetState(m_globalstate);
  GLOBALESTATE state;
  switch (m_triggermode) {
    case GLOBAL_TRIGGER_OFF:
      state = GLOBAL_OFF;
      break;
    case GLOBAL_TRIGGER_ON:
      state = GLOBAL_ON;
      break;
    case GLOBAL_TRIGGER_DEAD:
      state = GLOBAL_DEAD;
      break;
    default:
      // On becomes off and off becomes on; a dead state is kept, so toggling never revives it.
      state = old == GLOBAL_ON ? GLOBAL_OFF : old == GLOBAL_OFF ? GLOBAL_ON : old;
      break;
  }
  // The name may have no entry when the map did not set SF_GLOBAL_SET; the first use then adds it
  // under the current map's name.
  if (gGlobalState.EntityInTable(m_globalstate))
    gGlobalState.EntitySetState(m_globalstate, state);
  else
    gGlobalState.EntityAdd(m_globalstate, gpGlobals->map_name, state);
}

// --- button_target ------------------------------------------------------------------

class CButtonTarget : public CBaseEntity {
 public:
  void Spawn() override;
  // The base class's capabilities are replaced, not added to: without the flag a player can't use
  // the brush, and only damage or another entity switches it.
  int ObjectCaps() override { return (pev->spawnflags & SF_BTARGET_USE) ? FCAP_IMPULSE_USE : 0; }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(button_target, CButtonTarget)

void CButtonTarget::Spawn() {
  // The engine requires MOVETYPE_PUSH of a SOLID_BSP entity, even one that stays in place like
  // this.
  pev->movetype = MOVETYPE_PUSH;
  pev->solid = SOLID_BSP;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->takedamage = DAMAGE_YES;
  if (pev->spawnflags & SF_BTARGET_ON) pev->frame = 1;
}

// pev->frame is both the texture shown and the state, 0 for off and 1 for on. From 0 it becomes 1
// - 0 = 1 and the targets get USE_ON; the flip comes first because the type sent is read from the
// new frame.
void CButtonTarget::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type, SaturatingInt(pev->frame))) return;
  pev->frame = 1 - pev->frame;
  CBaseEntity::SUB_UseTargets(activator, pev->frame ? USE_ON : USE_OFF, 0);
}

// The amount of damage is ignored and no health is taken, so each hit is one toggle however strong
// it is. The attacker is passed on as activator, and the target itself as caller.
int CButtonTarget::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  Use(Instance(attacker ? attacker->containing_edict : nullptr), this, USE_TOGGLE, 0);
  return 1;
}
