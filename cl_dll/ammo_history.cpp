// The ammunition display, the secondary counters and the pick-up history.
#include <cstring>

#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

// Keeps a table of recent pick-ups and draws it up the right edge of the screen, beside the
// current weapon's ammunition and a separate row of secondary counters. A pick-up message that
// passes its checks becomes a row of gHR with its own expiry time, and CHudAmmo::Draw has those
// rows drawn, faded and emptied. The secondary counters have their own messages, which store
// amounts and an icon for their own Draw to lay out.
HistoryResource gHR;
int HISTORY_DRAW_TIME = 5;

namespace {

void ReadHistoryTime() { HISTORY_DRAW_TIME = static_cast<int>(gEngfuncs.get_cvar_float("hud_drawhistory_time")); }

// The alpha of a fading number: never below 100; the fade falls by 20 a second.
int FadeAlpha(float &fade) {
  // Started at 200, the number reaches the floor of 100 after 5 seconds. The step below changes
  // the caller's own fade, so a second call in one frame would double its speed.
  int alpha = static_cast<int>(fade);
  if (alpha < 100) alpha = 100;
  if (fade > 0) fade -= static_cast<float>(gHUD.m_timeDelta * 20);
  return alpha;
}

}  // namespace

void HistoryResource::Reset() {
  std::memset(rgHistory, 0, sizeof(rgHistory));
  iCurrentHistorySlot = 0;
}

int HistoryResource::NextSlot() {
  const int height = gHUD.m_screenInfo.height;
  // The sum is the distance DrawAmmoHistory takes off the height, so a row that would start above
  // y = 100 goes to the bottom instead and replaces what is there. With a height of 480 and a gap
  // of 20, slot 12 gives 372, within 380; slot 13 gives 397 and wraps.
  if ((iHistoryGap + 5) * iCurrentHistorySlot + 2 * iHistoryGap + 32 > height - 100 ||
      iCurrentHistorySlot >= MAX_HISTORY)
    iCurrentHistorySlot = 0;
  return iCurrentHistorySlot++;
}

void HistoryResource::AddToHistory(int type, int id, int count) {
  if (type == HISTSLOT_AMMO && count == 0) return;
  const int slot = NextSlot();
  ReadHistoryTime();
  rgHistory[slot] = HIST_ITEM{type, HISTORY_DRAW_TIME + gHUD.m_time, count, id};
}

void HistoryResource::AddToHistory(int type, const char *name, int count) {
  if (type != HISTSLOT_ITEM) return;
  const int slot = NextSlot();
  const int sprite = gHUD.GetSpriteIndex(name);
  if (sprite == -1) return;
  ReadHistoryTime();
  rgHistory[slot] = HIST_ITEM{type, HISTORY_DRAW_TIME + gHUD.m_time, count, sprite};
}

// Numbering restarts only once the whole table is empty; restarting earlier could put a new row
// over one still showing.
void HistoryResource::CheckClearHistory() {
  for (const HIST_ITEM &row : rgHistory)
    if (row.type != HISTSLOT_EMPTY) return;
  iCurrentHistorySlot = 0;
}

int HistoryResource::DrawAmmoHistory(float time) {
  const int width = gHUD.m_screenInfo.width;
  const int height = gHUD.m_screenInfo.height;
  for (int i = 0; i < MAX_HISTORY; ++i) {
    HIST_ITEM &row = rgHistory[i];
    if (row.type == HISTSLOT_EMPTY) continue;
    const float latest = HISTORY_DRAW_TIME + gHUD.m_time;
    // Pulls in a row that expires too far ahead, as after the clock jumps back: with 5 seconds and
    // a clock now at 2, a row due at 1005 is cut to 7.
    if (row.DisplayTime > latest) row.DisplayTime = latest;
    if (row.DisplayTime <= time) {
      // The row is emptied first because CheckClearHistory scans the table and would otherwise
      // still find this one in use.
      row = HIST_ITEM{};
      CheckClearHistory();
      continue;
    }
    // Alpha is 80 for each second left, so a row keeps full strength until about 3.2 seconds
    // before its end.
    const float left = (row.DisplayTime - time) * 80;
    const int alpha = left > 255 ? 255 : static_cast<int>(left);
    const int y = height - 32 - 2 * iHistoryGap - (iHistoryGap + 5) * i;
    int r, g, b;
    gHUD.GetHudColor(r, g, b);
    if (row.type == HISTSLOT_AMMO) {
      wrect_t rect{0, 0, 0, 0};
      HSPRITE *icon = gWR.GetAmmoPicFromWeapon(row.iId, rect);
      ScaleColors(r, g, b, alpha);
      const int x = width - (rect.right - rect.left);
      if (icon && *icon) HUD_DrawSprite(*icon, x, y, &rect, r, g, b);
      // In text mode 2 the number goes once left is below 200, 2.5 seconds before the end, while
      // the icon fades on.
      if (!(hud_textmode && hud_textmode->value == 2 && left < 200))
        gHUD.DrawHudNumberString(x - 14, y, x - 104, row.iCount, r, g, b);
    } else if (row.type == HISTSLOT_WEAP) {
      WEAPON *weapon = gWR.GetWeapon(row.iId);
      if (!weapon) continue;
      if (!gWR.HasAmmo(weapon)) r = 255, g = 16, b = 16;
      ScaleColors(r, g, b, alpha);
      HUD_DrawSprite(weapon->hInactive, width - (weapon->rcInactive.right - weapon->rcInactive.left), y,
                 &weapon->rcInactive, r, g, b);
    } else if (row.type == HISTSLOT_ITEM) {
      if (!row.iId) continue;
      ScaleColors(r, g, b, alpha);
      const wrect_t &rect = gHUD.GetSpriteRect(row.iId);
      HUD_DrawSprite(gHUD.GetSprite(row.iId), width - (rect.right - rect.left) - 10, y, &rect, r, g, b);
    }
  }
  return 1;
}

