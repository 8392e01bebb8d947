// Health, damage and armour in the lower left corner: the health number with
// its cross, the icons of the kinds of damage being suffered, the pain
// indicators pointing at where the hits came from, and the suit's armour.
#include <algorithm>
#include <cmath>

#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

// Both are 0 until VidInit measures the first damage icon. UpdateTiles and DrawDamage move the
// stack by giDmgHeight, so one must undo exactly the step the other made.
int giDmgHeight;
int giDmgWidth;

namespace {

// Must equal the length of m_dmg in CHudHealth, since the loops here index both tables with the
// same i.
constexpr int kDamageKinds = 12;
// The damage bits of each kind, in the order of the icons after "dmg_bio".
const int giDmgFlags[kDamageKinds] = {0x20000, 0x100000, 0x400010,  0x4000,  0x200008, 0x10000,
                                      0x40000, 0x100,    0x40000000, 0x800000, 0x200,  static_cast<int>(0x80000000)};
constexpr float kDamageShowTime = 2;
constexpr int kHideHealth = 8;
constexpr float kPainThreshold = 0.3f;
constexpr float kCloseHit = 50;
enum { MOBILITY_DAMAGE_FEEDBACK = 8 };

// The alpha of a number that changed: from 228 down to 100 as its fade runs out.
int NumberAlpha(float &fade) {
  // An unchanged number rests at alpha 100. Otherwise the fade loses 20 a second, so a fresh 100
  // lasts five seconds, and a fade of 50 gives 50 / 100 * 128 + 100 = 164.
  if (fade == 0) return 100;
  fade -= static_cast<float>(gHUD.m_timeDelta * 20);
  if (fade < 0) fade = 0;
  return static_cast<int>(fade / 100 * 128 + 100);
}

}  // namespace

int CHudHealth::Init() {
  HOOK_ELEMENT_MESSAGE(m_health, Health);
  HOOK_ELEMENT_MESSAGE(m_health, Damage);
  // Stays 0 until the first Health message sets HUD_ACTIVE, so the element isn't drawn before a
  // health value has come.
  m_flags = 0;
  m_iHealth = 200;
  m_bitsDamage = 0;
  m_fFade = 0;
  m_fAttackFront = m_fAttackRear = m_fAttackLeft = m_fAttackRight = 0;
  giDmgHeight = giDmgWidth = 0;
  for (DAMAGE_IMAGE &image : m_dmg) image = DAMAGE_IMAGE{};
  gHUD.AddHudElem(this);
  return 1;
}

// Leaves the health number and its fade alone, because the server's Health message supplies them.
void CHudHealth::Reset() {
  m_bitsDamage = 0;
  for (DAMAGE_IMAGE &image : m_dmg) image.fExpire = 0;
  m_fAttackFront = m_fAttackRear = m_fAttackLeft = m_fAttackRight = 0;
}

int CHudHealth::VidInit() {
  // Handle 0 makes the next Draw load the pain sprite again for the new video mode.
  m_hSprite = 0;
  // Icon i is taken from place m_HUD_dmg_bio + i, so the sprite list must keep the damage icons in
  // the order of giDmgFlags.
  m_HUD_dmg_bio = gHUD.GetSpriteIndex("dmg_bio") + 1;
  m_HUD_cross = gHUD.GetSpriteIndex("cross");
  const wrect_t &icon = gHUD.GetSpriteRect(m_HUD_dmg_bio);
  giDmgHeight = icon.right - icon.left;
  giDmgWidth = icon.bottom - icon.top;
  return 1;
}

int CHudHealth::MsgFunc_Health(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int health = READ_BYTE();
  // Checked before any member is touched, so a message that is too short changes nothing.
  if (READ_FAILED()) return 1;
  m_flags |= HUD_ACTIVE;
  // A repeated value doesn't restart the fade; the number brightens just when it differs.
  if (health != m_iHealth) {
    m_fFade = 100;
    m_iHealth = health;
  }
  return 1;
}

