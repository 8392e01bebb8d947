#pragma once
// The snark nest the player carries and the snarks it releases: small
// creatures that bounce, hunt, bite and burst.

#include "weapons.h"
#if !VT_CLIENT_WEAPONS
#include "grenade.h"
#endif

class CSqueak : public CBasePlayerWeapon {
 public:
  int m_fThrown;  // a snark went out since the last idle
  unsigned short m_usSnarkFireEvent;

  void Spawn() override;
  void Precache() override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 5; }
  void PrimaryAttack() override;
  void SecondaryAttack() override {}
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  // The most snarks carried and the snarks of a nest lying in the world.
  static const WeaponLoad &Load();
  // What a successful deploy sets beyond the draw (the idle delay).
  void AfterDeploy();

 private:
  int SnarksLeft();
};

#if !VT_CLIENT_WEAPONS
class CSqueakGrenade : public CGrenade {
 public:
  float m_flDie;
  Vector m_vecTarget;
  float m_flNextHunt;
  float m_flNextHit;
  Vector m_posPrev;
  EHANDLE m_hOwner;
  int m_iClassCache;  // answered while it asks its enemy's class; not saved

  static float m_flNextBounceSoundTime;
  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override;
  void Killed(entvars_t *attacker, int gib) override;
  int BloodColor() override;
  void GibMonster() override;

  VT_EXPORT void HuntThink();
  VT_EXPORT void SuperBounceTouch(CBaseEntity *other);

 private:
  entvars_t *Credited();
  void Bite(CBaseEntity *other, TraceResult &tr, float pitch);
  void TouchSound(float pitch);
  void Hunt();
};
#endif
