#pragma once
// Carried items and weapons: the registries every weapon describes itself in,
// the item and weapon bases with their firing loop, items on the ground,
// ammunition pick-ups, the weapon box and the multi-damage accumulator.
//
// The weapon bases are also the client's prediction code: what the client
// runs stays free of server-only calls, and record layouts come from the
// profile's definitions.

#include <cmath>

#include "cbase.h"
#include "util.h"

class CBasePlayer;
class CBasePlayerWeapon;

// One weapon's description.
struct ItemInfo {
  int slot;
  int position;
  const char *primaryAmmoName;  // null: none
  int primaryAmmoMax;
  const char *secondaryAmmoName;
  int secondaryAmmoMax;
  const char *className;
  int clipSize;
  int id;
  int flags;
  int weight;
#if defined(VT_FRAMEWORK) && !defined(VT_HOLLOWMERE)
  const char *pszDisplayName;  // shown when the weapon is selected; null: none
#endif
};

// Where a weapon of the arsenal sits in the menu and what it is loaded with:
// its registry row apart from the names. The framework moves, loads and names
// the stock weapons its own way; both of its libraries and its client read
// the same rows.
struct WeaponRow {
  int slot;
  int position;
  int max1;  // most carried of the primary ammunition; -1 none
  int max2;  // of the secondary; -1 none
  int clip;  // -1 none
  int flags;
  int weight;
  const char *displayName;  // the framework's; null on the stock line
};
// The row of a weapon id; an all-empty row for an id without one. A library
// may give the stock weapons rows of its own (its data).
const WeaponRow &ArsenalRow(int id);
// The id a library gives the stock weapon of id `id` (the stock numbering,
// which the rows and the WEAPON_ names follow): the weapon's registry index,
// its bit in the player's weapon mask and what its messages carry.
int WeaponId(int id);
// What a weapon lying in the world or an ammunition pick-up of the class
// `className` gives: the library's own amount where it has one, else
// `lineAmount`, the code line's.
int GivenAmount(const char *className, int lineAmount);
// Fills a weapon's description from its row of the arsenal, under the id the
// library gives it; answers 1.
int DescribeWeapon(ItemInfo *info, const char *className, const char *ammo1, const char *ammo2, int id);

// One ammunition type.
struct AmmoInfo {
  const char *name;
  int id;
};

// Quillary carries its items in seven slot lists (player and weapon box).
enum { MAX_WEAPONS = 32, MAX_AMMO_SLOTS = 32, MAX_ITEM_TYPES = kItemSlots };
enum {
  ITEMFLAG_SELECT_EMPTY = 1,
  ITEMFLAG_NO_AUTO_RELOAD = 2,
  ITEMFLAG_NO_EMPTY_SWITCH = 4,
  ITEMFLAG_LIMITED = 8,
  ITEMFLAG_USED_UP = 16,
  ITEMFLAG_NO_SWITCH_TO = 32,
};
enum { WEAPON_NOCLIP = -1 };
// Weapon state in the current-weapon message.
enum { WEAPON_IS_ONTARGET = 0x40 };
// Weapon identifiers of the stock weapons.
enum { WEAPON_CROWBAR = 1, WEAPON_GLOCK = 2, WEAPON_RPG = 8 };
enum { WEAPON_GAUSS = 9, WEAPON_EGON = 10, WEAPON_SNARK = 15 };
enum { WEAPON_PYTHON = 3, WEAPON_MP5 = 4, WEAPON_SHOTGUN = 7, WEAPON_HANDGRENADE = 12 };
enum { WEAPON_CROSSBOW = 6, WEAPON_HORNETGUN = 11, WEAPON_TRIPMINE = 13, WEAPON_SATCHEL = 14 };
enum { EF_MUZZLEFLASH = 2 };
// Player buttons the weapon loop reads.
enum { IN_ATTACK = 1, IN_ATTACK2 = 0x800, IN_RELOAD = 0x2000 };
// Bullet types, passed with every shot to the damage, surface-sound and
// decal code.
enum {
  BULLET_NONE = 0,  // a blunt hit
  BULLET_PLAYER_9MM = 1,
  BULLET_PLAYER_MP5 = 2,
  BULLET_PLAYER_357 = 3,
  BULLET_PLAYER_BUCKSHOT = 4,
  BULLET_PLAYER_CROWBAR = 5,
#ifdef VT_FRAMEWORK
  BULLET_PLAYER_EXTRA = 6,  // the zombie modification's player gun
#endif
  // The monsters' types follow the players' (from 6, or 7 with the extra).
  BULLET_MONSTER_9MM,
  BULLET_MONSTER_MP5,
  BULLET_MONSTER_12MM,
};
// Engine message that plays a view-model animation.
enum { SVC_WEAPONANIM = 35 };
// Bounce sounds of an ejected shell.
enum { TE_BOUNCE_SHELL = 1, TE_BOUNCE_SHOTSHELL = 2 };
// Event playback flags.
enum { FEV_NOTHOST = 1, FEV_RELIABLE = 2, FEV_GLOBAL = 4 };
// The flags a weapon's firing event plays with: not to the shooter, whose own
// client has predicted the shot; the older revision predicts nothing, so the
// shooter's client receives its events too.
enum { FEV_FIRING = kWeaponPrediction ? FEV_NOTHOST : 0 };

