#pragma once
// The player's arsenal beyond the pistol: the crowbar, the hand grenade, the
// revolver, the automatic rifle with its launcher, the shotgun and the rocket
// launcher with its rocket and laser spot, and their ammunition.

#include "grenade.h"
#include "weapons.h"

class CCrowbar : public CBasePlayerWeapon {
 public:
  // Counts swings to pick their animations; unsigned, so its parity stays
  // defined past any number of swings.
  unsigned m_iSwingCount;
  TraceResult m_trLastHit;
  unsigned short m_usCrowbarEvent;
#ifdef VT_QUILLARY
  // Quillary's crowbar is wound up while the attack is held and strikes when
  // it is let go. Not saved.
  enum { kCrowbarAtRest = 0, kCrowbarWindingUp = 1, kCrowbarWoundUp = 2 };
  int m_iSwingState;
#endif

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 1; }
  void PrimaryAttack() override;
  // Only the later revision idles; the stock crowbar keeps the base's.
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  int Swing(int first);
  VT_EXPORT void SwingAgain();
  VT_EXPORT void Smack();

  // Where the revisions part: the refire time after a hit, and what follows
  // every swing but one that killed.
  float HitRefireTime();
  void AfterSwing();
  // A swing's trace (`tr`, from `source` to `end`), its event on the first
  // swing and, on a miss, its timing; true on a hit, whose animations it
  // plays.
  bool SwingLands(int first, TraceResult *tr, Vector *source, Vector *end);
};

// A melee swing's trace from the player's gun position 32 units along his
// view (without punch), widened on the server to the head hull when the line
// slips past; `source` and `end` are where it ran (the end moves to a hull
// hit).
TraceResult MeleeReach(CBasePlayer *player, Vector *source, Vector *end);
#if !VT_CLIENT_WEAPONS
// What a melee weapon sounds like striking flesh (three) and a wall (two).
struct MeleeSounds {
  const char *const *flesh;
  const char *const *wall;
};
const MeleeSounds &CrowbarSounds();
// The blow of a crowbar swing that met something: `damage` to a hit entity,
// the flesh sound on a creature, the surface's sound on anything else (whose
// trace `wallHit` keeps for the dent, and `wallEntity`, when given, the
// entity it names), and the player's weapon volume. False when the blow left
// a creature dead: the swing ends there.
bool CrowbarBlow(CBasePlayer *player, TraceResult &tr, const Vector &source, const Vector &end, float damage,
                 TraceResult *wallHit, const MeleeSounds &sounds = CrowbarSounds(), EHANDLE *wallEntity = nullptr);
// The three sounds of a blow on the flesh of a creature a line gives its own
// (null: the weapon's own flesh sounds).
const char *const *MeleeFleshSounds(CBaseEntity *hit);
#endif
// Refines a hull hit into the line hit nearest to the source.
void FindHullIntersection(const Vector &source, TraceResult &trace, const float *mins, const float *maxs,
                          edict_t *ignore);

class CHandGrenade : public CBasePlayerWeapon {
 public:
#ifdef VT_OLDER_BASE
  // The code line keeps these on the entity base for prediction; not saved.
  float m_flStartThrow;
  float m_flReleaseThrow;
#endif
  void Spawn() override;
  void Precache() override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  int CanHolster() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 5; }
  void PrimaryAttack() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  void Throw();
  // Which throw times a throw clears: the revisions differ.
  void ClearThrowTimes();
  // What a library's charge looks like in the world, in the hand and on the
  // player, and the timed charge a throw makes.
  struct Models {
    const char *world, *view, *player;
  };
  static const Models &Look();
  static CGrenade *ShootTimed(entvars_t *owner, Vector start, Vector velocity, float fuse);
  // The most grenades carried and the grenades of one lying in the world.
  static const WeaponLoad &Load();
};

class CPython : public CBasePlayerWeapon {
 public:
  float m_flReloadSoundTime;
  int m_fZoomed;
  unsigned short m_usRevolverEvent;

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 2; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  void ZoomOut();
  // The rapid, wider shot of a line whose revolver has no zoom.
  void RapidFire();

#ifdef VT_GNAWFIELD
  // Gnawfield saves the pending reload sound, so it still plays after a load.
  static TYPEDESCRIPTION m_SaveData[];
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
#endif
};

class CMP5 : public CBasePlayerWeapon {
 public:
  // Put away with the holster animation where the library says so
  // (Hollowmere), else as the weapon base does.
  void Holster(int skiplocal = 0) override;
  int m_iShellModel;
  unsigned short m_usRifleEvent;
  unsigned short m_usLauncherEvent;

