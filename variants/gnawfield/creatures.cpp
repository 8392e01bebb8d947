// Gnawfield's versions of stock creature functions.
#include "headcrab.h"

// Gnawfield's crabs bleed red.
int CHeadCrab::Blood() { return kHumanBlood; }
