#pragma once
// The spectator the engine connects as such: a free-flying body that jumps
// between the deathmatch spawn spots on impulse 1.

#include "cbase.h"

class CBaseSpectator : public CBaseEntity {
 public:
  void Spawn() override;
  void SpectatorConnect();
  void SpectatorDisconnect() {}
  void SpectatorImpulseCommand();
  void SpectatorThink();

 private:
  edict_t *m_pGoalEnt;
};
