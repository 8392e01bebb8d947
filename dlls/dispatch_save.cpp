// Saving and restoring one entity for the engine, keeping its entity table and
// the global entity list consistent with what is written and read.
#include "game_entry.h"
#include "globalstate.h"
#include "profile_hooks.h"
#include "util.h"

namespace {

ENTITYTABLE *CurrentRow(SAVERESTOREDATA *save) {
  if (!save->table || save->current_index < 0 || save->current_index >= save->table_count) return nullptr;
  return &save->table[save->current_index];
}

// A pusher thinks relative to its own clock; saving moves that clock to the
// save time so the delay survives.
// Answers how far the clock moved.
float RebaseLocalTime(entvars_t *pev) {
  if (pev->movetype != MOVETYPE_PUSH) return 0;
  const float delay = pev->nextthink - pev->ltime;
  const float shift = gpGlobals->time - pev->ltime;
  pev->ltime = gpGlobals->time;
  pev->nextthink = pev->ltime + delay;
  return shift;
}

bool SameText(string_t a, string_t b) { return std::strcmp(STRING(a), STRING(b)) == 0; }

// The live entity of a global name in this level, or the world; null with a
// message when its class is not the saved one (*wrongClass is then set).
CBaseEntity *FindLiveGlobal(string_t classname, string_t globalname, bool *wrongClass = nullptr) {
  CBaseEntity *entity = FirstOfGlobalName(STRING(globalname));
  if (entity && !SameText(entity->pev->classname, classname)) {
    ALERT(at_console, "Global entity found %s, wrong class %s\n", STRING(globalname),
          STRING(entity->pev->classname));
    if (wrongClass) *wrongClass = true;
    return nullptr;
  }
  return entity;
}

// Points the reader at a global entity's live copy; null when the saved copy is
// outdated or belongs to another class (its data then stays unread). A copy
// that the entity holding its global name here cannot take, being of another
// class, is refused (*refused set): that entity does not stand for it, so
// nothing that referred to the saved one may reach it.
CBaseEntity *PrepareGlobalRestore(SAVERESTOREDATA *save, CRestore &reader, bool *refused) {
  entvars_t saved{};
  CRestore scratch(save);
  scratch.PrecacheMode(0);
  scratch.SetGlobalMode(0);
  scratch.ReadEntVars("ENTVARS", &saved);

  const ENTITYTABLE *row = CurrentRow(save);
  if (!row || row->location < 0 || row->location > save->buffer_size) return nullptr;
  save->size = row->location;
  save->current_data = save->base_data + row->location;

  CBaseEntity *live = FindLiveGlobal(saved.classname, saved.globalname, refused);
  if (!live) return nullptr;
  const globalentity_t *global = gGlobalState.EntityFromTable(saved.globalname);
  if (!global || !GlobalEntityInMap(*global, save->current_map_name)) return nullptr;
  reader.SetGlobalMode(1);
  save->landmark_offset = save->landmark_offset - live->pev->mins + saved.mins;
  gGlobalState.EntityUpdate(live->pev->globalname, gpGlobals->map_name);
  return live;
}

int SettleGlobalName(CBaseEntity *entity) {
  const string_t name = entity->pev->globalname;
  const globalentity_t *global = gGlobalState.EntityFromTable(name);
  if (!global) {
    ALERT(at_error, "Global Entity %s (%s) not in table!!!\n", STRING(name), STRING(entity->pev->classname));
    gGlobalState.EntityAdd(name, gpGlobals->map_name, GLOBAL_ON);
    return 0;
  }
  if (global->state == GLOBAL_DEAD) return RefuseEntity(entity);
  if (!GlobalEntityInMap(*global, STRING(gpGlobals->map_name))) entity->MakeDormant();
  return 0;
}

}  // namespace

// The engine's first entity of the name, and the world when there is none.
VT_REPLACEABLE CBaseEntity *FirstOfGlobalName(const char *globalname) {
  return CBaseEntity::Instance(g_engfuncs.find_entity_by_string(nullptr, "globalname", globalname));
}

// The stock line thinks on the engine's clock alone.
VT_REPLACEABLE void ThinkClockMoved(CBaseEntity *, float) {}

CBaseEntity *FindGlobalEntity(string_t classname, string_t globalname) {
  return FindLiveGlobal(classname, globalname);
}

void DispatchSave(edict_t *e, SAVERESTOREDATA *save) {
  CBaseEntity *entity = ObjectOf(e);
  if (!entity || !save) return;
  gpGlobals->time = save->time;

  ENTITYTABLE *row = CurrentRow(save);
  if (!row || row->edict != e) ALERT(at_error, "ENTITY TABLE OR INDEX IS WRONG!!!!\n");
  if (entity->ObjectCaps() < 0) return;

  ThinkClockMoved(entity, RebaseLocalTime(entity->pev));
  const int start = save->size;
  if (row) {
    row->location = start;
    row->classname = entity->pev->classname;
  }
  CSave writer(save);
  entity->Save(writer);
  // Without a row the data is still written; only the bookkeeping is lost.
  if (row) row->size = save->size - start;
}

int DispatchRestore(edict_t *e, SAVERESTOREDATA *save, int global_entity) {
  CBaseEntity *entity = ObjectOf(e);
  if (!entity || !save) return 0;
  gpGlobals->time = save->time;

  CRestore reader(save);
  reader.PrecacheMode(1);
  reader.SetGlobalMode(0);

  const Vector kept_landmark = save->landmark_offset;
  if (global_entity) {
    bool refused = false;
    entity = PrepareGlobalRestore(save, reader, &refused);
    if (!entity) {
      save->landmark_offset = kept_landmark;
      return refused ? -1 : 0;
    }
  }

  const int caps = entity->ObjectCaps();
  entity->Restore(reader);
  if (caps & FCAP_MUST_SPAWN)
    entity->Spawn();
  else
    entity->Precache();

  if (global_entity) {
    save->landmark_offset = kept_landmark;
    UTIL_SetOrigin(entity->pev, entity->pev->origin);
    entity->OverrideReset();
    return 0;
  }
  if (!FStringNull(entity->pev->globalname)) return SettleGlobalName(entity);
  return 0;
}