int CHudHealth::MsgFunc_Damage(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int armor = READ_BYTE();
  const int damage = READ_BYTE();
  const int bits = READ_LONG();
  Vector from;
  for (int i = 0; i < 3; ++i) from[i] = READ_COORD();
  if (READ_FAILED()) return 1;
  // Runs even when damage and armor are both 0, since a message may carry nothing but damage bits.
  UpdateTiles(gHUD.m_time, bits);
  if (damage > 0 || armor > 0) CalcDamageDirection(from);
  if (damage > 0 && gMobileEngfuncs) {
    const auto feedback = MobilityOperation<void (*)(float, int)>(gMobileEngfuncs, MOBILITY_DAMAGE_FEEDBACK);
    // The first argument grows by 4 per point and stops at 200: damage 10 gives 40, and 50 or more
    // gives 200.
    if (feedback) feedback(std::min(4.0f * static_cast<float>(damage), 200.0f), 0);
  }
  return 1;
}

void CHudHealth::GetPainColor(int &r, int &g, int &b) const {
  if (m_iHealth < 26) {
    r = 250;
    g = 0;
    b = 0;
    return;
  }
  gHUD.GetHudColor(r, g, b);
}

void CHudHealth::CalcDamageDirection(const Vector &from) {
  // A position of exactly zero on all three axes means no direction, and clears indicators still
  // fading from earlier hits.
  if (from.x == 0 && from.y == 0 && from.z == 0) {
    m_fAttackFront = m_fAttackRear = m_fAttackLeft = m_fAttackRight = 0;
    return;
  }
  Vector toward = from - gHUD.m_origin;
  const float distance = toward.Length();
  // The substitute vector just avoids dividing by zero; distance 0 is caught by the close-hit test
  // below, before the vector is used.
  toward = distance > 0 ? toward * (1 / distance) : Vector(0, 0, 1);
  Vector forward, right, up;
  gEngfuncs.angle_vectors(&gHUD.m_angles.x, &forward.x, &right.x, &up.x);
  // So near, a direction would mean little, so all four sides light at full strength.
  if (distance <= kCloseHit) {
    m_fAttackFront = m_fAttackRear = m_fAttackLeft = m_fAttackRight = 1;
    return;
  }
  const float front = DotProduct(toward, forward);
  const float side = DotProduct(toward, right);
  // The stronger of the old and new value is kept, so a weak hit can't dim a fresh indicator. A
  // source straight above a level view has both products near 0 and marks no side.
  if (front > kPainThreshold) m_fAttackFront = std::max(m_fAttackFront, front);
  if (-front > kPainThreshold) m_fAttackRear = std::max(m_fAttackRear, -front);
  if (side > kPainThreshold) m_fAttackRight = std::max(m_fAttackRight, side);
  if (-side > kPainThreshold) m_fAttackLeft = std::max(m_fAttackLeft, -side);
}

void CHudHealth::UpdateTiles(float time, int bits) {
  const int height = gHUD.m_screenInfo.height;
  for (int i = 0; i < kDamageKinds; ++i) {
    DAMAGE_IMAGE &image = m_dmg[i];
    // A kind already showing keeps its place and has its time renewed by any Damage message,
    // whether or not the new bits name it.
    if (m_bitsDamage & giDmgFlags[i]) {
      image.fExpire = time + kDamageShowTime;
    } else if (bits & giDmgFlags[i]) {
      image.fExpire = time + kDamageShowTime;
      // A new kind takes the bottom place and pushes the placed ones up. With height 480 and icons
      // of 32, the first lands at 416; a second takes 416 and moves the first to 384.
      for (int j = 0; j < kDamageKinds; ++j)
        if (j != i && m_dmg[j].y) m_dmg[j].y -= giDmgHeight;
      image.x = giDmgWidth / 8;
      image.y = height - giDmgHeight * 2;
    }
  }
  // Merged after the loop; done earlier, new kinds would pass for ones already showing and never
  // get a place.
  m_bitsDamage |= bits;
}