// The base of everything a player carries.
class CBasePlayerItem : public CBaseAnimating {
 public:
#ifdef VT_HOLLOWMERE
  // The master that must allow a pick-up (key "master"); none: never locked.
  // A weapon saves it, an ammunition pick-up does not.
  string_t m_sMaster;
#endif
  CBasePlayer *m_pPlayer;
  CBasePlayerItem *m_pNext;
  int m_iId;

  static ItemInfo ItemInfoArray[MAX_WEAPONS];
  static AmmoInfo AmmoInfoArray[MAX_AMMO_SLOTS];
  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void SetObjectCollisionBox() override;
  CBaseEntity *Respawn() override;
#ifdef VT_HOLLOWMERE
  void KeyValue(KeyValueData *kvd) override;
  // Whether the master allows the item to be taken, tested with its carrier
  // as the activator: none for an item lying in the world.
  bool MasterAllows();
#endif
  // Removed while carried or packed, it leaves its holder's list first.
  void UpdateOnRemove() override;

  virtual int AddToPlayer(CBasePlayer *player);
  virtual int AddDuplicate(CBasePlayerItem *original) { return 0; }
  virtual int GetItemInfo(ItemInfo *info) { return 0; }
  virtual int CanDeploy() { return 1; }
  virtual int Deploy() { return 1; }
  virtual int CanHolster() { return 1; }
  virtual void Holster(int skiplocal = 0);
  virtual void UpdateItemInfo() {}
  virtual void ItemPreFrame() {}
  virtual void ItemPostFrame() {}
  virtual void Drop();
  virtual void Kill();
  virtual void AttachToPlayer(CBasePlayer *player);
  virtual int PrimaryAmmoIndex() { return -1; }
  virtual int SecondaryAmmoIndex() { return -1; }
  virtual int UpdateClientData(CBasePlayer *player) { return 0; }
  virtual CBasePlayerWeapon *GetWeaponPtr() { return nullptr; }
  virtual int iItemSlot() { return 0; }

  // On the ground.
  VT_EXPORT void DestroyItem();
  VT_EXPORT void DefaultTouch(CBaseEntity *other);
  VT_EXPORT void FallThink();
  VT_EXPORT void Materialize();
  VT_EXPORT void AttemptToMaterialize();
  void FallInit();
  void CheckRespawn();

  // The item's bit in the player's `weapons` mask; 0 for an id outside it.
  int WeaponBit() const { return m_iId > 0 && m_iId < MAX_WEAPONS ? static_cast<int>(1u << m_iId) : 0; }

