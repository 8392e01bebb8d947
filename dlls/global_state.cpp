// Global entity states carried across level changes.
#include "game_entry.h"

void SaveGlobalState(SAVERESTOREDATA *save) {}
void RestoreGlobalState(SAVERESTOREDATA *save) {}
void ResetGlobalState() {}
