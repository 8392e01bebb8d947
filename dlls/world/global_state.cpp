// Global entity states carried across level changes.
#include "globalstate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game_entry.h"
#include "game_strings.h"
#include "player.h"
#include "util.h"

// Keeps a linked list of heap records for named entities and carries it through save and restore.
// Lookups and changes by name go through Find, new records through Add, which keeps m_listCount in
// step with the list. Save writes that count ahead of the records; Restore empties the list, then
// rebuilds it with Add. The free functions at the end work on this one shared object.
CGlobalState gGlobalState;

TYPEDESCRIPTION CGlobalState::m_SaveData[] = {
    DEFINE_FIELD(CGlobalState, m_listCount, ftInteger),
};

// The pNext link is left out, since a heap address means nothing in a later run; Add links the
// records afresh on restore.
TYPEDESCRIPTION gGlobalEntitySaveData[] = {
    DEFINE_ARRAY(globalentity_t, name, ftCharacter, 64),
    DEFINE_ARRAY(globalentity_t, levelName, ftCharacter, 32),
    DEFINE_FIELD(globalentity_t, state, ftInteger),
};

namespace {
// Cuts a text to its field, keeping the terminating NUL.
template <size_t N>
void CopyCut(char (&field)[N], const char *text) {
  // At most N - 1 characters and the NUL are written, so a 40-character map name keeps its first
  // 31 in levelName.
  std::snprintf(field, N, "%s", text);
}
}  // namespace

void CGlobalState::Reset() {
  // Frees nothing, so records still linked here would be lost; ClearStates frees them before it
  // calls this.
  m_pList = nullptr;
  m_listCount = 0;
}

void CGlobalState::ClearStates() {
  globalentity_t *record = m_pList;
  while (record) {
    globalentity_t *next = record->pNext;
    std::free(record);
    record = next;
  }
  Reset();
}

globalentity_t *CGlobalState::Find(string_t globalname) {
  if (!globalname) return nullptr;
  const char *name = STRING(globalname);
  // New records go in front, so of two with the same name the newer one answers.
  for (globalentity_t *record = m_pList; record; record = record->pNext)
    if (std::strcmp(record->name, name) == 0) return record;
  return nullptr;
}

void CGlobalState::Add(const char *name, const char *mapName, GLOBALESTATE state) {
  auto *record = static_cast<globalentity_t *>(std::calloc(1, sizeof(globalentity_t)));
  if (!record) return;
  CopyCut(record->name, name);
  CopyCut(record->levelName, mapName);
  record->state = state;
  record->pNext = m_pList;
  m_pList = record;
  ++m_listCount;
}

void CGlobalState::EntityAdd(string_t globalname, string_t mapName, GLOBALESTATE state) {
  if (!globalname) return;
  Add(STRING(globalname), STRING(mapName), state);
}

void CGlobalState::EntitySetState(string_t globalname, GLOBALESTATE state) {
  if (globalentity_t *record = Find(globalname)) record->state = state;
}

void CGlobalState::EntityUpdate(string_t globalname, string_t mapname) {
  if (globalentity_t *record = Find(globalname)) CopyCut(record->levelName, STRING(mapname));
}

const globalentity_t *CGlobalState::EntityFromTable(string_t globalname) { return Find(globalname); }

GLOBALESTATE CGlobalState::EntityGetState(string_t globalname) {
  const globalentity_t *record = Find(globalname);
  // An unknown name reads the same as a record that is off; EntityInTable tells the two apart.
  return record ? record->state : GLOBAL_OFF;
}

void CGlobalState::DumpGlobals() {
  static const char *const kStates[] = {"Off", "On", "Dead"};
  ALERT(at_console, "-- Globals --\n");
  for (const globalentity_t *record = m_pList; record; record = record->pNext) {
    // A restored state is whatever the save held, so its range is checked before it indexes
    // kStates.
    const int state = record->state;
    ALERT(at_console, "%s: %s (%s)\n", record->name, record->levelName,
          state >= GLOBAL_OFF && state <= GLOBAL_DEAD ? kStates[state] : "");
  }
}

int CGlobalState::Save(CSave &save) {
  save.WriteFields("cGLOBAL", "GLOBAL", this, m_SaveData, ARRAYSIZE(m_SaveData));
  globalentity_t *record = m_pList;
  for (int i = 0; i < m_listCount && record; ++i, record = record->pNext)
    save.WriteFields("cGENT", "GENT", record, gGlobalEntitySaveData, ARRAYSIZE(gGlobalEntitySaveData));
  return 1;
}

int CGlobalState::Restore(CRestore &restore) {
  ClearStates();
  if (!restore.ReadFields("GLOBAL", this, m_SaveData, ARRAYSIZE(m_SaveData))) return 0;
  // The read has just put the saved count into m_listCount. It moves to a local and the member
  // restarts at 0 because Add counts each record again: with 3 saved, the member would otherwise
  // end at 6. If the third read fails, two records stay and the result is 0.
  const int count = m_listCount;
  m_listCount = 0;
  for (int i = 0; i < count; ++i) {
    globalentity_t saved{};
    if (!restore.ReadFields("GENT", &saved, gGlobalEntitySaveData, ARRAYSIZE(gGlobalEntitySaveData))) return 0;
    // The texts come from a file: their last byte is the end, whatever it held.
    saved.name[sizeof(saved.name) - 1] = '\0';
    saved.levelName[sizeof(saved.levelName) - 1] = '\0';
    Add(saved.name, saved.levelName, saved.state);
  }
  return 1;
}

void SaveGlobalState(SAVERESTOREDATA *save) {
  if (!save) return;
  CSave writer(save);
  gGlobalState.Save(writer);
}

void RestoreGlobalState(SAVERESTOREDATA *save) {
  if (!save) return;
  CRestore reader(save);
  reader.PrecacheMode(1);
  gGlobalState.Restore(reader);
}
void ResetGlobalState() {
  gGlobalState.ClearStates();
  gInitHUD = 1;
}