int CHudHealth::Draw(float time) {
  if ((gHUD.m_hideFlags & kHideHealth) || gEngfuncs.is_spectate_only()) return 1;
  if (!m_hSprite) m_hSprite = LoadSprite("sprites/%d_pain.spr");

  // Taken before the suit test, so the fade runs on even while the number is not drawn.
  int alpha = NumberAlpha(m_fFade);
  // Below 16 the number stays at full brightness. From 16 to 25 it is already red but still fades.
  if (m_iHealth < 16) alpha = 255;
  int r, g, b;
  GetPainColor(r, g, b);
  ScaleColors(r, g, b, alpha);

  if (HUD_WearsSuit()) {
    const wrect_t &cross = gHUD.GetSpriteRect(m_HUD_cross);
    const int C = cross.right - cross.left;
    const int D = HUD_DigitWidth();
    const int F = gHUD.m_fontHeight;
    const int y = gHUD.m_screenInfo.height - F - F / 2;
    HUD_DrawSprite(gHUD.GetSprite(m_HUD_cross), C / 2, y, &cross, r, g, b);
    const int x = gHUD.DrawHudNumber(C + D / 2, y + gHUD.m_numberOffsetY, DHN_3DIGITS | DHN_DRAWZERO, m_iHealth, r,
                                     g, b);
    int hr, hg, hb;
    gHUD.GetHudColor(hr, hg, hb);
    gEngfuncs.fill_rgba(x + D / 2, y + gHUD.m_numberOffsetY, D / 10, F, hr, hg, hb, alpha);
  }
  // Outside the suit test: damage icons and pain indicators show without a suit too.
  DrawDamage(time);
  DrawPain(time);
  return 1;
}

void CHudHealth::DrawDamage(float time) {
  if (!m_bitsDamage) return;
  // The pulse repeats about every 1.57 seconds, half a period of sin(2t), and all icons share it.
  const int a = static_cast<int>(std::fabs(std::sin(time * 2)) * 256);
  int r, g, b;
  gHUD.GetHudColor(r, g, b);
  ScaleColors(r, g, b, a);
  for (int i = 0; i < kDamageKinds; ++i) {
    if (!(m_bitsDamage & giDmgFlags[i])) continue;
    DAMAGE_IMAGE &image = m_dmg[i];
    const int icon = m_HUD_dmg_bio + i;
    HUD_DrawSprite(gHUD.GetSprite(icon), image.x, image.y, &gHUD.GetSpriteRect(icon), r, g, b);
    // If the clock jumps back, as it can on a new level, an old expiry would lie far ahead; this
    // limits it to two seconds from now.
    image.fExpire = std::min(image.fExpire, time + kDamageShowTime);
    if (a >= 40 || image.fExpire > time) continue;
    // At the pulse's dim point an expired kind leaves the stack; those above fall into its place.
    const int removedY = image.y;
    // Clearing y also marks the kind as unplaced, so the shifts here and in UpdateTiles pass over
    // it.
    image = DAMAGE_IMAGE{};
    m_bitsDamage &= ~giDmgFlags[i];
    for (DAMAGE_IMAGE &other : m_dmg)
      if (other.y && other.y < removedY) other.y += giDmgHeight;
  }
}

void CHudHealth::DrawPain(float) {
  if (!m_fAttackFront && !m_fAttackRear && !m_fAttackLeft && !m_fAttackRight) return;
  const auto fade = static_cast<float>(gHUD.m_timeDelta * 2);
  const int W = gHUD.m_screenInfo.width, H = gHUD.m_screenInfo.height;
  struct Indicator {
    float *value;
    int frame;
  } const indicators[4] = {{&m_fAttackFront, 0}, {&m_fAttackRight, 1}, {&m_fAttackRear, 2}, {&m_fAttackLeft, 3}};
  for (const Indicator &indicator : indicators) {
    float &value = *indicator.value;
    // Indicators end at 0.4 rather than fade to black. At a loss of 2 a second, a full 1 lasts
    // about 0.3 seconds.
    if (value <= 0.4f) {
      value = 0;
      continue;
    }
    int r, g, b;
    GetPainColor(r, g, b);
    // Down to 0.5 the alpha follows the value, 0.8 giving 204; from there to the cut-off it holds
    // at 127.
    ScaleColors(r, g, b, value > 0.5f ? static_cast<int>(value * 255) : 127);
    const int w = gEngfuncs.spr_width(m_hSprite, indicator.frame);
    const int h = gEngfuncs.spr_height(m_hSprite, indicator.frame);
    // Indexed by sprite frame, so the rows must stay in the order front, right, rear, left, laid
    // around the screen's centre.
    const int places[4][2] = {{W / 2 - w / 2, H / 2 - 3 * h},
                              {W / 2 + 2 * w, H / 2 - h / 2},
                              {W / 2 - w / 2, H / 2 + 2 * h},
                              {W / 2 - 3 * w, H / 2 - h / 2}};
    gEngfuncs.spr_set(m_hSprite, r, g, b);
    gEngfuncs.spr_draw_additive(indicator.frame, places[indicator.frame][0], places[indicator.frame][1], nullptr);
    value = std::max(0.0f, value - fade);
  }
}

