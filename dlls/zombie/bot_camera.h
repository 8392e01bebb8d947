#pragma once
// The bot camera: a small invisible entity behind and above a bot's eyes
// that a watching player sees the game from.
#include "cbase.h"
#include "player.h"

class CBotCam : public CBaseEntity {
 public:
  // Makes, sets up and spawns a camera for `player` on `bot`, and keeps it as
  // the player's camera.
  static CBotCam *Create(CBasePlayer *player, CBasePlayer *bot);
  void Spawn() override;
  VT_EXPORT void IdleThink();
  // Gives the player his view and himself back and removes the camera.
  void Disconnect();

  THandle<CBasePlayer> m_pPlayer;
  THandle<CBasePlayer> m_pBot;
  // What the player was before he watched, given back at the end.
  int m_iSavedSolid;
  float m_flSavedTakeDamage;
  int m_fSavedNoDraw;

 private:
  void Follow();
};

// The camera of the player in that client slot, or null.
CBotCam *BotCameraOf(CBasePlayer *player);
// Ends every player's camera (game over, a level change).
void BotCamerasOff();
// The point a camera on `bot` sits at: 16 behind and 10 above its eyes, or
// nearer when something is in the way.
Vector BotCameraPoint(CBasePlayer *bot);
