// The player's inventory: six slot lists of carried items, the weapon in hand
// and the one before it, ammunition by type, and what happens to them on
// selection, pick-up, drop and death.
#include <cmath>

#include "client.h"
#include "game.h"
#include "gamerules.h"
#include "player.h"
#include "profile_hooks.h"
#include "satchel.h"
#include "skilldata.h"
#include "user_messages.h"
#include "util.h"
#include "weapons.h"

// Keeps the linked lists of carried items, one list per slot, together with the ammunition counts,
// the weapon timers and the autoaim. Items enter through AddPlayerItem and leave through
// RemovePlayerItem or RemoveAllItems; these and the select methods must keep m_pActiveItem and
// m_pLastItem pointing at carried items or at null. SwitchWeapon is the shared step that changes
// the weapon in hand. On death PackDeadPlayerItems moves the chosen items and ammunition into a
// box before RemoveAllItems clears the rest. The flag below is set while impulse 101 hands out
// items, and makes AddPlayerItem destroy those it refuses.
int gEvilImpulse101 = 0;

namespace {

constexpr float kDeadBoxLifetime = 120;
constexpr float kDeadBoxSpeedFactor = 1.2f;
constexpr float kDropDistance = 10;
constexpr float kDropSpeed = 400;
constexpr int kMaxPackedWeapons = 32;
constexpr int kSuitBit = 31;
constexpr int EF_LIGHT_BITS = EF_DIMLIGHT;
constexpr int kSkillEasy = 1;
constexpr int kSkillHard = 3;

// The weapon-timer floors: the primary attack may rest at -1, which the
// crowbar reads as "not swung for a while".
constexpr float kPrimaryFloor = -1.0f;
constexpr float kTimerFloor = -0.001f;
// A timer set to exactly this value is on hold: CountDownWeaponTimers leaves it alone until other
// code sets it anew.
constexpr float kTimerHeld = 1000.0f;

// Takes one frame off a timer without passing the floor: 0.005 less a frame of 0.01 would be
// -0.005, and with kTimerFloor it stops at -0.001.
float CountDown(float value, float frameTime, float floor) {
  const float next = value - frameTime;
  return next < floor ? floor : next;
}

// Guards every use of iItemSlot as an index into m_rgpPlayerItems.
bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_PLAYER_ITEM_TYPES; }

int MinInt(int a, int b) { return a < b ? a : b; }

}  // namespace

void SendNoCurrentWeapon(CBasePlayer *player) {
  g_engfuncs.message_begin(MSG_ONE, gmsgCurWeapon, nullptr, player->edict());
  g_engfuncs.write_byte(0);
  g_engfuncs.write_byte(0);
  g_engfuncs.write_byte(0);
  g_engfuncs.message_end();
}

// --- taking items in and out -------------------------------------------------------

int CBasePlayer::HasPlayerItem(CBasePlayerItem *check) {
  // Items match by class name, so a second crowbar counts as carried even though it is another
  // entity.
  if (!check) return 0;
  const int slot = check->iItemSlot();
  if (!ValidSlot(slot)) return 0;
  for (CBasePlayerItem *item = m_rgpPlayerItems[slot]; item; item = item->m_pNext)
    if (FClassnameIs(item->pev, STRING(check->pev->classname))) return 1;
  return 0;
}

// An id does not tell the slot, so all the lists are searched.
int CBasePlayer::HasPlayerItemFromID(int id) {
  for (CBasePlayerItem *list : m_rgpPlayerItems)
    for (CBasePlayerItem *item = list; item; item = item->m_pNext)
      if (item->m_iId == id) return 1;
  return 0;
}

// Shared by pick-ups, switches and selections: the old weapon goes away, the
// new one comes up with its forced draw animation.
int CBasePlayer::SwitchWeapon(CBasePlayerItem *weapon) {
  // A refusal comes before any change, so the old weapon stays in hand. CanHolster is not asked
  // here, and m_pLastItem is not touched; both are left to the caller.
  if (!weapon->CanDeploy()) return 0;
  ResetAutoaim();
  if (m_pActiveItem) m_pActiveItem->Holster(0);
  m_pActiveItem = weapon;
  // The mark is up only while Deploy runs, which is how Deploy can tell a forced draw from any
  // other.
  weapon->pev->old_buttons = 1;
  weapon->Deploy();
  weapon->pev->old_buttons = 0;
  return 1;
}

