// The client's weapon registry and the weapon menu of the ammunition element.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

// Keeps what the client knows about weapons and ammunition and runs the selection menu drawn from
// it. Server messages fill the weapon records and ammo counts in gWR, and Think turns the
// owned-weapon bits into the grid rgSlots, whose cells point back into the records. Slot keys and
// the next and previous commands move gpActiveSel over that grid; apart from fast switching, a
// choice reaches the server when Think sees bit 1 of m_keyBits. DrawWList shows the same grid and
// selection.
int g_weaponselect;

WeaponsResource gWR;
// Null means the menu is closed, kMenuOpenNoHighlight that it is open with nothing chosen, and any
// other value points to a weapon record. Test with IsRealRecord before reading a field; gpLastSel
// can receive the sentinel too.
WEAPON *gpActiveSel;
WEAPON *gpLastSel;
// A sentinel that is never dereferenced: the menu is open with no highlight.
WEAPON *const kMenuOpenNoHighlight = reinterpret_cast<WEAPON *>(1);
HSPRITE ghsprBuckets;
int giBucketWidth, giBucketHeight, giABWidth, giABHeight;

namespace {

const wrect_t kNoRect{0, 0, 0, 0};

void HideCrosshair() { gEngfuncs.set_crosshair(0, kNoRect, 0, 0, 0); }

bool IsRealRecord(const WEAPON *weapon) { return weapon && weapon != kMenuOpenNoHighlight; }

bool WeaponHudHidden() { return (gHUD.m_hideFlags & (1 | 4)) != 0; }

void ChooseWeapon(const WEAPON *weapon) {
  gEngfuncs.server_cmd(weapon->szName);
  g_weaponselect = weapon->iId;
}

}  // namespace

// Key and resolution both have to match. The comparison stops at the size of the name field, so a
// name that fills it without a terminator is not read past its end.
client_sprite_t *GetSpriteList(client_sprite_t *list, const char *key, int resolution, int count) {
  if (!list || !key) return nullptr;
  for (int i = 0; i < count; ++i)
    if (list[i].resolution == resolution && std::strncmp(list[i].name, key, sizeof(list[i].name)) == 0)
      return &list[i];
  return nullptr;
}

void WeaponsResource::Init() {
  std::memset(rgWeapons, 0, sizeof(rgWeapons));
  Reset();
}

// The weapon records survive, since Init is what wipes them. With the old bits at 0, the next
// Think sees any nonzero set of owned weapons as a change and refills the grid; a set of 0 needs
// no rebuild because the grid is already empty.
void WeaponsResource::Reset() {
  iOldWeaponBits = 0;
  std::memset(rgSlots, 0, sizeof(rgSlots));
  std::memset(riAmmo, 0, sizeof(riAmmo));
}

WEAPON *WeaponsResource::GetWeapon(int id) { return id >= 0 && id < MAX_WEAPONS ? &rgWeapons[id] : nullptr; }

