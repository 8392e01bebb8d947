// Library start-up. Console variables and skill data are registered here.
#include "game_entry.h"

void GameDLLInit() {}