// --- the suit's armour -------------------------------------------------------------

int CHudBattery::Init() {
  m_iBat = 0;
  m_fFade = 0;
  m_flags = 0;
  HOOK_ELEMENT_MESSAGE(m_battery, Battery);
  gHUD.AddHudElem(this);
  return 1;
}

int CHudBattery::VidInit() {
  // Zeroed handles make Draw fetch both sprites again from the rebuilt HUD table.
  m_hSprite1 = m_hSprite2 = 0;
  m_iEmpty = gHUD.GetSpriteIndex("suit_empty");
  m_iFull = gHUD.GetSpriteIndex("suit_full");
  m_iHeight = gHUD.GetSpriteRect(m_iFull).bottom - gHUD.GetSpriteRect(m_iEmpty).top;
  m_fFade = 0;
  return 1;
}

int CHudBattery::MsgFunc_Battery(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int armor = READ_SHORT();
  if (READ_FAILED()) return 1;
  m_flags |= HUD_ACTIVE;
  if (armor != m_iBat) {
    m_fFade = 100;
    m_iBat = armor;
  }
  return 1;
}

int CHudBattery::Draw(float) {
  if (gHUD.m_hideFlags & kHideHealth) return 1;
  const wrect_t &empty = gHUD.GetSpriteRect(m_iEmpty);
  const wrect_t &full = gHUD.GetSpriteRect(m_iFull);
  wrect_t rc = full;
  // Cuts the full icon from the top in proportion to the missing armour: with a height of 40 and
  // armour 25, 30 rows go and the lowest 10 remain. Above 100 nothing is cut.
  rc.top += static_cast<int>(static_cast<float>(m_iHeight) * (m_iBat > 100 ? 0 : (100 - m_iBat) * 0.01f));
  if (!HUD_WearsSuit()) return 1;

  if (m_fFade > 100) m_fFade = 100;
  const int alpha = NumberAlpha(m_fFade);
  int r, g, b;
  gHUD.GetHudColor(r, g, b);
  ScaleColors(r, g, b, alpha);

  const int F = gHUD.m_fontHeight;
  const int y = gHUD.m_screenInfo.height - F - F / 2;
  const int offset = (empty.bottom - empty.top) / 6;
  const bool hd = gHUD.m_maxResolution > 640 && gHUD.m_allowHd && gHUD.m_allowHd->value != 0;
  const int x = hd ? 3 * (empty.right - empty.left) : gHUD.m_screenInfo.width / 5;
  if (!m_hSprite1) m_hSprite1 = gHUD.GetSprite(m_iEmpty);
  if (!m_hSprite2) m_hSprite2 = gHUD.GetSprite(m_iFull);

  HUD_DrawSprite(m_hSprite1, x, y - offset, &empty, r, g, b);
  // Moved down by as many rows as were cut, so the filled part lies exactly over the empty icon. A
  // strip without rows is skipped.
  if (rc.bottom > rc.top) HUD_DrawSprite(m_hSprite2, x, y - offset + (rc.top - full.top), &rc, r, g, b);
  gHUD.DrawHudNumber(x + (empty.right - empty.left), y + gHUD.m_numberOffsetY, DHN_3DIGITS | DHN_DRAWZERO, m_iBat,
                     r, g, b);
  return 1;
}
