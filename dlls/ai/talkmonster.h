#pragma once
// Monsters that speak to the player and to each other.

#include "basemonster.h"

class CTalkMonster : public CBaseMonster {
 public:
  // No talker starts idle speech before this game time; every speaker of the
  // level shares it, so they do not talk over each other.
  static float g_talkWaitTime;
};
