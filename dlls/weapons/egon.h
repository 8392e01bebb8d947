#pragma once
// The egon: a continuous energy beam, damaging in pulses while the attack is
// held; and its uranium on the ground. Gnawfield gives the class a body of its
// own, a flamethrower (dlls/gnaw/flamethrower.cpp, in place of egon.cpp).

#include "gauss.h"

class CBeam;
class CSprite;

class CEgon : public CBasePlayerWeapon {
 public:
#ifdef VT_OLDER_BASE
  int m_fireState;  // the code line keeps it on the entity base for prediction
#endif
  float m_shootTime;
  int m_fireMode;
  float m_flAmmoUseTime;  // world time of the next uranium used
  float m_shakeTime;      // no new screen shake before this world time
  CBeam *m_pMainBeam;
  CBeam *m_pNoiseBeam;
  CSprite *m_pFlare;
  unsigned short m_usEgonFireEvent;
  unsigned short m_usEgonStopEvent;

  static TYPEDESCRIPTION m_SaveData[];
#ifdef VT_QUILLARY
  // Quillary's firing animations, one drawn at each start.
  static const int g_fireAnims1[4];
#endif

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  int CanHolster() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 4; }
  void PrimaryAttack() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  void Attack();
  void Fire(const Vector &source, const Vector &direction);
  void EndAttack();
  void CreateEffect();
  void UpdateEffect(const Vector &start, const Vector &end, float timeBlend);
  void DestroyEffect();
  int HasAmmo();
  void UseAmmo(int count);
  float GetPulseInterval() { return 0.1f; }
  // What a line adds to the stock egon: the effects it precaches, and what
  // follows a primary attack on the server.
  void PrecacheOwnEffects();
  void AfterPrimaryAttack();

 private:
  void PlayFireEvent(int startUp);
  // The start-up's timer: armed to run out at `over`; whether it has run
  // out (once). Quillary's keeps a time of its own, saved as a time. The
  // stop's sounds: Quillary's server plays them.
  void ArmStartUp(float over);
  bool StartUpOver();
  void SoundStop();
};

#ifdef VT_GNAWFIELD
// Gnawfield's flamethrower burns gas from cans of its own (dlls/gnaw).
class CEgonAmmo : public CBasePlayerAmmo {
 public:
  void Spawn() override;
  void Precache() override;
  int AddAmmo(CBaseEntity *other) override;
};
#else
class CEgonAmmo : public CUraniumAmmo {
 public:
  void Spawn() override { SpawnAs("models/w_chainammo.mdl"); }
  void Precache() override { PrecacheAs("models/w_chainammo.mdl"); }
};
#endif