int CHudAmmo::MsgFunc_AmmoPickup(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int type = READ_BYTE();
  const int count = READ_BYTE();
  if (READ_FAILED() || type >= MAX_AMMO_TYPES) return 0;
  gHR.AddToHistory(HISTSLOT_AMMO, type, count);
  return 1;
}

int CHudAmmo::MsgFunc_WeapPickup(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int id = READ_BYTE();
  if (READ_FAILED() || id >= MAX_WEAPONS) return 0;
  gHR.AddToHistory(HISTSLOT_WEAP, id);
  return 1;
}

int CHudAmmo::MsgFunc_ItemPickup(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const char *name = READ_STRING();
  if (READ_FAILED()) return 0;
  gHR.AddToHistory(HISTSLOT_ITEM, name);
  return 1;
}

int CHudAmmo::Draw(float time) {
  if (!(static_cast<unsigned>(gHUD.m_weaponBits) & (1u << 31)) || (gHUD.m_hideFlags & (1 | 4))) return 1;
  DrawWList(time);
  gHR.DrawAmmoHistory(time);
  // The weapon list and the history are drawn before this test, so they still appear when there is
  // no current weapon.
  if (!(m_flags & HUD_ACTIVE) || !m_pWeapon) return 0;
  WEAPON *weapon = m_pWeapon;
  if (weapon->iAmmoType < 0 && weapon->iAmmo2Type < 0) return 0;

  const int alpha = FadeAlpha(m_fFade);
  int hr, hg, hb;
  gHUD.GetHudColor(hr, hg, hb);
  int r = hr, g = hg, b = hb;
  ScaleColors(r, g, b, alpha);

  const int W = gHUD.m_screenInfo.width, H = gHUD.m_screenInfo.height;
  const int D = HUD_DigitWidth(), F = gHUD.m_fontHeight;
  const int y = H - F - F / 2 + gHUD.m_numberOffsetY;
  if (weapon->iAmmoType > 0) {
    const int icon_width = weapon->rcAmmo.right - weapon->rcAmmo.left;
    int x;
    // A negative clip leaves only the reserve to show. Otherwise, with three digits taken as 3 *
    // D, the row for W = 640, D = 20 and a 24 wide icon runs: clip at 456, bar at 526, reserve at
    // 538, icon at 598.
    if (weapon->iClip >= 0) {
      x = W - 8 * D - icon_width;
      x = gHUD.DrawHudNumber(x, y, DHN_3DIGITS | DHN_DRAWZERO, weapon->iClip, r, g, b);
      x += D / 2;
      // The bar gets the colour from before ScaleColors, because alpha is passed beside it and
      // would otherwise be applied twice.
      gEngfuncs.fill_rgba(x, y, D / 10, F, hr, hg, hb, alpha);
      x += D / 10 + D / 2;
      x = gHUD.DrawHudNumber(x, y, DHN_3DIGITS | DHN_DRAWZERO, gWR.CountAmmo(weapon->iAmmoType), r, g, b);
    } else {
      x = W - 4 * D - icon_width;
      x = gHUD.DrawHudNumber(x, y, DHN_3DIGITS | DHN_DRAWZERO, gWR.CountAmmo(weapon->iAmmoType), r, g, b);
    }
    const int icon_height = weapon->rcAmmo.bottom - weapon->rcAmmo.top;
    HUD_DrawSprite(weapon->hAmmo, x, y - icon_height / 8, &weapon->rcAmmo, r, g, b);
  }
  if (weapon->iAmmo2Type > 0 && gWR.CountAmmo(weapon->iAmmo2Type) > 0) {
    const int y2 = y - F - F / 4;
    int x = W - 4 * D - (weapon->rcAmmo2.right - weapon->rcAmmo2.left);
    x = gHUD.DrawHudNumber(x, y2, DHN_3DIGITS | DHN_DRAWZERO, gWR.CountAmmo(weapon->iAmmo2Type), r, g, b);
    const int icon_height = weapon->rcAmmo2.bottom - weapon->rcAmmo2.top;
    HUD_DrawSprite(weapon->hAmmo2, x, y2 - icon_height / 8, &weapon->rcAmmo2, r, g, b);
  }
  return 1;
}