// Returns 1 only when the item itself joins the lists. A duplicate returns 0 even when
// AddDuplicate accepted it, since the item held before stays and the new one is killed.
int CBasePlayer::AddPlayerItem(CBasePlayerItem *item) {
  const int slot = item->iItemSlot();
  if (!ValidSlot(slot)) return 0;
  for (CBasePlayerItem *held = m_rgpPlayerItems[slot]; held; held = held->m_pNext) {
    if (!FClassnameIs(held->pev, STRING(item->pev->classname))) continue;
    if (item->AddDuplicate(held)) {
      g_pGameRules->PlayerGotWeapon(this, item);
      item->CheckRespawn();
      held->UpdateItemInfo();
      if (m_pActiveItem) m_pActiveItem->UpdateItemInfo();
      item->Kill();
    } else if (gEvilImpulse101) {
      // Outside the cheat a refused duplicate is left as it is; during it, the item was made just
      // for this player and would be left over.
      item->Kill();
    }
    // The first item of the same class settles the matter, which keeps the lists to one item per
    // class.
    return 0;
  }

  if (!item->AddToPlayer(this)) {
    if (gEvilImpulse101) item->Kill();
    return 0;
  }
  g_pGameRules->PlayerGotWeapon(this, item);
  item->CheckRespawn();
  // The new item becomes the head of its slot's list. It is linked only after AddToPlayer has
  // agreed, and before SwitchWeapon can make it the active item.
  item->m_pNext = m_rgpPlayerItems[slot];
  m_rgpPlayerItems[slot] = item;
  if (g_pGameRules->FShouldSwitchWeapon(this, item) && item->CanDeploy()) SwitchWeapon(item);
  return 1;
}

// Unlinks the item but does not delete it. Its pending think is cancelled first, and with
// callHolster at 0 the weapon in hand is taken away without its Holster call.
int CBasePlayer::RemovePlayerItem(CBasePlayerItem *item, int callHolster) {
  item->pev->nextthink = 0;
  item->SetThink(nullptr);
  if (m_pActiveItem == item) {
    ResetAutoaim();
    if (callHolster) item->Holster(0);
    StopHolsteredItem(item);
    m_pActiveItem = nullptr;
    pev->viewmodel = 0;
    pev->weaponmodel = 0;
  }
  // Cleared even if the item turns out to be in no list, so that SelectLastItem cannot bring back
  // a removed item.
  if (m_pLastItem == item) m_pLastItem = nullptr;

  const int slot = item->iItemSlot();
  if (!ValidSlot(slot)) return 0;
  // Walking the links rather than the items lets the head be removed like any other. To take B out
  // of A, B, C, link ends at A's m_pNext, which is then set to C.
  for (CBasePlayerItem **link = &m_rgpPlayerItems[slot]; *link; link = &(*link)->m_pNext) {
    if (*link == item) {
      *link = item->m_pNext;
      return 1;
    }
  }
  return 0;
}

// On the stock line what the holster scheduled goes on.
VT_REPLACEABLE void StopHolsteredItem(CBasePlayerItem *) {}

void CBasePlayer::SelectItem(const char *itemName) {
  if (!itemName) return;
  CBasePlayerItem *found = nullptr;
  for (int i = 0; i < MAX_PLAYER_ITEM_TYPES && !found; ++i)
    for (CBasePlayerItem *item = m_rgpPlayerItems[i]; item && !found; item = item->m_pNext)
      if (FClassnameIs(item->pev, itemName)) found = item;
  // CanDeploy is asked before m_pLastItem changes, so a refused selection leaves both pointers as
  // they were.
  if (!found || found == m_pActiveItem || !found->CanDeploy()) return;
  // This must come before SwitchWeapon, which overwrites m_pActiveItem.
  m_pLastItem = m_pActiveItem;
  SwitchWeapon(found);
  found->UpdateItemInfo();
}

// Swaps the two weapons, so calling it twice returns to the first. With a shotgun in hand and the
// crowbar as last item, it ends with the crowbar in hand and the shotgun as last item.
void CBasePlayer::SelectLastItem() {
  if (!m_pLastItem) return;
  if (m_pActiveItem && !m_pActiveItem->CanHolster()) return;
  if (!m_pLastItem->CanDeploy()) return;
  CBasePlayerItem *previous = m_pActiveItem;
  CBasePlayerItem *next = m_pLastItem;
  SwitchWeapon(next);
  m_pLastItem = previous;
  next->UpdateItemInfo();
}

