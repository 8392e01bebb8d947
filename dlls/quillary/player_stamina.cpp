// The Quillary player's breath: running costs 4 stamina a second; at 0 he
// gasps for breath and gets a little back; standing still wins 8 a second.
#include "player.h"
#include "quillary_player.h"
#include "sentences.h"

namespace {

constexpr int kFullStamina = 100;
constexpr int kRunCost = 4;
constexpr int kRestGain = 8;
constexpr int kSecondWind = 16;
constexpr float kTick = 1;
constexpr int kMoving = IN_FORWARD | IN_MOVELEFT | IN_MOVERIGHT;
constexpr int kAnyMove = IN_FORWARD | IN_BACK | IN_MOVELEFT | IN_MOVERIGHT | IN_JUMP;
constexpr int kSlots = 33;  // the world's slot and the most clients an engine gives

PlayerBreath gBreaths[kSlots];

}  // namespace

PlayerBreath &BreathOf(const CBasePlayer *player) {
  const int slot = ENTINDEX(const_cast<CBasePlayer *>(player)->edict());
  return gBreaths[slot > 0 && slot < kSlots ? slot : 0];
}

void RestPlayer(const CBasePlayer *player) { BreathOf(player) = {kFullStamina, 0, 0}; }

// One step of the pre-think; the rest of the pre-think runs after it in
// every frame (so a running player's fall is still recorded), and rest is
// won once per tick.
void PaceStamina(CBasePlayer *player) {
  PlayerBreath &breath = BreathOf(player);
  const float now = gpGlobals->time;
  const int buttons = player->pev->button;
  if (buttons & kMoving) {
    if (now < breath.nextTick || now < breath.breathTime) return;
    breath.stamina -= kRunCost;
    if (breath.stamina <= 0) {
      EMIT_GROUPNAME_SUIT(player->edict(), "HEV_BREATHE");
      breath.breathTime = now + kTick;
      breath.stamina = kSecondWind;
    }
    breath.nextTick = now + kTick;
  } else if (!(buttons & kAnyMove)) {
    if (now < breath.nextTick) return;
    breath.stamina = breath.stamina + kRestGain < kFullStamina ? breath.stamina + kRestGain : kFullStamina;
    breath.nextTick = now + kTick;
  }
}