void WeaponsResource::LoadWeaponSprites(WEAPON *weapon) {
  if (!weapon) return;
  weapon->hActive = weapon->hInactive = weapon->hAmmo = weapon->hAmmo2 = 0;
  weapon->rcActive = weapon->rcInactive = weapon->rcAmmo = weapon->rcAmmo2 = kNoRect;

  char path[256];
  std::snprintf(path, sizeof(path), "sprites/%.*s.txt", static_cast<int>(sizeof(weapon->szName)), weapon->szName);
  int count = 0;
  client_sprite_t *list = gEngfuncs.spr_get_list(path, &count);
  if (!list) return;
  const int resolution = gHUD.m_ammo.SpriteResolution();

  // Returns whether the list has the key for this resolution, not whether the sprite loaded. On a
  // miss the handle and rectangle stay as they were, so each caller sets its own fallback.
  auto load = [&](const char *key, HSPRITE &handle, wrect_t &rect) {
    client_sprite_t *record = GetSpriteList(list, key, resolution, count);
    if (!record) return false;
    char sprite[256];
    std::snprintf(sprite, sizeof(sprite), "sprites/%.*s.spr", static_cast<int>(sizeof(record->sprite)),
                  record->sprite);
    handle = gEngfuncs.spr_load(sprite);
    rect = record->rect;
    return true;
  };
  if (!load("crosshair", weapon->hCrosshair, weapon->rcCrosshair)) weapon->hCrosshair = 0;
  if (!load("autoaim", weapon->hAutoaim, weapon->rcAutoaim)) weapon->hAutoaim = 0;
  // The fallbacks chain, so the order counts: without "zoom" the plain crosshair stands in, and
  // without "zoom_autoaim" whatever the zoomed crosshair has just become.
  if (!load("zoom", weapon->hZoomedCrosshair, weapon->rcZoomedCrosshair)) {
    weapon->hZoomedCrosshair = weapon->hCrosshair;
    weapon->rcZoomedCrosshair = weapon->rcCrosshair;
  }
  if (!load("zoom_autoaim", weapon->hZoomedAutoaim, weapon->rcZoomedAutoaim)) {
    weapon->hZoomedAutoaim = weapon->hZoomedCrosshair;
    weapon->rcZoomedAutoaim = weapon->rcZoomedCrosshair;
  }
  if (!load("weapon", weapon->hInactive, weapon->rcInactive)) weapon->hInactive = 0;
  if (!load("weapon_s", weapon->hActive, weapon->rcActive)) weapon->hActive = 0;
  bool icon = load("ammo", weapon->hAmmo, weapon->rcAmmo);
  if (!icon) weapon->hAmmo = 0;
  if (load("ammo2", weapon->hAmmo2, weapon->rcAmmo2))
    icon = true;
  else
    weapon->hAmmo2 = 0;
  if (icon) {
    const int height = weapon->rcActive.bottom - weapon->rcActive.top;
    if (height > gHR.iHistoryGap) gHR.iHistoryGap = height;
  }
}

void WeaponsResource::LoadAllWeaponSprites() {
  for (WEAPON &weapon : rgWeapons)
    if (weapon.iId) LoadWeaponSprites(&weapon);
}

int WeaponsResource::CountAmmo(int type) const { return type < 0 || type >= MAX_AMMO_TYPES ? 0 : riAmmo[type]; }

// A weapon is usable if it has no ammo limit, no ammo type or a loaded clip, or else if either
// reserve is nonzero. Failing all that, bit 1 of iFlags keeps it selectable when empty. CountAmmo
// gives 0 for a type of -1, so a missing second type adds nothing.
int WeaponsResource::HasAmmo(const WEAPON *weapon) const {
  if (!weapon) return 0;
  if (weapon->iMax1 == -1 || weapon->iAmmoType == -1 || weapon->iClip > 0) return 1;
  if (CountAmmo(weapon->iAmmoType) || CountAmmo(weapon->iAmmo2Type)) return 1;
  return (weapon->iFlags & 1) != 0;
}

WEAPON *WeaponsResource::GetFirstPos(int slot) {
  if (slot < 0 || slot >= MAX_WEAPON_SLOTS) return nullptr;
  for (int position = 0; position < kWeaponGrid; ++position)
    if (rgSlots[slot][position] && HasAmmo(rgSlots[slot][position])) return rgSlots[slot][position];
  return nullptr;
}

WEAPON *WeaponsResource::GetNextActivePos(int slot, int position) {
  if (slot < 0 || slot >= kWeaponGrid || position >= kWeaponGrid) return nullptr;
  for (int next = position + 1; next <= kLastNextPosition; ++next)
    if (next >= 0 && rgSlots[slot][next] && HasAmmo(rgSlots[slot][next])) return rgSlots[slot][next];
  return nullptr;
}

HSPRITE *WeaponsResource::GetAmmoPicFromWeapon(int type, wrect_t &rect) {
  for (WEAPON &weapon : rgWeapons) {
    if (weapon.iAmmoType == type) {
      rect = weapon.rcAmmo;
      return &weapon.hAmmo;
    }
    if (weapon.iAmmo2Type == type) {
      rect = weapon.rcAmmo2;
      return &weapon.hAmmo2;
    }
  }
  return nullptr;
}