int CHudAmmoSecondary::Init() {
  gEngfuncs.hook_user_msg("SecAmmoVal", [](const char *n, int size, void *buffer) -> int {
    return gHUD.m_ammoSecondary.MsgFunc_SecAmmoVal(n, size, buffer);
  });
  gEngfuncs.hook_user_msg("SecAmmoIcon", [](const char *n, int size, void *buffer) -> int {
    return gHUD.m_ammoSecondary.MsgFunc_SecAmmoIcon(n, size, buffer);
  });
  gHUD.AddHudElem(this);
  m_HUD_ammoicon = 0;
  // -1 marks a counter that has no amount yet, which Draw skips; a 0 that was sent is a value and
  // is drawn.
  for (int &amount : m_iAmmoAmounts) amount = -1;
  Reset();
  return 1;
}

int CHudAmmoSecondary::MsgFunc_SecAmmoVal(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int index = READ_BYTE();
  if (READ_FAILED() || index > 3) return 1;
  const int amount = READ_BYTE();
  if (READ_FAILED()) return 1;
  m_iAmmoAmounts[index] = amount;
  m_flags |= HUD_ACTIVE;
  int total = 0;
  // Unset counters must stay out of the sum: amounts of 3, -1, -1, -1 would otherwise add up to 0
  // and hide the display.
  for (int value : m_iAmmoAmounts)
    if (value > 0) total += value;
  if (total == 0)
    m_flags &= ~HUD_ACTIVE;
  else
    m_fFade = 200;
  return 1;
}

int CHudAmmoSecondary::MsgFunc_SecAmmoIcon(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const char *name = READ_STRING();
  if (!READ_FAILED()) m_HUD_ammoicon = gHUD.GetSpriteIndex(name);
  return 1;
}

int CHudAmmoSecondary::Draw(float) {
  // Leaving before FadeAlpha holds the fade where it is while the display is hidden.
  if (gHUD.m_hideFlags & (1 | 4)) return 1;
  const int alpha = FadeAlpha(m_fFade);
  int r, g, b;
  gHUD.GetHudColor(r, g, b);
  ScaleColors(r, g, b, alpha);

  const int D = HUD_DigitWidth(), F = gHUD.m_fontHeight;
  int x = gHUD.m_screenInfo.width - D;
  int y = gHUD.m_screenInfo.height - 4 * F;
  if (m_HUD_ammoicon) {
    // An unknown icon (-1) draws with handle 0 and an empty rectangle.
    const wrect_t &rect = gHUD.GetSpriteRect(m_HUD_ammoicon);
    x -= rect.right - rect.left;
    y += rect.bottom - rect.top;
    HUD_DrawSprite(gHUD.GetSprite(m_HUD_ammoicon), x, y, &rect, r, g, b);
  } else {
    x -= D;
    const wrect_t &digit = gHUD.GetSpriteRect(gHUD.m_numberZeroIndex);
    y += digit.bottom - digit.top;
  }
  for (int i = 3; i >= 0; --i) {
    if (m_iAmmoAmounts[i] < 0) continue;
    // The row is built from the right, so x moves left by a number's width before it is drawn.
    // With D = 20, x = 600 and amounts 5, 12, -1, -1, the 12 goes to 550, its bar to 540 and the 5
    // to 510.
    x -= D / 2 + gHUD.GetNumWidth(m_iAmmoAmounts[i], DHN_DRAWZERO) * D;
    gHUD.DrawHudNumber(x, y, DHN_DRAWZERO, m_iAmmoAmounts[i], r, g, b);
    if (i != 0) {
      x -= D / 2;
      gEngfuncs.fill_rgba(x, y, D / 10, F, r, g, b, alpha);
    }
  }
  return 1;
}