  // The registry entry of this item; entry 0 (all empty) for an id outside it.
  const ItemInfo &Info() const { return ItemInfoArray[m_iId > 0 && m_iId < MAX_WEAPONS ? m_iId : 0]; }
  int iItemPosition() const { return Info().position; }
  const char *pszAmmo1() const { return Info().primaryAmmoName; }
  int iMaxAmmo1() const { return Info().primaryAmmoMax; }
  const char *pszAmmo2() const { return Info().secondaryAmmoName; }
  int iMaxAmmo2() const { return Info().secondaryAmmoMax; }
  const char *pszName() const { return Info().className; }
  int iMaxClip() const { return Info().clipSize; }
  int iWeight() const { return Info().weight; }
  int iFlags() const { return Info().flags; }
};

// A carried weapon: clip, ammunition indexes, timers and the firing loop.
class CBasePlayerWeapon : public CBasePlayerItem {
 public:
  int m_fEmptySoundReady;
  int m_fEmptyFire;
  float m_flPumpTime;
  int m_fInSpecialReload;
  float m_flNextPrimaryAttack;
  float m_flNextSecondaryAttack;
  float m_flTimeWeaponIdle;
  int m_iPrimaryAmmoType;
  int m_iSecondaryAmmoType;
  int m_iClip;
  int m_iSentClip;
  int m_iSentState;
  int m_fReloading;
  int m_iDefaultAmmo;
#ifndef VT_OLDER_BASE
  // What GetNextAttackDelay keeps of the previous shot; the older revision,
  // whose weapon base ends with m_iDefaultAmmo, has neither.
  float m_flLastDelay;
  float m_flLastShotTime;
#endif

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  int AddToPlayer(CBasePlayer *player) override;
  int AddDuplicate(CBasePlayerItem *original) override;
  int CanDeploy() override;
  void Holster(int skiplocal = 0) override;
  void ItemPostFrame() override;
  int PrimaryAmmoIndex() override { return m_iPrimaryAmmoType; }
  int SecondaryAmmoIndex() override { return -1; }
  int UpdateClientData(CBasePlayer *player) override;
  CBasePlayerWeapon *GetWeaponPtr() override { return this; }

  virtual int ExtractAmmo(CBasePlayerWeapon *weapon);
  virtual int ExtractClipAmmo(CBasePlayerWeapon *weapon);
  virtual int AddWeapon() {
    ExtractAmmo(this);
    return 1;
  }
  virtual int PlayEmptySound();
  virtual void ResetEmptySound() { m_fEmptySoundReady = 1; }
  virtual void SendWeaponAnim(int anim, int skiplocal = 1, int body = 0);
  virtual int IsUseable();
  virtual void PrimaryAttack() {}
  virtual void SecondaryAttack() {}
  virtual void Reload() {}
  virtual void WeaponIdle() {}
  virtual void RetireWeapon();
  // The last of a thrown or placed weapon is gone as it is put away: the
  // player loses its bit at once, and the item is destroyed
  // (DestroyExhausted): at once on the stock line, on the next frame through
  // its think in the framework, never inside the call that used it up.
  void RetireExhausted();
  void DestroyExhausted();
  virtual int ShouldWeaponIdle() { return 0; }
  virtual int UseDecrement() { return 0; }
#ifdef VT_FRAMEWORK
  // The weapon clock: a weapon's own think counts from the weapon time base,
  // the clock its timers run on (0 on the framework's lines), so a delay of
  // 0.1 lies in the past and the think runs on the next frame.
  using CBaseEntity::SetNextThink;
  void SetNextThink(float delay) override { m_fNextThink = pev->nextthink = UTIL_WeaponTimeBase() + delay; }
#ifndef VT_HOLLOWMERE
  // The notice "<display name> selected..." on the owner's screen.
  void UpdateItemInfo() override;
#endif
  // Takes rounds out of the clip when a map strips the player's weapons: the
  // amount for the clip's ammunition among "9mm", "357", "buckshot", "bolts",
  // "ARgrenades", "rockets", "uranium", "Satchel Charge", "Snarks",
  // "Trip Mine" and "Hand Grenade" (more than 0: that many; 0 or -1: all;
  // below -1: none); unless kept, the player then carries what the clip holds.
  void DrainClip(CBasePlayer *player, int keep, int i9mm, int i357, int iBuck, int iBolt, int iARGren, int iRock,
                 int iUranium, int iSatchel, int iSnark, int iTrip, int iGren);
#endif