// Walks the ids from high to low, so where two records share a cell the lower id decides what it
// holds, null included. Bit n stands for id n: with bits 0x24, weapons 2 and 5 are owned.
void WeaponsResource::RebuildSlots(int weapon_bits) {
  iOldWeaponBits = weapon_bits;
  for (int id = MAX_WEAPONS - 1; id > 0; --id) {
    WEAPON &weapon = rgWeapons[id];
    if (!weapon.iId) continue;
    const bool owned = (static_cast<unsigned>(weapon_bits) >> (weapon.iId % 32)) & 1u;
    rgSlots[weapon.iSlot][weapon.iSlotPos] = owned ? &weapon : nullptr;
  }
}

void WeaponsResource::SelectSlot(int slot, int advance, int direction) {
  if (gHUD.m_menu.m_fMenuDisplayed && advance == 0 && direction == 1) {
    gHUD.m_menu.SelectMenuItem(slot + 1);
    return;
  }
  const unsigned bits = static_cast<unsigned>(gHUD.m_weaponBits);
  if (slot < 0 || slot > kWeaponGrid || gHUD.m_weaponSelectBlocked || WeaponHudHidden()) return;
  // Bit 31 has to be set along with at least one other bit: 0x80000000 alone and 0x20 alone both
  // return here.
  if (!(bits & (1u << 31)) || !(bits & ~(1u << 31))) return;

  const bool fast = gEngfuncs.get_cvar_float("hud_fastswitch") != 0;
  WEAPON *candidate = nullptr;
  if (IsRealRecord(gpActiveSel) && gpActiveSel->iSlot == slot) {
    gEngfuncs.play_sound_by_name("common/wpn_moveselect.wav", 1);
    // Pressing the key of the open column again steps down it, then wraps to its first usable
    // weapon.
    candidate = GetNextActivePos(gpActiveSel->iSlot, gpActiveSel->iSlotPos);
    if (!candidate) candidate = GetFirstPos(slot);
  } else {
    gEngfuncs.play_sound_by_name("common/wpn_hudon.wav", 1);
    candidate = GetFirstPos(slot);
    // With fast switching, a column with a single usable weapon is chosen at once without opening
    // the menu; a second one further down leaves the choice to the player.
    if (candidate && fast && !GetNextActivePos(candidate->iSlot, candidate->iSlotPos)) {
      ChooseWeapon(candidate);
      return;
    }
  }
  if (candidate)
    gpActiveSel = candidate;
  else
    gpActiveSel = fast ? nullptr : kMenuOpenNoHighlight;
}

// Console commands and message hooks: plain functions onto the one element.
namespace {

template <int Slot>
void SlotCommand() {
  gHUD.m_ammo.SlotInput(Slot);
}

template <int Item>
void MenuSlotCommand() {
  if (gHUD.m_menu.m_fMenuDisplayed) gHUD.m_menu.SelectMenuItem(Item);
}

#define HOOK_AMMO_MESSAGE(name) HOOK_ELEMENT_MESSAGE(m_ammo, name)

}  // namespace

int CHudAmmo::Init() {
  gHUD.AddHudElem(this);
  HOOK_AMMO_MESSAGE(CurWeapon);
  HOOK_AMMO_MESSAGE(WeaponList);
  HOOK_AMMO_MESSAGE(AmmoPickup);
  HOOK_AMMO_MESSAGE(WeapPickup);
  HOOK_AMMO_MESSAGE(ItemPickup);
  HOOK_AMMO_MESSAGE(HideWeapon);
  HOOK_AMMO_MESSAGE(AmmoX);

  gEngfuncs.add_command("slot1", SlotCommand<0>);
  gEngfuncs.add_command("slot2", SlotCommand<1>);
  gEngfuncs.add_command("slot3", SlotCommand<2>);
  gEngfuncs.add_command("slot4", SlotCommand<3>);
  gEngfuncs.add_command("slot5", SlotCommand<4>);
  gEngfuncs.add_command("slot6", SlotCommand<5>);
  gEngfuncs.add_command("slot7", SlotCommand<6>);
  gEngfuncs.add_command("slot8", MenuSlotCommand<8>);
  gEngfuncs.add_command("slot9", MenuSlotCommand<9>);
  gEngfuncs.add_command("slot10", MenuSlotCommand<10>);
  gEngfuncs.add_command("cancelselect", [] { gHUD.m_ammo.UserCmd_Close(); });
  gEngfuncs.add_command("invnext", [] { gHUD.m_ammo.UserCmd_NextWeapon(); });
  gEngfuncs.add_command("invprev", [] { gHUD.m_ammo.UserCmd_PrevWeapon(); });

  Reset();
  gEngfuncs.register_variable("hud_drawhistory_time", "5", 0);
  gEngfuncs.register_variable("hud_fastswitch", "0", 1);
  m_flags |= HUD_ACTIVE;
  gWR.Init();
  gHR.Reset();
  return 1;
}

