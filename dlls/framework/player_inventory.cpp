// The framework's selective weapon strip: the ammunition it takes by name and
// amount, and the weapons and suit a keep mask leaves the player.
#include "player.h"
#include "user_messages.h"
#include "util.h"
#include "weapons.h"

namespace {

// The ammunition a selective strip's amounts act on, in the order they come.
const char *const kStripAmmo[] = {"9mm",     "357",       "buckshot",       "bolts",  "ARgrenades", "rockets",
                                  "uranium", "Satchel Charge", "Snarks", "Trip Mine", "Hand Grenade", "Hornets"};
constexpr int kStripAmounts = sizeof(kStripAmmo) / sizeof(kStripAmmo[0]);

}  // namespace

int CBasePlayer::RemoveAmmo(const char *name, int amount) {
  if (amount == -1 || amount == -3) return amount;  // the callers' marks for "none" and "not counted"
  const int id = ::GetAmmoIndex(name);
  if (id < 0) return -1;
  int &count = m_rgAmmo[id];
  count = amount > 0 && count > amount ? count - amount : 0;
  return id;
}

void CBasePlayer::RemoveItems(int keep, int bullets, int magnum, int shotgun, int crossbow, int argrenades,
                              int rockets, int uranium, int satchels, int snarks, int tripmines, int handgrenades,
                              int hornets) {
  const int amounts[kStripAmounts] = {bullets, magnum,  shotgun, crossbow,  argrenades,   rockets,
                                      uranium, satchels, snarks, tripmines, handgrenades, hornets};
  // Hornets to leave mean the gun that makes them stays.
  if (hornets != 0) keep |= 1 << WeaponId(WEAPON_HORNETGUN);
  for (int i = 0; i < kStripAmounts; ++i) RemoveAmmo(kStripAmmo[i], amounts[i]);

  const auto kept = [keep](CBasePlayerItem *item) { return (keep & item->WeaponBit()) != 0; };
  // Drains the item's clip; one that goes loses its place and is dropped, and
  // the answer is true.
  const auto strip = [&](CBasePlayerItem *item) {
    if (CBasePlayerWeapon *weapon = item->GetWeaponPtr())
      weapon->DrainClip(this, kept(item), bullets, magnum, shotgun, crossbow, argrenades, rockets, uranium, satchels,
                        snarks, tripmines, handgrenades);
    if (kept(item)) return false;
    if (m_pLastItem == item) m_pLastItem = nullptr;
    item->Drop();
    return true;
  };
  for (CBasePlayerItem *&head : m_rgpPlayerItems) {
    if (!head) continue;
    CBasePlayerItem *before = head;
    for (CBasePlayerItem *item = head->m_pNext; item;) {
      CBasePlayerItem *next = item->m_pNext;
      if (strip(item))
        before->m_pNext = next;
      else
        before = item;
      item = next;
    }
    CBasePlayerItem *first = head;
    if (strip(first)) head = first->m_pNext;
  }

  // The keep mask's bit 0 stands for the suit.
  constexpr unsigned kSuit = 1u << 31;
  const unsigned old = static_cast<unsigned>(pev->weapons);
  unsigned bits = old & static_cast<unsigned>(keep) & ~kSuit;
  if ((old & kSuit) && !(keep & 1)) bits |= kSuit;
  pev->weapons = static_cast<int>(bits);

  CBasePlayerItem *held = m_pActiveItem;
  const bool heldTaken = held && !kept(held);
  if (held && !heldTaken) {
    CBasePlayerWeapon *weapon = held->GetWeaponPtr();
    if (weapon && !weapon->IsUseable()) weapon->m_flTimeWeaponIdle = UTIL_WeaponTimeBase();
  } else if (heldTaken) {
    ResetAutoaim();
    held->Holster(0);
    pev->viewmodel = 0;
    pev->weaponmodel = 0;
    m_pActiveItem = nullptr;
  }
  UpdateClientData();
  if (heldTaken) SendNoCurrentWeapon(this);
}
