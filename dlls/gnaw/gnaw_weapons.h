#pragma once
// Gnawfield's own weapons and their ammunition: the AP9 and Taurus pistols,
// the chaingun, the two sniper rifles, the medical kit, the shovel and the
// spanner; and the flamethrower's flame.

#include "arsenal.h"

// A Gnawfield weapon's row of the library's registry, with its models.
struct BrennWeaponRow {
  const char *className;
  int id;
  int slot;
  int position;
  const char *ammo;  // null: none
  int maxCarry;
  int clip;
  int flags;  // -1: left as the caller passed it (the melee tools)
  int weight;
  int defaultAmmo;
  int itemSlot;
  const char *viewModel;
  const char *worldModel;
  const char *playerModel;
  int deployAnim;
  const char *animExtension;
};

// What every Gnawfield weapon shares: its row of the registry describes it,
// places it in the world and draws it; its timers are server times.
class CBrennWeapon : public CBasePlayerWeapon {
 public:
  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  int iItemSlot() override { return Row().itemSlot; }
  int UseDecrement() override { return 0; }

  virtual const BrennWeaponRow &Row() const = 0;
};

class CWeaponBrennAP9 : public CBrennWeapon {
 public:
  int m_iBurstShots;  // 0, or 2, 4, 6 as the three shots of a burst go out
  int m_iShell;
  unsigned short m_usAP9;
  static TYPEDESCRIPTION m_SaveData[];
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int ShouldWeaponIdle() override { return 1; }
  const BrennWeaponRow &Row() const override;

  void AP9Fire(float spread, float cycleTime, int useAutoAim);
};

class CWeaponBrennTaurus : public CBrennWeapon {
 public:
  int m_iShell;
  unsigned short m_usTaurus;
  void Precache() override;
  void PrimaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  const BrennWeaponRow &Row() const override;

  void TaurusFire(float spread, float cycleTime, int unused);
};

class CWeaponBrennChaingun : public CBrennWeapon {
 public:
  int m_fInAttack;  // 1 while the barrels spin
  int m_iShell;
  unsigned short m_usSpin;
  unsigned short m_usShot;
  static TYPEDESCRIPTION m_SaveData[];
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Holster(int skiplocal = 0) override;
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  const BrennWeaponRow &Row() const override;

  void SpinUp();
  void SpinDown();
  void Fire(float spread, float cycleTime, int unused);
};

// What the two sniper rifles share: one accurate shot at a time, a zoom with
// a green tint on the secondary button, a kick when fired unzoomed.
class CBrennRifle : public CBrennWeapon {
 public:
  int m_fInZoom;  // 1 while zoomed
  void Holster(int skiplocal = 0) override;
  void PrimaryAttack() override;
  void SecondaryAttack() override;

  virtual unsigned short Event() const = 0;
  // The second rifle's draw of an idle when the trigger finds nothing to fire.
  virtual void EmptyPull() {}
};

class CWeaponBrennSniper : public CBrennRifle {
 public:
  unsigned short m_usSniper;
  static TYPEDESCRIPTION m_SaveData[];
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Reload() override;
  void WeaponIdle() override;
  const BrennWeaponRow &Row() const override;
  unsigned short Event() const override { return m_usSniper; }
};

class CWeaponBrennBSTSniper : public CBrennRifle {
 public:
  unsigned short m_usSniper2;
  static TYPEDESCRIPTION m_SaveData[];
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Deploy() override;
  void Reload() override;
  void WeaponIdle() override;
  const BrennWeaponRow &Row() const override;
  unsigned short Event() const override { return m_usSniper2; }
  void EmptyPull() override;
};

class CWeaponBrennMedkit : public CBrennWeapon {
 public:
  int m_fInAttack;  // a dose under preparation
  static TYPEDESCRIPTION m_SaveData[];
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Holster(int skiplocal = 0) override;
  int PlayEmptySound() override;
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  const BrennWeaponRow &Row() const override;

  using CBaseEntity::Use;
  void Use();  // starts a dose
  void Heal();
};

// How the two melee tools swing: their animations, recovery and damage.
struct BrennToolSwing {
  int holsterAnim;
  int missAnims[2];  // by the swing counter's parity
  int hitAnims[3];   // the shovel picks one at random; the spanner's go by parity
  bool hitByCounter;
  float missRecovery, hitRecovery;
  float multiplayerFactor, freshFactor, repeatedFactor;  // times the crowbar's damage
};

// The shovel and the spanner swing like the crowbar: a short trace before
// the owner, a late retry after a miss, a dent in the wall a moment after a
// hit.
class CBrennTool : public CBrennWeapon {
 public:
  // Counts swings to pick their animations; unsigned, so its parity stays
  // defined past any number of swings.
  unsigned m_iSwing;
  TraceResult m_trHit;  // the last wall hit, for the dent

  void Precache() override;
  void Holster(int skiplocal = 0) override;
  void PrimaryAttack() override;

  int Swing(int first);
  // The dent of the last wall hit.
  void DentWall();
  virtual const BrennToolSwing &Tuning() const = 0;

 protected:
  // Each tool's own handlers, by which a saved game names them: the late
  // retry after a miss (Swing(0)) and the dent after a hit (DentWall).
  virtual BASEPTR SwingAgainHandler() const = 0;
  virtual BASEPTR SmackHandler() const = 0;
};

// How hard a melee blow strikes, times the crowbar's damage: the multiplayer
// factor, else the fresh one for a blow more than 1 s past the weapon's
// recovery and the repeated one for a blow in a quick series.
float BrennBlowFactor(float nextAttack, float multiplayer, float fresh, float repeated);

class CWeaponBrennShovel : public CBrennTool {
 public:
  void WeaponIdle() override;
  const BrennWeaponRow &Row() const override;
  const BrennToolSwing &Tuning() const override;

  VT_EXPORT void SwingAgain();
  VT_EXPORT void Smack();

 protected:
  BASEPTR SwingAgainHandler() const override { return static_cast<BASEPTR>(&CWeaponBrennShovel::SwingAgain); }
  BASEPTR SmackHandler() const override { return static_cast<BASEPTR>(&CWeaponBrennShovel::Smack); }
};

class CWeaponBrennSpanner : public CBrennTool {
 public:
  void WeaponIdle() override;
  const BrennWeaponRow &Row() const override;
  const BrennToolSwing &Tuning() const override;

  VT_EXPORT void SwingAgain();
  VT_EXPORT void Smack();

 protected:
  BASEPTR SwingAgainHandler() const override { return static_cast<BASEPTR>(&CWeaponBrennSpanner::SwingAgain); }
  BASEPTR SmackHandler() const override { return static_cast<BASEPTR>(&CWeaponBrennSpanner::Smack); }
};

// The flamethrower's flame: invisible, it flies straight, burns the first
// thing it touches and goes out after 1.1 s; the clients draw it from the
// message it sends when thrown.
class CBrennFlameRocket : public CBaseEntity {
 public:
  void Spawn() override;
  void Precache() override;
  static CBrennFlameRocket *FlameCreate(const Vector &origin, const Vector &angles, edict_t *owner);
  VT_EXPORT void FlameTouch(CBaseEntity *other);

 private:
  entvars_t *Attacker();
};

class CAP9Ammo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CTaurusAmmo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
// Placed as "ammo_gf_sniper" or "ammo_brenn1"; goes by the first name.
class CSniperAmmo : public CArsenalAmmo {
 public:
  void Spawn() override;

 private:
  const AmmoPickup &Pickup() const override;
};
