#pragma once
// The names of entities that persist across levels, with the map they were
// last active in and whether they are on, off or dead.

#include <cstring>

#include "extdll.h"
#include "saverestore.h"

enum GLOBALESTATE { GLOBAL_OFF = 0, GLOBAL_ON = 1, GLOBAL_DEAD = 2 };

struct globalentity_s {
  char name[64];       // NUL-terminated; longer names are cut
  char levelName[32];  // the map the entity was last active in
  GLOBALESTATE state;
  globalentity_s *pNext;
};
typedef struct globalentity_s globalentity_t;

// Whether a global entity was last active in the named map. The record keeps
// a map name cut to its field, so only that much of the name is compared.
inline bool GlobalEntityInMap(const globalentity_t &global, const char *mapName) {
  return std::strncmp(mapName, global.levelName, sizeof(global.levelName) - 1) == 0;
}

class CGlobalState {
 public:
  void Reset();
  void ClearStates();
  void EntityAdd(string_t globalname, string_t mapName, GLOBALESTATE state);
  void EntitySetState(string_t globalname, GLOBALESTATE state);
  void EntityUpdate(string_t globalname, string_t mapname);
  const globalentity_t *EntityFromTable(string_t globalname);
  GLOBALESTATE EntityGetState(string_t globalname);
  int EntityInTable(string_t globalname) { return Find(globalname) != nullptr; }
  int Count() const { return m_listCount; }
  void DumpGlobals();

  // The record "GLOBAL" with the count, then one "GENT" per entry, newest
  // first. A restore adds them back in that order, so the list comes back
  // reversed.
  int Save(CSave &save);
  int Restore(CRestore &restore);

  static TYPEDESCRIPTION m_SaveData[];

 private:
  globalentity_t *Find(string_t globalname);
  void Add(const char *name, const char *mapName, GLOBALESTATE state);

  globalentity_t *m_pList;
  int m_listCount;
};

extern CGlobalState gGlobalState;
extern TYPEDESCRIPTION gGlobalEntitySaveData[];
