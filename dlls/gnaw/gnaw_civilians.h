#pragma once
// Gnawfield's civilians: the scientist, his corpse and the sitting scientist
// in the civilian's model with five heads. They speak, follow, flee and
// answer as scientists do; no talker counts them among its friends.
#include "scientist.h"

class CBrennCivilian : public CScientist {
 public:
  void Spawn() override;
  void Precache() override;
};

class CBrennDeadCivilian : public CDeadScientist {
 public:
  void Spawn() override;
};

class CBrennSittingCivilian : public CSittingScientist {
 public:
  void Spawn() override;
};