// --- ammunition -------------------------------------------------------------------

int CBasePlayer::GetAmmoIndex(const char *name) { return ::GetAmmoIndex(name); }

// A bad index gives -1, which a caller can tell from 0, a valid type that has run out.
int CBasePlayer::AmmoInventory(int index) {
  if (index < 0 || index >= MAX_PLAYER_AMMO_SLOTS) return -1;
  return m_rgAmmo[index];
}

// Returns the ammunition's index, or -1 when there is no name, the rules refuse or the type is
// unknown. An index does not prove that anything was added.
int CBasePlayer::GiveAmmo(int amount, const char *name, int max) {
  if (!name) return -1;
  if (!g_pGameRules->CanHaveAmmo(this, name, max)) return -1;
  const int index = GetAmmoIndex(name);
  if (index < 0) return -1;
  // Only what fits is taken: holding 240 of at most 250, a gift of 50 adds 10. A count already at
  // or over the maximum gives zero or less and ends below.
  const int added = MinInt(amount, max - m_rgAmmo[index]);
  if (added <= 0) return index;
  m_rgAmmo[index] += added;
  if (gmsgAmmoPickup) {
    g_engfuncs.message_begin(MSG_ONE, gmsgAmmoPickup, nullptr, edict());
    g_engfuncs.write_byte(index);
    g_engfuncs.write_byte(added);
    g_engfuncs.message_end();
  }
  TabulatePredictedAmmo();
  return index;
}

// Lets callers stay free of the build switch; with VT_OLDER_BASE defined it does nothing.
void CBasePlayer::TabulatePredictedAmmo() {
#ifndef VT_OLDER_BASE
  TabulateAmmo();
#endif
}

#ifndef VT_OLDER_BASE
// Copies the counts into one named field per type. m_rgAmmo remains the real store, so a change
// made there shows in these fields only after another call.
void CBasePlayer::TabulateAmmo() {
  ammo_9mm = AmmoInventory(GetAmmoIndex("9mm"));
  ammo_357 = AmmoInventory(GetAmmoIndex("357"));
  ammo_bolts = AmmoInventory(GetAmmoIndex("bolts"));
  ammo_buckshot = AmmoInventory(GetAmmoIndex("buckshot"));
  ammo_rockets = AmmoInventory(GetAmmoIndex("rockets"));
  ammo_uranium = AmmoInventory(GetAmmoIndex("uranium"));
  ammo_hornets = AmmoInventory(GetAmmoIndex("Hornets"));
  ammo_argrens = AmmoInventory(GetAmmoIndex("ARgrenades"));
}
#endif

// --- dropping and losing everything ------------------------------------------------

void CBasePlayer::DropPlayerItem(const char *itemName) {
  if (!g_pGameRules->IsMultiplayer() || g_engfuncs.cvar_float("mp_weaponstay") > 0) return;
  // An empty name means the same as none: the weapon in hand is dropped.
  if (itemName && !*itemName) itemName = nullptr;

  CBasePlayerItem *weapon = nullptr;
  for (int i = 0; i < MAX_PLAYER_ITEM_TYPES && !weapon; ++i) {
    for (CBasePlayerItem *item = m_rgpPlayerItems[i]; item && !weapon; item = item->m_pNext) {
      if (itemName ? FClassnameIs(item->pev, itemName) : item == m_pActiveItem) weapon = item;
    }
  }
  if (!weapon) return;
  // If the rules offer no other weapon, the drop is called off before anything has changed.
  if (!g_pGameRules->GetNextBestWeapon(this, weapon)) return;

  UTIL_MakeVectors(pev->angles);
  pev->weapons &= ~weapon->WeaponBit();

  Vector angles = pev->angles;
  // Only the yaw is kept, so the box does not tilt with the player.
  angles.x = angles.z = 0;
  auto *box = static_cast<CWeaponBox *>(
      CBaseEntity::Create("weaponbox", pev->origin + gpGlobals->forward * kDropDistance, angles, edict()));
  if (!box) return;
  box->PackWeapon(weapon);
  box->pev->velocity = gpGlobals->forward * kDropSpeed;

  const int index = GetAmmoIndex(weapon->pszAmmo1());
  if (index < 0) return;
  // A weapon that is used up with its ammunition takes the whole count along; any other takes
  // half, so 50 rounds become 25 in the box and 25 kept. PackAmmo has to come first, as it reads
  // the count that the next line lowers.
  if (weapon->iFlags() & ITEMFLAG_USED_UP) {
    box->PackAmmo(MAKE_STRING(weapon->pszAmmo1()), m_rgAmmo[index]);
    m_rgAmmo[index] = 0;
  } else {
    box->PackAmmo(MAKE_STRING(weapon->pszAmmo1()), m_rgAmmo[index] / 2);
    m_rgAmmo[index] /= 2;
  }
}

