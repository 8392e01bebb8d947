#pragma once
// Player movement: the entry points the engine calls through the game entry
// table (and the client library through its movement hooks). The movement
// code reaches the engine only through the operations inside the state block.

#include "pm_defs.h"

void PM_Move(struct playermove_s *ppmove, int server);
void PM_Init(struct playermove_s *ppmove);
char PM_FindTextureType(const char *name);

// Offered to the client library; the server does not call them.
int PM_GetPhysEntInfo(int index);
int PM_GetVisEntInfo(int index);
int PM_InWater(void);