  int DefaultDeploy(const char *viewModel, const char *weaponModel, int anim, const char *animExtension,
                    int skiplocal = 0, int body = 0);
  int DefaultReload(int clipSize, int anim, float delay, int body = 0);
  int AddPrimaryAmmo(int count, const char *name, int clipSize, int maxCarry);
  int AddSecondaryAmmo(int count, const char *name, int maxCarry);
  // The next attack time after a delay: the code line carries a late shot's
  // overshoot into the next; the older revision sets the time base plus the
  // delay.
  float GetNextAttackDelay(float delay);
  void PrintState();

 private:
  // Seconds from now in the weapon's clock: 0 for a decrementing weapon.
  float Now() { return UseDecrement() ? 0.0f : gpGlobals->time; }
  int PlayerAmmo(int index) const;
  void PlayClipSound();
};

// Ammunition lying in the world. Hollowmere's is an item (its master, its
// slot from the item information it lacks, its item record when saved).
#ifdef VT_HOLLOWMERE
class CBasePlayerAmmo : public CBasePlayerItem {
#else
class CBasePlayerAmmo : public CBaseEntity {
#endif
 public:
  void Spawn() override;
  CBaseEntity *Respawn() override;
  virtual int AddAmmo(CBaseEntity *other) { return 1; }

  VT_EXPORT void DefaultTouch(CBaseEntity *other);
  VT_EXPORT void Materialize();
};

// A pick-up holding weapons and named ammunition: what a dead player leaves,
// what a thrown weapon travels in, or what a map places with ammunition keys.
class CWeaponBox : public CBaseEntity {
 public:
  CBasePlayerItem *m_rgpPlayerItems[MAX_ITEM_TYPES];
  string_t m_rgiszAmmo[MAX_AMMO_SLOTS];
  int m_rgAmmo[MAX_AMMO_SLOTS];
  int m_cAmmoTypes;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void SetObjectCollisionBox() override;
  void Touch(CBaseEntity *other) override;