// Strips the player of weapons and ammunition, and of the suit too if asked, then updates the
// client at once. PackDeadPlayerItems must finish packing before it calls this, because the lists
// and counts are empty afterwards.
void CBasePlayer::RemoveAllItems(int removeSuit) {
  if (m_pActiveItem) {
    ResetAutoaim();
    m_pActiveItem->Holster(0);
    m_pActiveItem = nullptr;
  }
  m_pLastItem = nullptr;

  if (CBaseEntity *tank = m_pTank) tank->Use(this, this, USE_OFF, 0);
  // Sets the train value to 0 and marks it as new, so the UpdateClientData call below sends that
  // 0.
  m_iTrain = TRAIN_NEW;

  for (CBasePlayerItem *&list : m_rgpPlayerItems) {
    CBasePlayerItem *item = list;
    while (item) {
      // The next pointer is read before Drop, since the item may not be usable after it.
      CBasePlayerItem *next = item->m_pNext;
      item->Drop();
      item = next;
    }
    list = nullptr;
  }
  m_pActiveItem = nullptr;

  pev->viewmodel = 0;
  pev->weaponmodel = 0;
  if (removeSuit) {
    pev->weapons = 0;
    pev->effects &= ~EF_LIGHT_BITS;
  } else {
    // Keeps the suit's bit and clears every weapon's. The shift is unsigned because 1 shifted by
    // 31 does not fit a signed int.
    pev->weapons &= static_cast<int>(1u << kSuitBit);
  }
  for (int &ammo : m_rgAmmo) ammo = 0;

#ifndef VT_QUILLARY  // Quillary's charges stay live
  if (g_engfuncs.cvar_float("satchelfix") != 0) DeactivateSatchels(this);
#endif

  // Sent from here so that the emptied state goes out at once; the message that no weapon is in
  // hand follows it.
  UpdateClientData();
  SendNoCurrentWeapon(this);
}

