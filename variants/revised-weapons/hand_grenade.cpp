// The later hand grenade: a throw clears only its start time, so the next
// idle draws another grenade, or retires the weapon after the last.
#include "arsenal.h"

void CHandGrenade::ClearThrowTimes() { m_flStartThrow = 0; }
