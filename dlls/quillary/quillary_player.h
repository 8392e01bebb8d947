#pragma once
// The Quillary player's breath. It lives beside the player, by client slot,
// and is never saved: a spawned or loaded player starts rested.

class CBasePlayer;

struct PlayerBreath {
  int stamina;       // 0 to 100
  float nextTick;    // when the count next changes (server time)
  float breathTime;  // before this he cannot run out of breath again
};

// The breath of the player in that client slot.
PlayerBreath &BreathOf(const CBasePlayer *player);
// A player spawned or loaded is rested.
void RestPlayer(const CBasePlayer *player);
// One step of the player's pre-think: running tires, standing recovers.
void PaceStamina(CBasePlayer *player);
