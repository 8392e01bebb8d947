#pragma once
// The crossbow: bolts that fly, stick in walls and, in multiplayer, explode;
// a zoom on the second attack.

#include "weapons.h"

class CCrossbow : public CBasePlayerWeapon {
 public:
  int m_fZoomed;
  unsigned short m_usCrossbowEvent;
  unsigned short m_usCrossbowSniperEvent;

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 3; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  void FireBolt();
  void FireSniperBolt();

  // Where a library's crossbow differs: what the shooter sees and hears of a
  // loaded shot (the firing event of the code line), what follows a flying
  // bolt's launch, and where a sniper shot lands (`hit` may be null; `hurt`
  // when it takes the shot's damage, which follows).
  void ShotFeedback(bool sniper);
  void AfterBolt();
  void SniperShotLands(const TraceResult &tr, CBaseEntity *hit, bool hurt);
  // The sounds a line's crossbow adds to the stock ones, and its idle
  // animation by the draw `r` (0 to 1), which also sets the next idle.
  void PrecacheOwnSounds();
  void PlayIdle(float r);

 private:
  // The empty click, or one bolt less with the shot's feedback and animation;
  // whether the shot goes on.
  bool LoadShot(bool sniper);
};

class CCrossbowAmmo : public CBasePlayerAmmo {
 public:
  void Spawn() override;
  void Precache() override;
  int AddAmmo(CBaseEntity *other) override;
};

#if !VT_CLIENT_WEAPONS
// A bolt in flight, stuck in a wall, or about to explode.
class CCrossbowBolt : public CBaseEntity {
 public:
  EHANDLE m_hShooter;  // the owner field names a slot; this tells whether it still holds the shooter

  void Spawn() override;
  void Precache() override;
  int Restore(CRestore &restore) override;
  int Classify() override { return 0; }

  VT_EXPORT void BubbleThink();
  VT_EXPORT void BoltTouch(CBaseEntity *other);
  VT_EXPORT void ExplodeThink();

  static CCrossbowBolt *BoltCreate();

 private:
  void StickIn();
};
#endif
