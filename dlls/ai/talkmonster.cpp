// Monsters that speak to the player and to each other.
#include "talkmonster.h"

float CTalkMonster::g_talkWaitTime;
