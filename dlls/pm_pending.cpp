// Player movement entry points until the shared movement code is linked in.
#include "game_entry.h"

void PM_Move(struct playermove_s *ppmove, int server) {}
void PM_Init(struct playermove_s *ppmove) {}
char PM_FindTextureType(const char *name) { return 'C'; }
