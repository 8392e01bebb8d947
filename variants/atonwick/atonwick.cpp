// atonwick_amd64's own versions of stock functions.
#include <algorithm>

#include "buttons.h"

// A momentary rotating button returns at 45 at most.
float CMomentaryRotButton::ReturnSpeedFromKey(float given) { return std::min(45.0f, given); }
