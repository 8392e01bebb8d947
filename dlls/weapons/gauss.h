#pragma once
// The gauss gun: an instant beam that reflects off glancing surfaces and,
// charged, punches through thin walls; and its uranium on the ground.

#include "weapons.h"

class CGauss : public CBasePlayerWeapon {
 public:
#ifdef VT_OLDER_BASE
  int m_fInAttack;  // the code line keeps it on the entity base for prediction
#endif
  int m_fPrimaryFire;
  int m_iSpinSoundState;  // 0 until the spin first sounds; not saved
  unsigned short m_usGaussFireEvent;
  unsigned short m_usGaussSpinEvent;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 4; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  float GetFullChargeTime();
  void StartFire();
  void Fire(Vector source, Vector direction, float damage);

 private:
  int Uranium();
  void UseUranium(int count);
  void ChargeStep();
  void ChargeAtPitch(int pitch);
  bool Overcharged() const;
  void Spin(int pitch);
  void Overcharge(int pitch, bool stopSpin);
  void PlaySpin(int pitch, int changePitch, int stop);
  // The damage of a released charge by how long it was held (from now at
  // the most): the beam's full strength once it is fully charged.
  float ChargeDamage();
  // The events of a shot of the given damage.
  void PlayFireEvents(float damage);
  // Whether a charged shot's push back may lift its shooter off the floor in
  // single player (GaussJumpAllowed): never on the stock line, where the
  // framework's map allows it.
  bool GaussJumpAllowed();
  // The flags of a spin event; a library may send the overcharge's stop
  // (`stop` set) otherwise than the rest.
  int SpinEventFlags(int stop);
};

// Uranium on the ground: the gauss gun's and the egon's pick-ups differ only
// in their model.
class CUraniumAmmo : public CBasePlayerAmmo {
 public:
  int AddAmmo(CBaseEntity *other) override;

 protected:
  void SpawnAs(const char *model);
  void PrecacheAs(const char *model);
};

class CGaussAmmo : public CUraniumAmmo {
 public:
  void Spawn() override { SpawnAs("models/w_gaussammo.mdl"); }
  void Precache() override { PrecacheAs("models/w_gaussammo.mdl"); }
};
