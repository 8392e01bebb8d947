// Entity dispatch: engine events delivered to the game objects.
#include <strings.h>

#include <cstring>

#include "game_entry.h"
#include "gamerules.h"
#include "globalstate.h"
#include "profile_hooks.h"
#include "util.h"

void EntvarsKeyvalue(entvars_t *pev, KeyValueData *kvd);
void SetObjectCollisionBox(entvars_t *pev);

namespace {
bool BeingRemoved(const CBaseEntity *entity) { return (entity->pev->flags & FL_KILLME) != 0; }
}  // namespace

int gTouchDisabled;

int RefuseEntity(CBaseEntity *entity) {
  ForgetLinks(entity);
  return -1;
}

// No list of the stock game's outlives an entity's refusal.
VT_REPLACEABLE void ForgetLinks(CBaseEntity *) {}

// The stock entities spawn at every skill.
VT_REPLACEABLE bool RefusedBySkill(const CBaseEntity *) { return false; }

int DispatchSpawn(edict_t *e) {
  CBaseEntity *entity = ObjectOf(e);
  if (!entity) return 0;
  entity->pev->absmin = entity->pev->origin - Vector(1, 1, 1);
  entity->pev->absmax = entity->pev->origin + Vector(1, 1, 1);
  entity->Spawn();

  entity = ObjectOf(e);  // spawning may have replaced or removed the object
  if (!entity) return 0;
  if ((g_pGameRules && !g_pGameRules->IsAllowedToSpawn(entity)) || BeingRemoved(entity) || RefusedBySkill(entity))
    return RefuseEntity(entity);

  // A global entity exists once across levels: the first copy spawned
  // records it, a dead one stays dead, and a copy whose state lives in
  // another level sleeps here.
  entvars_t *pev = entity->pev;
  if (!FStringNull(pev->globalname)) {
    const globalentity_t *global = gGlobalState.EntityFromTable(pev->globalname);
    if (!global) {
      gGlobalState.EntityAdd(pev->globalname, gpGlobals->map_name, GLOBAL_ON);
    } else if (global->state == GLOBAL_DEAD) {
      return RefuseEntity(entity);
    } else if (!GlobalEntityInMap(*global, STRING(gpGlobals->map_name))) {
      entity->MakeDormant();
    }
  }
  return 0;
}

void DispatchKeyValue(edict_t *e, KeyValueData *kvd) {
  if (!e || !kvd) return;
  // An entity stays the class it was made as: a second "classname" naming
  // another would have a saved game restore it as that class, carrying this
  // one's handlers and fields.
  if (kvd->szKeyName && kvd->szClassName && kvd->szValue && strcasecmp(kvd->szKeyName, "classname") == 0 &&
      std::strcmp(kvd->szValue, kvd->szClassName) != 0) {
    ALERT(at_console, "%s: a second classname \"%s\" is ignored\n", kvd->szClassName, kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  EntvarsKeyvalue(&e->v, kvd);
  if (kvd->fHandled || !kvd->szClassName) return;
  if (CBaseEntity *entity = ObjectOf(e)) entity->KeyValue(kvd);
}

void DispatchTouch(edict_t *touched, edict_t *other) {
  if (gTouchDisabled) return;
  CBaseEntity *a = ObjectOf(touched);
  CBaseEntity *b = ObjectOf(other);
  if (!a || !b || BeingRemoved(a) || BeingRemoved(b)) return;
  a->Touch(b);
}

void DispatchUse(edict_t *used, edict_t *user) {
  CBaseEntity *entity = ObjectOf(used);
  if (!entity || BeingRemoved(entity)) return;
  CBaseEntity *activator = ObjectOf(user);
  entity->Use(activator, activator, USE_TOGGLE, 0);
}

void DispatchThink(edict_t *e) {
  CBaseEntity *entity = ObjectOf(e);
  if (!entity) return;
  if (entity->IsDormant())
    ALERT(at_error, "Dormant entity %s is thinking!!\n", STRING(entity->pev->classname));
  entity->Think();
}

void DispatchBlocked(edict_t *blocked, edict_t *other) {
  if (CBaseEntity *entity = ObjectOf(blocked)) entity->Blocked(ObjectOf(other));
}

void DispatchObjectCollsionBox(edict_t *e) {
  if (!e) return;
  if (CBaseEntity *entity = ObjectOf(e))
    entity->SetObjectCollisionBox();
  else
    SetObjectCollisionBox(&e->v);
}

int SaveWriteFields(SAVERESTOREDATA *save, const char *name, void *base, TYPEDESCRIPTION *fields,
                    int count) {
  CSave writer(save);
  return writer.WriteFields("SWF", name, base, fields, count);
}

int SaveReadFields(SAVERESTOREDATA *save, const char *name, void *base, TYPEDESCRIPTION *fields,
                   int count) {
  CRestore reader(save);
  return reader.ReadFields(name, base, fields, count);
}