// Decides first what to pack, then makes the box, then clears the player. Where the rules drop
// neither guns nor ammunition, no box is made.
void CBasePlayer::PackDeadPlayerItems() {
  const int weaponRules = g_pGameRules->DeadPlayerWeapons(this);
  const int ammoRules = g_pGameRules->DeadPlayerAmmo(this);
  if (weaponRules == GR_PLR_DROP_GUN_NO && ammoRules == GR_PLR_DROP_AMMO_NO) {
    RemoveAllItems(1);
    return;
  }

  // Items are gathered before any is packed, so this walk does not depend on what PackWeapon does
  // to the lists.
  CBasePlayerItem *packWeapons[kMaxPackedWeapons] = {};
  int packedWeapons = 0;
  for (CBasePlayerItem *list : m_rgpPlayerItems) {
    for (CBasePlayerItem *item = list; item && packedWeapons < kMaxPackedWeapons; item = item->m_pNext) {
      if (weaponRules == GR_PLR_DROP_GUN_ACTIVE && item != m_pActiveItem) continue;
      if (weaponRules != GR_PLR_DROP_GUN_ALL && weaponRules != GR_PLR_DROP_GUN_ACTIVE) continue;
      if (CBasePlayerWeapon *weapon = item->GetWeaponPtr()) {
        const int type = weapon->PrimaryAmmoIndex();
        if (type > 0 && type < MAX_PLAYER_AMMO_SLOTS) {
          // Fills the clip from the reserve before the ammunition is chosen, so no round is packed
          // twice. With a clip of 5 out of 17 and 8 in reserve, 8 move over, leaving 13 in the
          // clip and none in reserve.
          const int taken = MinInt(weapon->iMaxClip() - weapon->m_iClip, m_rgAmmo[type]);
          weapon->m_iClip += taken;
          m_rgAmmo[type] -= taken;
        }
      }
      packWeapons[packedWeapons++] = item;
    }
  }

  // The extra place holds the closing -1 when every slot has ammunition.
  int packAmmo[MAX_PLAYER_AMMO_SLOTS + 1];
  int packedAmmo = 0;
  for (int i = 0; i < MAX_PLAYER_AMMO_SLOTS; ++i) {
    if (m_rgAmmo[i] <= 0) continue;
    if (ammoRules == GR_PLR_DROP_AMMO_ALL) {
      packAmmo[packedAmmo++] = i;
    } else if (ammoRules == GR_PLR_DROP_AMMO_ACTIVE && m_pActiveItem &&
               (i == m_pActiveItem->PrimaryAmmoIndex() || i == m_pActiveItem->SecondaryAmmoIndex())) {
      packAmmo[packedAmmo++] = i;
    }
  }
  packAmmo[packedAmmo] = -1;

  Vector angles = pev->angles;
  angles.x = angles.z = 0;
  auto *box = static_cast<CWeaponBox *>(CBaseEntity::Create("weaponbox", pev->origin, angles, edict()));
  if (box) {
    box->SetThink(&CWeaponBox::Kill);
    box->pev->nextthink = gpGlobals->time + kDeadBoxLifetime;

    // In this mode the box carries only the egon, stays where the player died and gets its own
    // model and glow; the ammunition is not packed.
    if (g_pGameRules->IsBustingGame()) {
      for (int i = 0; i < packedWeapons; ++i)
        if (FClassnameIs(packWeapons[i]->pev, "weapon_egon")) box->PackWeapon(packWeapons[i]);
      g_engfuncs.set_model(box->edict(), "models/w_egon.mdl");
      box->pev->velocity = Vector(0, 0, 0);
      box->pev->renderfx = 19;
      box->pev->renderamt = 25;
      box->pev->rendercolor = Vector(0, 75, 250);
    } else {
      bool packItems = true;
      // A satchel with no charges left is not worth a box entry, so nothing is packed. The -1 test
      // comes first because that marker must not be used to index m_rgAmmo.
      if (ammoRules == GR_PLR_DROP_AMMO_ACTIVE && weaponRules == GR_PLR_DROP_GUN_ACTIVE) {
        // With only the weapon in hand to pack there may be none at all.
        if (packedWeapons == 0)
          packItems = false;
        else if (FClassnameIs(packWeapons[0]->pev, "weapon_satchel") &&
                 (packAmmo[0] == -1 || m_rgAmmo[packAmmo[0]] == 0))
          packItems = false;
      }
      if (packItems) {
        for (int i = 0; packAmmo[i] != -1; ++i) {
          const char *name = CBasePlayerItem::AmmoInfoArray[packAmmo[i]].name;
          if (name) box->PackAmmo(MAKE_STRING(name), m_rgAmmo[packAmmo[i]]);
        }
        for (int i = 0; i < packedWeapons; ++i) box->PackWeapon(packWeapons[i]);
      }
      // The box flies on with the dead player, a little faster: a speed of 200 becomes 240.
      box->pev->velocity = pev->velocity * kDeadBoxSpeedFactor;
    }
  }
  RemoveAllItems(1);
}

// --- the weapon in hand around each movement step ----------------------------------

void CBasePlayer::ItemPreFrame() {
  if (m_flNextAttack > UTIL_WeaponTimeBase()) return;
  if (m_pActiveItem) m_pActiveItem->ItemPreFrame();
}

void CBasePlayer::ItemPostFrame() {
  // While he mans a tank, neither impulses nor the weapon in hand are handled.
  if (m_pTank) {
    UseWhileManning();
    return;
  }
  // An impulse waits for the attack delay too: pev->impulse is cleared in ImpulseCommands, which
  // is not reached until the delay is over.
  if (m_flNextAttack > UTIL_WeaponTimeBase()) return;
  ImpulseCommands();
  // The active item is read after ImpulseCommands, which can change it by giving the player a new
  // weapon.
  if (m_pActiveItem) m_pActiveItem->ItemPostFrame();
}

// On the stock line the use key does nothing while he mans a tank.
VT_REPLACEABLE void CBasePlayer::UseWhileManning() {}