void CHudAmmo::Reset() {
  m_fFade = 0;
  m_flags |= HUD_ACTIVE;
  gpActiveSel = nullptr;
  gHUD.m_hideFlags = 0;
  gWR.Reset();
  gHR.Reset();
  HideCrosshair();
  m_pWeapon = nullptr;
}

int CHudAmmo::SpriteResolution() const {
  int resolution = gHUD.ScreenResolution(gHUD.m_screenInfo.width, gHUD.m_screenInfo.height);
  return resolution > gHUD.m_maxResolution ? gHUD.m_maxResolution : resolution;
}

int CHudAmmo::VidInit() {
  m_HUD_bucket0 = gHUD.GetSpriteIndex("bucket1");
  m_HUD_selection = gHUD.GetSpriteIndex("selection");
  ghsprBuckets = gHUD.GetSprite(m_HUD_bucket0);
  const wrect_t &bucket = gHUD.GetSpriteRect(m_HUD_bucket0);
  giBucketWidth = bucket.right - bucket.left;
  giBucketHeight = bucket.bottom - bucket.top;
  // Has to come before the sprites load, because LoadWeaponSprites raises the gap from this
  // starting value; set afterwards, it would throw that away.
  gHR.iHistoryGap = giBucketHeight;
  gWR.LoadAllWeaponSprites();

  const int resolution = SpriteResolution();
  // Ammo bars grow in whole steps: 20 by 4 pixels from 640, 30 by 6 from 1280, 40 by 8 from 2560,
  // and 10 by 2 below.
  const int scale = resolution >= 2560 ? 4 : resolution >= 1280 ? 3 : resolution >= 640 ? 2 : 1;
  giABWidth = 10 * scale;
  giABHeight = 2 * scale;
  return 1;
}

void CHudAmmo::Think() {
  if (gHUD.m_weaponSelectBlocked) return;
  if (gHUD.m_weaponBits != gWR.iOldWeaponBits) gWR.RebuildSlots(gHUD.m_weaponBits);

  // Bit 1 confirms the selection and is cleared so that the menu uses up the press. Without a
  // highlight it just closes the menu, still with the sound.
  if (gpActiveSel && (gHUD.m_keyBits & 1)) {
    if (IsRealRecord(gpActiveSel)) ChooseWeapon(gpActiveSel);
    gpLastSel = gpActiveSel;
    gpActiveSel = nullptr;
    gHUD.m_keyBits &= ~1;
    gEngfuncs.play_sound_by_name("common/wpn_select.wav", 1);
  }
}

void CHudAmmo::SlotInput(int slot) { gWR.SelectSlot(slot, 0, 1); }

void CHudAmmo::UserCmd_Close() {
  if (gpActiveSel) {
    gpLastSel = gpActiveSel;
    gpActiveSel = nullptr;
    gEngfuncs.play_sound_by_name("common/wpn_hudoff.wav", 1);
  } else {
    gEngfuncs.client_cmd("escape");
  }
}

