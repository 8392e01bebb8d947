#pragma once
// The trip mine: stuck to the surface the player aims at, it arms after a
// moment and goes off when anything crosses its beam.

#include "weapons.h"

class CTripmine : public CBasePlayerWeapon {
 public:
  unsigned short m_usTripFireEvent;

  void Spawn() override;
  void Precache() override;
  void SetObjectCollisionBox() override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 5; }
  void PrimaryAttack() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }
};

#if !VT_CLIENT_WEAPONS
#include "grenade.h"

class CBeam;

class CTripmineGrenade : public CGrenade {
 public:
  float m_flPowerUp;  // when it arms
  Vector m_vecDir;    // its facing
  Vector m_vecEnd;    // the far end of a full-length beam
  float m_flBeamLength;
  EHANDLE m_hOwner;  // the surface it sticks to (the world counts)
  CBeam *m_pBeam;
  Vector m_posOwner;  // where the surface was when the mine stuck to it
  Vector m_angleOwner;
  // The player who placed it, as a handle: the owner field holds the surface
  // while the mine powers up, and the player may be gone by the time it fires.
  EHANDLE m_pRealOwner;
  int m_fAttached;  // stuck to a surface; not saved, a restored mine reads it from the handle

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void UpdateOnRemove() override;

  VT_EXPORT void PowerupThink();
  VT_EXPORT void WarningThink();
  VT_EXPORT void BeamBreakThink();
  VT_EXPORT void DelayDeathThink();

  void MakeBeam();
  // Colours the beam just made (PaintBeam): the libraries' beams differ.
  void PaintBeam();
  void KillBeam();

  // The fields its save record holds, and the flags its beam is made with:
  // libraries differ in whether the beam is saved with the game.
  struct Record {
    TYPEDESCRIPTION *fields;
    int count;
  };
  static Record SaveRecord();
  // The record and the remade beam of a mine whose beam is saved.
  static TYPEDESCRIPTION m_SaveDataWithBeam[];
  static Record SavedBeamRecord();
  void RemakeSavedBeam(const TraceResult &beamTrace);
  static int BeamSpawnFlags();
  // The beam is missing at a think (after a restore): make it again, given
  // that think's beam trace.
  void RemakeBeam(const TraceResult &beamTrace);

 private:
  void StopPowerUpSounds();
  bool SurfaceMoved();
  void DropOff();
};
#endif