  // Where a library's launcher differs: what it precaches for a launch and
  // what the shooter sees and hears of one (the code line's firing event).
  void PrecacheLauncher();
  void LauncherFired();
  // The rounds of a rifle found in the world (Quillary's AK47 is partly
  // spent in single player) and the models of the grenade and the clip.
  int FoundRounds();
  void PrecacheClipAndGrenade();

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
#ifndef VT_QUILLARY
  // Quillary's AK47 has no launcher: it keeps the base's answer (none), so
  // rifle grenades alone never keep it in hand.
  int SecondaryAmmoIndex() override { return m_iSecondaryAmmoType; }
#endif
  int iItemSlot() override { return 3; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }
};

// A rifle's contact grenade: refused under water (which holds the primary
// attack back) or without a grenade, with the empty click; else launched from
// the player's eyes. What follows a launch: the launcher's timers and the
// suit's warning after the last grenade.
bool LaunchRifleGrenade(CBasePlayerWeapon &gun);
void AfterRifleGrenade(CBasePlayerWeapon &gun);

class CShotgun : public CBasePlayerWeapon {
 public:
  void Holster(int skiplocal = 0) override;  // as the rifle
  float m_flNextReload;
  int m_iShellModel;
  unsigned short m_usDoubleFireEvent;
  unsigned short m_usSingleFireEvent;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void ItemPostFrame() override;
  int iItemSlot() override { return 3; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  struct Load;
  void Fire(const Load &load);
};

class CLaserSpot : public CBaseEntity {
 public:
  void Spawn() override;
  void Precache() override;
#ifdef VT_FRAMEWORK
  // Saved with the game: a spot hidden until revived stays hidden after a
  // load, and whoever holds it finds it again.
  int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
#else
  int ObjectCaps() override { return FCAP_DONT_SAVE; }
#endif

  // Hides the spot: for that many seconds, or with -1 until it is revived.
  void Suspend(float seconds);
  VT_EXPORT void Revive();
  static CLaserSpot *CreateSpot();
  // A spot showing the named sprite in place of the laser dot.
  static CLaserSpot *CreateSpot(const char *spriteName);
};

class CRpg : public CBasePlayerWeapon {
 public:
  // Held as a handle: the spot is an entity of its own that anything may
  // remove, and it is never saved.
  EHANDLE m_pLaserSpot;
  int m_fSpotActive;
  int m_cActiveRockets;
  unsigned short m_usRpgEvent;

  static TYPEDESCRIPTION m_SaveData[];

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
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int ShouldWeaponIdle() override { return 1; }
  // The idle that follows the fidget animation.
  float FidgetIdle();
  int UseDecrement() override { return kWeaponPrediction; }

  void UpdateSpot();
  void KillSpot();
  CLaserSpot *Spot() const;
  // The rockets it counts that are still in the world (see rpg.cpp).
  int ActiveRockets();
};

class CRpgRocket : public CGrenade {
 public:
  int m_iTrailSprite;
  float m_flIgniteTime;
  EHANDLE m_hLauncher;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Explode(TraceResult *tr, int bitsDamageType) override;
  // A rocket removed by anything but its own blast still frees its launcher.
  void UpdateOnRemove() override;

  VT_EXPORT void IgniteThink();
  VT_EXPORT void FollowThink();
  VT_EXPORT void RocketTouch(CBaseEntity *other);

  void ReleaseLauncher();
  // What follows the grenade's explosion as the rocket touches, and what it
  // precaches for that: nothing on the stock line.
  void PrecacheSecondBlast();
  void SecondBlast();
#if defined(VT_FRAMEWORK) && !VT_CLIENT_WEAPONS
  // The framework's rocket ends in a second, larger blast and a glow.
  int m_iRingSprite;
  int m_iBlastSprite;
  int m_iGlowSprite;
  VT_EXPORT void AfterGlow();
#endif
  static CRpgRocket *CreateRpgRocket(const Vector &origin, const Vector &angles, CBaseEntity *owner, CRpg *launcher);
};

// What an ammunition pick-up of the arsenal is: its model and the rounds it
// gives (more in multiplayer for some), up to the carry limit.
struct AmmoPickup {
  const char *model;
  const char *ammo;
  int count;
  int multiplayerCount;
  int max;
};

class CArsenalAmmo : public CBasePlayerAmmo {
 public:
  void Spawn() override;
  void Precache() override;
  int AddAmmo(CBaseEntity *other) override;
  virtual const AmmoPickup &Pickup() const = 0;
};

class CPythonAmmo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMP5AmmoClip : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMP5Chainammo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMP5AmmoGrenade : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CShotgunAmmo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CRpgAmmo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
// The rifle's magazine and ammunition chain: a line with other rounds for the
// rifle replaces these, never Pickup, which holds the classes' tables of
// operations and so must be defined once.
const AmmoPickup &RifleClipPickup();
const AmmoPickup &RifleChainPickup();

// Fills a weapon's description; answers 1.
int DescribeWeapon(ItemInfo *info, const char *className, const char *ammo1, int max1, const char *ammo2, int max2,
                   int clip, int slot, int position, int id, int flags, int weight);