// Starts one cell after the selection, or after the weapon in hand if nothing is highlighted, and
// runs to the end of the grid; a second scan then wraps round from the start. From slot 1,
// position 2 it tries position 3 onwards, then slot 2 from 0. The wrap reaches the starting cell
// again, so a lone usable weapon selects itself.
void CHudAmmo::UserCmd_NextWeapon() {
  if (gHUD.m_weaponSelectBlocked || WeaponHudHidden()) return;
  if (!IsRealRecord(gpActiveSel)) gpActiveSel = m_pWeapon;
  int slot = 0, position = 0;
  if (gpActiveSel) {
    slot = gpActiveSel->iSlot;
    position = gpActiveSel->iSlotPos + 1;
  }
  const int last = kWeaponGrid - 1;
  // WeaponList accepts slot kWeaponGrid, one past the last column scanned here. From such a weapon
  // the first scan does nothing, and the second begins slot 0 at the carried position instead of
  // at 0.
  const bool first_scan_skipped = slot > last;
  for (int s = slot; s <= last; ++s) {
    for (int p = s == slot ? position : 0; p <= last; ++p) {
      WEAPON *weapon = p >= 0 ? gWR.rgSlots[s][p] : nullptr;
      if (weapon && gWR.HasAmmo(weapon)) {
        gpActiveSel = weapon;
        return;
      }
    }
  }
  for (int s = 0; s <= last; ++s) {
    for (int p = first_scan_skipped && s == 0 ? position : 0; p <= last; ++p) {
      WEAPON *weapon = p >= 0 ? gWR.rgSlots[s][p] : nullptr;
      if (weapon && gWR.HasAmmo(weapon)) {
        gpActiveSel = weapon;
        return;
      }
    }
  }
  gpActiveSel = nullptr;
}

// Mirrors UserCmd_NextWeapon. From position 0 the start is -1, which ends that column at once and
// moves on to the slot before. With neither a selection nor a weapon in hand, the scan starts at
// the last cell.
void CHudAmmo::UserCmd_PrevWeapon() {
  if (gHUD.m_weaponSelectBlocked || WeaponHudHidden()) return;
  if (!IsRealRecord(gpActiveSel)) gpActiveSel = m_pWeapon;
  const int last = kWeaponGrid - 1;
  int slot = last, position = last;
  if (gpActiveSel) {
    slot = gpActiveSel->iSlot;
    position = gpActiveSel->iSlotPos - 1;
  }
  for (int s = slot > last ? last : slot; s >= 0; --s) {
    for (int p = s == slot ? position : last; p >= 0; --p) {
      WEAPON *weapon = p < MAX_WEAPON_SLOTS ? gWR.rgSlots[s][p] : nullptr;
      if (weapon && gWR.HasAmmo(weapon)) {
        gpActiveSel = weapon;
        return;
      }
    }
  }
  for (int s = last; s >= 0; --s) {
    for (int p = last; p >= 0; --p) {
      WEAPON *weapon = gWR.rgSlots[s][p];
      if (weapon && gWR.HasAmmo(weapon)) {
        gpActiveSel = weapon;
        return;
      }
    }
  }
  gpActiveSel = nullptr;
}

// The reads follow the order of the fields in the message and cannot be rearranged. Signed reads
// let -1 mean no ammo type, and a maximum of 255 becomes -1, which HasAmmo takes as usable
// whatever the count. Nothing is stored until every check has passed, so a short or out-of-range
// message leaves the old record whole.
int CHudAmmo::MsgFunc_WeaponList(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  WEAPON weapon{};
  const char *name = READ_STRING();
  std::snprintf(weapon.szName, sizeof(weapon.szName), "%s", name);
  weapon.iAmmoType = READ_CHAR();
  weapon.iMax1 = READ_BYTE();
  if (weapon.iMax1 == 255) weapon.iMax1 = -1;
  weapon.iAmmo2Type = READ_CHAR();
  weapon.iMax2 = READ_BYTE();
  if (weapon.iMax2 == 255) weapon.iMax2 = -1;
  weapon.iSlot = READ_CHAR();
  weapon.iSlotPos = READ_CHAR();
  weapon.iId = READ_CHAR();
  weapon.iFlags = READ_BYTE();
  weapon.iClip = 0;
  if (READ_FAILED()) return 0;
  if (weapon.iId < 0 || weapon.iId >= MAX_WEAPONS) return 0;
  if (weapon.iSlot < 0 || weapon.iSlot > kWeaponGrid || weapon.iSlotPos < 0 || weapon.iSlotPos > kWeaponGrid) return 0;
  if (weapon.iAmmoType < -1 || weapon.iAmmoType >= MAX_AMMO_TYPES) return 0;
  if (weapon.iAmmo2Type < -1 || weapon.iAmmo2Type >= MAX_AMMO_TYPES) return 0;
  // Overwriting the record in place keeps the pointers in rgSlots and m_pWeapon valid. The sprites
  // load afterwards because the new record arrives with empty handles.
  gWR.rgWeapons[weapon.iId] = weapon;
  gWR.LoadWeaponSprites(&gWR.rgWeapons[weapon.iId]);
  return 1;
}

