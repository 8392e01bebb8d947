#pragma once
// Dave: an armed, talking friend of the player built on the security guard.
// He speaks the guard's sentences and fights with the guard's pistol, in his
// own model and with his own pain and death voice; he never follows.
#include "zazezu.h"

class CDave : public CZazezu {
 public:
  void Spawn() override;
  void Precache() override;
  void DeathSound() override;
  void PainSound() override;
};
