#pragma once
// What the player, the rules and the HUD updates use of carried weapons: the
// item base with its registries. The weapons themselves build on it.

#include "cbase.h"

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
};

// One ammunition type.
struct AmmoInfo {
  const char *name;
  int id;
};

enum { MAX_WEAPONS = 32, MAX_AMMO_SLOTS = 32, MAX_ITEM_TYPES = 6 };
enum { ITEMFLAG_USED_UP = 16, ITEMFLAG_NO_SWITCH_TO = 32 };

// The base of everything a player carries.
class CBasePlayerItem : public CBaseAnimating {
 public:
  CBasePlayer *m_pPlayer;
  CBasePlayerItem *m_pNext;
  int m_iId;

  static ItemInfo ItemInfoArray[MAX_WEAPONS];
  static AmmoInfo AmmoInfoArray[MAX_AMMO_SLOTS];

  virtual int AddToPlayer(CBasePlayer *player);
  virtual int AddDuplicate(CBasePlayerItem *original) { return 0; }
  virtual int GetItemInfo(ItemInfo *info) { return 0; }
  virtual int CanDeploy() { return 1; }
  virtual int Deploy() { return 1; }
  virtual int CanHolster() { return 1; }
  virtual void Holster(int skiplocal = 0) {}
  virtual void UpdateItemInfo() {}
  virtual void ItemPreFrame() {}
  virtual void ItemPostFrame() {}
  virtual void Drop();
  virtual void Kill();
  virtual void AttachToPlayer(CBasePlayer *player) {}
  virtual int PrimaryAmmoIndex() { return -1; }
  virtual int SecondaryAmmoIndex() { return -1; }
  virtual int UpdateClientData(CBasePlayer *player) { return 0; }
  virtual CBasePlayerWeapon *GetWeaponPtr() { return nullptr; }
  virtual int iItemSlot() { return 0; }

  int iFlags() const { return ItemInfoArray[ValidId()].flags; }
  int iWeight() const { return ItemInfoArray[ValidId()].weight; }
  const char *pszAmmo1() const { return ItemInfoArray[ValidId()].primaryAmmoName; }
  int iMaxAmmo1() const { return ItemInfoArray[ValidId()].primaryAmmoMax; }

 private:
  int ValidId() const { return m_iId > 0 && m_iId < MAX_WEAPONS ? m_iId : 0; }
};

// Ammunition lying in the world.
class CBasePlayerAmmo : public CBaseEntity {};