int CHudAmmo::MsgFunc_CurWeapon(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int state = READ_BYTE();
  const int id = READ_CHAR();
  const int clip = READ_CHAR();
  if (READ_FAILED() || id >= MAX_WEAPONS) return 0;
  if (id <= 0) {
    HideCrosshair();
    m_pWeapon = nullptr;
    return 0;
  }
  if (g_iUser1 != 4) gHUD.m_weaponSelectBlocked = 0;
  WEAPON &weapon = gWR.rgWeapons[id];
  // A clip of -1 passes unchanged, while lower values lose their sign: -10 becomes 10.
  weapon.iClip = clip < -1 ? std::abs(clip) : clip;
  // State 0 updates just the clip, so the weapon in hand and the crosshair stay as they are.
  if (state == 0) return 1;
  m_pWeapon = &weapon;

  if (gHUD.m_hideFlags & 16) {
    const WEAPON &suit_sight = gWR.rgWeapons[7];
    gEngfuncs.set_crosshair(suit_sight.hCrosshair, suit_sight.rcCrosshair, 255, 255, 255);
  } else if (!(gHUD.m_hideFlags & (1 | 4))) {
    const bool on_target = state >= 2;
    if (gHUD.m_fov >= 90) {
      if (on_target && weapon.hAutoaim)
        gEngfuncs.set_crosshair(weapon.hAutoaim, weapon.rcAutoaim, 255, 255, 255);
      else
        gEngfuncs.set_crosshair(weapon.hCrosshair, weapon.rcCrosshair, 255, 255, 255);
    } else {
      if (on_target && weapon.hZoomedAutoaim)
        gEngfuncs.set_crosshair(weapon.hZoomedAutoaim, weapon.rcZoomedAutoaim, 255, 255, 255);
      else
        gEngfuncs.set_crosshair(weapon.hZoomedCrosshair, weapon.rcZoomedCrosshair, 255, 255, 255);
    }
  }
  m_fFade = 200;
  m_flags |= HUD_ACTIVE;
  return 1;
}

int CHudAmmo::MsgFunc_AmmoX(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int type = READ_BYTE();
  const int count = READ_BYTE();
  if (READ_FAILED() || type < 0 || type >= MAX_AMMO_TYPES) return 0;
  gWR.riAmmo[type] = count;
  return 1;
}

int CHudAmmo::MsgFunc_HideWeapon(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int flags = READ_BYTE();
  if (READ_FAILED()) return 0;
  gHUD.m_hideFlags = flags;
  if (gEngfuncs.is_spectate_only()) return 1;
  if (flags & 16) {
    const WEAPON &sight = gWR.rgWeapons[4];
    gEngfuncs.set_crosshair(sight.hCrosshair, sight.rcCrosshair, 255, 255, 255);
  } else if (!m_pWeapon || (flags & (1 | 4))) {
    gpActiveSel = nullptr;
    HideCrosshair();
  } else {
    gEngfuncs.set_crosshair(m_pWeapon->hCrosshair, m_pWeapon->rcCrosshair, 255, 255, 255);
  }
  return 1;
}

// Returns the right edge, so that callers can place something after it. Any fraction above 0 fills
// at least one pixel: 0.02 of a 20 pixel bar truncates to 0 and is raised to 1, leaving 19 for the
// background.
int DrawBar(int x, int y, int width, int height, float fraction) {
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  if (fraction != 0) {
    int filled = static_cast<int>(width * fraction);
    if (filled < 1) filled = 1;
    gEngfuncs.fill_rgba(x, y, filled, height, 0, 160, 0, 255);
    x += filled;
    width -= filled;
  }
  int r, g, b;
  gHUD.GetHudColor(r, g, b);
  gEngfuncs.fill_rgba(x, y, width, height, r, g, b, 128);
  return x + width;
}