  int PackWeapon(CBasePlayerItem *weapon);
  void UnpackWeapon(CBasePlayerItem *weapon);
  int PackAmmo(string_t name, int count);
  int GiveAmmo(int count, const char *name, int max, int *index = nullptr);
  int HasWeapon(CBasePlayerItem *check);
  int IsEmpty();
  VT_EXPORT void Kill();
};

// The damage of one attack summed per target: many traces, one TakeDamage.
// The target is a handle, so an entity removed in the middle of an attack is
// never damaged through a stale pointer.
struct MULTIDAMAGE {
  EHANDLE target;
  float total;
  int damageBits;
};
extern MULTIDAMAGE gMultiDamage;

void ClearMultiDamage();
void AddMultiDamage(entvars_t *inflictor, CBaseEntity *entity, float damage, int damageBits);
void ApplyMultiDamage(entvars_t *inflictor, entvars_t *attacker);

// Shot effects.
void SpawnBlood(const Vector &position, int bloodColor, float damage);
int DamageDecal(CBaseEntity *entity, int damageBits);
void DecalGunshot(TraceResult *trace, int bulletType);
void EjectBrass(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType);

// What a weapon is loaded with where libraries differ: its clip (what its
// clip on the ground gives too), the most of its ammunition a player carries,
// and what a weapon lying in the world carries.
struct WeaponLoad {
  int clip;
  int maxCarry;
  int worldAmmo;
};

// The registries, rebuilt at every map start with the weapons' precache.
void W_Precache();
// What a line's weapon precache registers, in the order that fixes every
// ammunition index (a library's data may give its own).
struct PrecachedWeapon {
  const char *className;
  bool weapon;  // else an ammunition pick-up
};
struct WeaponPrecacheList {
  const PrecachedWeapon *entries;
  int count;
};
// Clears the registries and fills them from the list: the items, the
// weapons and pick-ups in order, the weapon box in deathmatch, then the
// shared weapon effects and what the library's data adds to them.
void PrecacheWeaponRegistry(const WeaponPrecacheList &list);
void UTIL_PrecacheOtherWeapon(const char *className);
void AddAmmoNameToAmmoRegistry(const char *name);
int MaxAmmoCarry(string_t name);
// The registry index of an ammunition name (1..31, any letter case); -1 for
// none or an unknown one.
int GetAmmoIndex(const char *name);
// Whether an attack whose time is attackTime may fire at curTime. A
// predicted weapon's timer counts in whole milliseconds, so the server and
// the predicting client fire on the same command whatever float residue the
// countdown leaves.
inline bool CanAttack(float attackTime, float curTime, int isPredicted) {
  if (!isPredicted) return curTime >= attackTime;
  return std::floor(attackTime * 1000.0f) / 1000.0f <= 0.0f;
}

// Whether the weapons play by the multiplayer rules: the rules' answer on the
// server, the engine's count of client slots on a predicting client.
bool WeaponsInMultiplayer();

// Takes rounds from the player's store of a type; a type outside the store
// (a predicting client reads it from the network) takes nothing.
void TakePlayerAmmo(CBasePlayer *player, int type, int count);

// The saved record of a weapon class of its own; the client's prediction
// saves nothing.
#if VT_CLIENT_WEAPONS
#define IMPLEMENT_WEAPON_SAVERESTORE(derived, base) \
  int derived::Save(CSave &) { return 1; }         \
  int derived::Restore(CRestore &) { return 1; }
#else
#define IMPLEMENT_WEAPON_SAVERESTORE(derived, base) IMPLEMENT_SAVERESTORE(derived, base)
#endif

extern int giAmmoIndex;
extern int g_sModelIndexFireball;
extern int g_sModelIndexWExplosion;
extern int g_sModelIndexSmoke;
extern short g_sModelIndexLaser;  // the route viewer draws its beams with it too
extern int g_sModelIndexLaserDot;
extern const char *g_pModelNameLaser;
// Set while the give-everything cheat hands out items.
extern int gEvilImpulse101;

// A carried count of ammunition by index; null for an index outside the
// table (on the client the index comes from the server's message).
template <int N>
int *AmmoCount(int (&ammo)[N], int index) {
  return index >= 0 && index < N ? &ammo[index] : nullptr;
}

// One idle animation a weapon may play after a random draw up to `upTo`,
// and the seconds until the next idle.
struct IdleChoice {
  float upTo;
  int anim;
  float next;
};
// The choice a draw falls on; the last one takes every draw beyond.
template <int N>
const IdleChoice &PickIdle(const IdleChoice (&choices)[N], float draw) {
  for (const IdleChoice &choice : choices)
    if (draw <= choice.upTo) return choice;
  return choices[N - 1];
}

// The direction of `v`; straight up for a zero vector, as projectiles steer.
inline Vector UnitOrUp(const Vector &v) { return v.Length() == 0 ? Vector(0, 0, 1) : v.Normalize(); }

// A projectile's owner field while it still names the entity `launcher` was
// taken from; cleared, and null, once that entity is gone (its slot may hold
// a new entity by then).
edict_t *LiveOwner(entvars_t *pev, const EHANDLE &launcher);