// These timers hold the time left rather than a moment on the clock, so each step must take off
// its frame time exactly once. Holstered weapons count down as well, so a weapon's delay runs out
// while another is in hand.
void CBasePlayer::CountDownWeaponTimers() {
  const float frameTime = gpGlobals->frame_time;
  for (CBasePlayerItem *list : m_rgpPlayerItems) {
    for (CBasePlayerItem *item = list; item; item = item->m_pNext) {
      CBasePlayerWeapon *weapon = item->GetWeaponPtr();
      if (!weapon || !weapon->UseDecrement()) continue;
      weapon->m_flNextPrimaryAttack = CountDown(weapon->m_flNextPrimaryAttack, frameTime, kPrimaryFloor);
      weapon->m_flNextSecondaryAttack = CountDown(weapon->m_flNextSecondaryAttack, frameTime, kTimerFloor);
      if (weapon->m_flTimeWeaponIdle != kTimerHeld)
        weapon->m_flTimeWeaponIdle = CountDown(weapon->m_flTimeWeaponIdle, frameTime, kTimerFloor);
      if (weapon->pev->weapon_timer != kTimerHeld)
        weapon->pev->weapon_timer = CountDown(weapon->pev->weapon_timer, frameTime, kTimerFloor);
    }
  }
  m_flNextAttack = CountDown(m_flNextAttack, frameTime, kTimerFloor);
  if (m_flAmmoBurnTime != kTimerHeld) m_flAmmoBurnTime = CountDown(m_flAmmoBurnTime, frameTime, kTimerFloor);
  if (m_flAmmoChargeTime != kTimerHeld) m_flAmmoChargeTime = CountDown(m_flAmmoChargeTime, frameTime, kTimerFloor);
}

// --- aim --------------------------------------------------------------------------

void CBasePlayer::ResetAutoaim() {
  // The crosshair message is sent only if there was a deflection to undo, which spares one on
  // every switch.
  if (m_vecAutoAimAngles.x != 0 || m_vecAutoAimAngles.y != 0) {
    m_vecAutoAimAngles = Vector(0, 0, 0);
    g_engfuncs.crosshair_angle(edict(), 0, 0);
  }
  m_fAutoAimOnTarget = 0;
}