// Nothing is drawn once the first ammo type runs out, the second bar included. With 30 of 120
// rounds on a 20 pixel bar the fraction is 0.25 and 5 pixels fill; the second bar starts 5 pixels
// past the end of the first.
void DrawAmmoBar(WEAPON *weapon, int x, int y, int width, int height) {
  if (!weapon || weapon->iAmmoType < 0) return;
  const int count = gWR.CountAmmo(weapon->iAmmoType);
  if (!count) return;
  // A maximum of 0 would divide by zero: such a weapon shows a full bar.
  float fraction = weapon->iMax1 > 0 ? static_cast<float>(count) / weapon->iMax1 : 1.0f;
  x = DrawBar(x, y, width, height, fraction);
  if (weapon->iAmmo2Type != -1) {
    const int count2 = gWR.CountAmmo(weapon->iAmmo2Type);
    fraction = weapon->iMax2 > 0 ? static_cast<float>(count2) / weapon->iMax2 : (count2 ? 1.0f : 0.0f);
    DrawBar(x + 5, y, width, height, fraction);
  }
}

int CHudAmmo::DrawWList(float) {
  if (!gpActiveSel) return 0;
  int active = IsRealRecord(gpActiveSel) ? gpActiveSel->iSlot : -1;
  // The highlighted column may have run dry since it was picked; the menu then stays open without
  // a highlight.
  if (active > 0 && !gWR.GetFirstPos(active)) {
    gpActiveSel = kMenuOpenNoHighlight;
    active = -1;
  }
  int r, g, b;
  // Both passes below use this width, so that the headings line up with their columns. The open
  // column is as wide as the selected sprite of its first usable weapon: with 20 pixel buckets and
  // a 170 pixel sprite in slot 0, the columns start at 10, 185 and 210.
  auto column_width = [&](int slot) {
    if (slot == active)
      if (const WEAPON *first = gWR.GetFirstPos(slot)) return first->rcActive.right - first->rcActive.left;
    return giBucketWidth;
  };

  int x = 10;
  for (int slot = 0; slot < kWeaponGrid; ++slot) {
    gHUD.GetHudColor(r, g, b);
    const int index = m_HUD_bucket0 < 0 ? -1 : m_HUD_bucket0 + slot;
    gEngfuncs.spr_set(gHUD.GetSprite(index), r, g, b);
    gEngfuncs.spr_draw_additive(0, x, 10, &gHUD.GetSpriteRect(index));
    x += column_width(slot) + 5;
  }

  x = 10;
  for (int slot = 0; slot < kWeaponGrid; ++slot) {
    int y = giBucketHeight + 10;
    const int width = column_width(slot);
    for (int position = 0; position < kWeaponGrid; ++position) {
      WEAPON *weapon = gWR.rgSlots[slot][position];
      if (!weapon || !weapon->iId) continue;
      const bool usable = gWR.HasAmmo(weapon);
      if (slot == active) {
        // Fetched anew for each weapon, because ScaleColors and the red of an empty weapon
        // overwrite r, g and b.
        gHUD.GetHudColor(r, g, b);
        if (weapon == gpActiveSel) {
          gEngfuncs.spr_set(weapon->hActive, r, g, b);
          gEngfuncs.spr_draw_additive(0, x, y, &weapon->rcActive);
          gEngfuncs.spr_set(gHUD.GetSprite(m_HUD_selection), r, g, b);
          gEngfuncs.spr_draw_additive(0, x, y, &gHUD.GetSpriteRect(m_HUD_selection));
        } else {
          if (usable) {
            ScaleColors(r, g, b, 192);
          } else {
            r = 255, g = 16, b = 16;
            ScaleColors(r, g, b, 128);
          }
          gEngfuncs.spr_set(weapon->hInactive, r, g, b);
          gEngfuncs.spr_draw_additive(0, x, y, &weapon->rcInactive);
        }
        DrawAmmoBar(weapon, x + giABWidth / 2, y, giABWidth, giABHeight);
        y += weapon->rcActive.bottom - weapon->rcActive.top + 5;
      } else {
        if (usable) {
          gHUD.GetHudColor(r, g, b);
          gEngfuncs.fill_rgba(x, y, giBucketWidth, giBucketHeight, r, g, b, 128);
        } else {
          gEngfuncs.fill_rgba(x, y, giBucketWidth, giBucketHeight, 255, 16, 16, 96);
        }
        y += giBucketHeight + 5;
      }
    }
    x += width + 5;
  }
  return 1;
}
