// Global entity states carried across level changes.
#include "globalstate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game_entry.h"
#include "game_strings.h"
#include "player.h"

// Keeps a linked list of named global states, each with the level it belongs to. EntityAdd puts
// records at the head, the other methods reach them through Find, and ClearStates frees them.
// Names and levels are copied into the records, so these don't depend on the engine's strings.
CGlobalState gGlobalState;

namespace {
// Cuts a text to its field, keeping the terminating NUL.
template <size_t N>
void CopyCut(char (&field)[N], const char *text) {
  std::snprintf(field, N, "%s", text);
}
}  // namespace

// Forgets the list without freeing it, so the records must be released first, as ClearStates does.
void CGlobalState::Reset() {
  m_pList = nullptr;
  m_listCount = 0;
}

void CGlobalState::ClearStates() {
  globalentity_t *record = m_pList;
  while (record) {
    // The link is read before the record is freed, since it lies inside it.
    globalentity_t *next = record->pNext;
    std::free(record);
    record = next;
  }
  Reset();
}

// Compares texts, not offsets, because equal names may be stored at different offsets.
globalentity_t *CGlobalState::Find(string_t globalname) {
  if (!globalname) return nullptr;
  const char *name = STRING(globalname);
  for (globalentity_t *record = m_pList; record; record = record->pNext)
    if (std::strcmp(record->name, name) == 0) return record;
  return nullptr;
}

// Doesn't look for an existing record; with two of one name, Find returns the newer.
void CGlobalState::EntityAdd(string_t globalname, string_t mapName, GLOBALESTATE state) {
  if (!globalname) return;
  auto *record = static_cast<globalentity_t *>(std::calloc(1, sizeof(globalentity_t)));
  if (!record) return;
  CopyCut(record->name, STRING(globalname));
  CopyCut(record->levelName, STRING(mapName));
  record->state = state;
  record->pNext = m_pList;
  m_pList = record;
  ++m_listCount;
}

void CGlobalState::EntitySetState(string_t globalname, GLOBALESTATE state) {
  if (globalentity_t *record = Find(globalname)) record->state = state;
}

void CGlobalState::EntityUpdate(string_t globalname, string_t mapname) {
  if (globalentity_t *record = Find(globalname)) CopyCut(record->levelName, STRING(mapname));
}

const globalentity_t *CGlobalState::EntityFromTable(string_t globalname) { return Find(globalname); }

// An unknown name reads as GLOBAL_OFF; EntityFromTable tells the two apart.
GLOBALESTATE CGlobalState::EntityGetState(string_t globalname) {
  const globalentity_t *record = Find(globalname);
  return record ? record->state : GLOBAL_OFF;
}

void SaveGlobalState(SAVERESTOREDATA *save) {}
void RestoreGlobalState(SAVERESTOREDATA *save) {}
void ResetGlobalState() {
  gGlobalState.ClearStates();
  gInitHUD = 1;
}