namespace {

bool AutoaimAllowed() {
  // Both variables must exist and be nonzero; a null pointer counts as off.
  return g_psv_aim && g_psv_aim->value != 0 && g_psv_allow_autoaim && g_psv_allow_autoaim->value != 0;
}

// Under water a player aims only at what is in water; above it, only at what
// is not fully submerged.
bool WaterAllows(entvars_t *shooter, entvars_t *target) {
  // Only level 3 counts as under water. A shooter at level 1 can aim at a target at level 2 but
  // not at one at 3.
  if (shooter->waterlevel != 3) return target->waterlevel != 3;
  return target->waterlevel != 0;
}

// Corrects by a single turn, so 350 becomes -10, but 720 would only come down to 360.
float WrapAngle(float a) {
  if (a > 180) return a - 360;
  if (a < -180) return a + 360;
  return a;
}

float Limit(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

}  // namespace

// Returns the direction to fire in and leaves the deflection in m_vecAutoAimAngles. On hard there
// is no help, and the view with its punch is used as it is.
Vector CBasePlayer::GetAutoaimVector(float cone) {
  if (g_iSkillLevel == kSkillHard) {
    UTIL_MakeVectors(pev->v_angle + pev->punchangle);
    return gpGlobals->forward;
  }

  const Vector source = GetGunPosition();
  // Cleared first because AutoaimDeflection adds this to the view. Otherwise the last shot's help
  // would shift the line from which the new target is sought.
  m_vecAutoAimAngles = Vector(0, 0, 0);
  const int wasOnTarget = m_fAutoAimOnTarget;
  Vector angles = AutoaimDeflection(source, 8192, cone);

  if (!g_pGameRules->AllowAutoTargetCrosshair())
    m_fAutoAimOnTarget = 0;
  else if (wasOnTarget != m_fAutoAimOnTarget && m_pActiveItem)
    m_pActiveItem->UpdateItemInfo();

  // The raw difference can be almost a full turn off, so it is wrapped before it is limited: -345
  // becomes 15, and as a yaw is then held to 12.
  angles.x = Limit(WrapAngle(angles.x), -25, 25);
  angles.y = Limit(WrapAngle(angles.y), -12, 12);
  // Only part of the correction is applied. A deflection of 10 degrees becomes 3.3 on easy and 9
  // on the other levels that get this far.
  m_vecAutoAimAngles = angles * (g_iSkillLevel == kSkillEasy ? 0.33f : 0.9f);

  if (AutoaimAllowed() && (m_vecAutoAimAngles.x != static_cast<float>(m_iCrosshairSentX) ||
                           m_vecAutoAimAngles.y != static_cast<float>(m_iCrosshairSentY))) {
    g_engfuncs.crosshair_angle(edict(), -m_vecAutoAimAngles.x, m_vecAutoAimAngles.y);
    m_iCrosshairSentX = static_cast<int>(m_vecAutoAimAngles.x);
    m_iCrosshairSentY = static_cast<int>(m_vecAutoAimAngles.y);
  }

  // AutoaimDeflection has left the globals set for the undeflected view, so they are built again
  // with the correction in.
  UTIL_MakeVectors(pev->v_angle + pev->punchangle + m_vecAutoAimAngles);
  return gpGlobals->forward;
}

// Returns the pitch and yaw to add to the view to point at the best target, or zero if there is
// none. The caller wraps and limits the result.
Vector CBasePlayer::AutoaimDeflection(const Vector &source, float distance, float cone) {
  if (!AutoaimAllowed()) {
    m_fAutoAimOnTarget = 0;
    return Vector(0, 0, 0);
  }

  UTIL_MakeVectors(pev->v_angle + pev->punchangle + m_vecAutoAimAngles);
  // Copied because these globals are shared, and any later UTIL_MakeVectors would overwrite them
  // during the search.
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  const Vector up = gpGlobals->up;
  m_fAutoAimOnTarget = 0;

  TraceResult tr;
  UTIL_TraceLine(source, source + forward * distance, dont_ignore_monsters, edict(), &tr);
  // Something that can be damaged is already in the line of fire, so the present angles are kept
  // and no search is made.
  if (tr.hit && tr.hit->v.takedamage != DAMAGE_NO && WaterAllows(pev, &tr.hit->v)) {
    if (tr.hit->v.takedamage == DAMAGE_AIM) m_fAutoAimOnTarget = 1;
    return m_vecAutoAimAngles;
  }

  // The score measures distance from the line of sight, so lower is better, and starting at the
  // cone shuts out whatever lies outside it.
  float bestDot = cone;
  CBaseEntity *best = nullptr;
  Vector bestDir;
  // Entity 0 is the world and is passed over.
  for (int i = 1; i < gpGlobals->max_entities; ++i) {
    edict_t *e = INDEXENT(i);
    if (!e || e->free || e->v.takedamage != DAMAGE_AIM || e == edict()) continue;
    if (!g_pGameRules->ShouldAutoAim(this, e)) continue;
    CBaseEntity *entity = ObjectOf(e);
    if (!entity || !entity->IsAlive() || !WaterAllows(pev, entity->pev)) continue;

    const Vector center = entity->BodyTarget(source);
    const Vector dir = (center - source).Normalize();
    // The score uses absolute values, so a target straight behind would look perfect without this
    // test.
    if (DotProduct(dir, forward) < 0) continue;
    // An error upwards or downwards counts half as much as one sideways, and distance adds up to a
    // fifth. With 0.1 sideways, 0.1 up and 4096 of 8192 units, the score is (0.1 + 0.05) * 1.1 =
    // 0.165.
    const float dot = (std::fabs(DotProduct(dir, right)) + std::fabs(DotProduct(dir, up)) * 0.5f) *
                      (1 + 0.2f * (center - source).Length() / distance);
    // Tested before the sight line so that a trace is spent only on a target that could still win.
    if (dot > bestDot) continue;
    TraceResult sight;
    UTIL_TraceLine(source, center, dont_ignore_monsters, edict(), &sight);
    // A trace that strikes the target itself stops short of its centre, so being cut off counts as
    // blocked only when something else was hit.
    if (sight.fraction != 1.0f && sight.hit != e) continue;
    // Outside deathmatch a negative relationship rules out a target that is not a player.
    if (IRelationship(entity) < 0 && !entity->IsPlayer() && !g_pGameRules->IsDeathmatch()) continue;
    bestDot = dot;
    best = entity;
    bestDir = dir;
  }

  if (!best) return Vector(0, 0, 0);
  Vector angles = UTIL_VecToAngles(bestDir);
  // UTIL_VecToAngles gives pitch with the opposite sign to v_angle, so it is turned round before
  // the two are subtracted.
  angles.x = -angles.x;
  angles = angles - pev->v_angle - pev->punchangle;
  if (best->pev->takedamage == DAMAGE_AIM) m_fAutoAimOnTarget = 1;
  return angles;
}
