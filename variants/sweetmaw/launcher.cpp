// Sweetmaw's rocket launcher idle: its fidget is followed by 3 s. Atonwick
// and the zombie modification's server share it.
#include "arsenal.h"

float CRpg::FidgetIdle() { return 3; }
