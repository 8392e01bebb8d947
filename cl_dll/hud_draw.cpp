// Drawing texts and numbers on the HUD, and the small messages and commands
// the display core hooks for itself.
#include <cstdio>
#include <cstring>

#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Selected by a caret and a digit (the digit modulo 8).
const Rgb kColourCodes[8] = {{127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                             {0, 0, 255},     {0, 255, 255}, {255, 0, 255}, {240, 180, 24}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DrawEngineCharacter(int x, int y, int c, int r, int g, int b) {
  return gEngfuncs.draw_character(x, y, c, r, g, b);
}

int DrawTextRendererCharacter(int x, int y, int c, int r, int g, int b) {
  return gEngfuncs.draw_text_char(x, y, c, r, g, b, 0);
}

// Walks a text byte by byte with one character operation, applying colour
// codes and the right limit.
int DrawColouredText(int (*draw)(int, int, int, int, int, int), int x, int y, int right_limit, const char *text,
                     int r, int g, int b) {
  draw(0, 0, 0, 0, 0, 0);
  const int width_m = gHUD.m_screenInfo.char_widths['M'];
  for (const char *p = text; *p && *p != '\n' && x + width_m <= right_limit; ++p) {
    if (p[0] == '^' && IsDigit(p[1])) {
      const Rgb &colour = kColourCodes[(p[1] - '0') % 8];
      r = colour.r;
      g = colour.g;
      b = colour.b;
      ++p;
      if (!p[1]) break;
      continue;
    }
    x += draw(x, y, static_cast<unsigned char>(*p), r, g, b);
  }
  return x;
}

}  // namespace

int CHud::DrawHudString(int x, int y, int right_limit, const char *text, int r, int g, int b) {
  if (!text) return x;
  if (hud_textmode && hud_textmode->value == 2) {
    gEngfuncs.draw_set_text_color(r / 255.0f, g / 255.0f, b / 255.0f);
    return gEngfuncs.draw_console_string(x, y, text);
  }
  return DrawColouredText(DrawEngineCharacter, x, y, right_limit, text, r, g, b);
}

int DrawUtfString(int x, int y, int right_limit, const char *text, int r, int g, int b) {
  if (!IsPellarZURN()) return gHUD.DrawHudString(x, y, right_limit, text, r, g, b);
  if (!text) return x;
  return DrawColouredText(DrawTextRendererCharacter, x, y, right_limit, text, r, g, b);
}

int CHud::DrawHudStringLen(const char *text) const {
  int width = 0;
  for (const char *p = text; p && *p && *p != '\n'; ++p) width += m_screenInfo.char_widths[static_cast<unsigned char>(*p)];
  return width;
}

int CHud::DrawHudStringReverse(int right_x, int y, int left_limit, const char *text, int r, int g, int b) {
  if (!text) return right_x;
  int width = 0;
  for (const char *p = text; *p; ++p) width += m_screenInfo.char_widths[static_cast<unsigned char>(*p)];
  int x = right_x - width;
  if (x < left_limit) x = left_limit;
  DrawHudString(x, y, m_screenInfo.width, text, r, g, b);
  return x;
}

int CHud::DrawHudNumberString(int right_x, int y, int left_limit, int number, int r, int g, int b) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", number);
  return DrawHudStringReverse(right_x, y, left_limit, text, r, g, b);
}

void CHud::DrawDigit(int x, int y, int digit, int r, int g, int b) {
  // Without "number_0" in the table there are no digits: draw with handle 0.
  const int index = m_numberZeroIndex >= 0 ? m_numberZeroIndex + digit : -1;
  gEngfuncs.spr_set(GetSprite(index), r, g, b);
  gEngfuncs.spr_draw_additive(0, x, y, &GetSpriteRect(index));
}

int CHud::DrawHudNumber(int x, int y, int flags, int number, int r, int g, int b) {
  const wrect_t &zero = GetSpriteRect(m_numberZeroIndex);
  const int w = zero.right - zero.left;
  // Three digit places are all there is: larger numbers show as 999.
  if (number > 999) number = 999;
  if (number > 0) {
    if (number >= 100) {
      DrawDigit(x, y, number / 100, r, g, b);
      x += w;
    } else if (flags & DHN_3DIGITS) {
      x += w;
    }
    if (number >= 10) {
      DrawDigit(x, y, (number % 100) / 10, r, g, b);
      x += w;
    } else if (flags & (DHN_2DIGITS | DHN_3DIGITS)) {
      x += w;
    }
    DrawDigit(x, y, number % 10, r, g, b);
    return x + w;
  }
  if (flags & DHN_DRAWZERO) {
    if (flags & DHN_3DIGITS) x += w;
    if (flags & (DHN_2DIGITS | DHN_3DIGITS)) x += w;
    DrawDigit(x, y, 0, r, g, b);
    x += w;
  }
  return x;
}

int CHud::GetNumWidth(int number, int flags) const {
  if (flags & DHN_3DIGITS) return 3;
  if (flags & DHN_2DIGITS) return 2;
  if (number <= 0) return flags & DHN_DRAWZERO ? 1 : 0;
  if (number < 10) return 1;
  if (number < 100) return 2;
  return 3;
}

void CHud::DrawDarkRectangle(int x, int y, int width, int height) {
  gEngfuncs.fill_rgba_blend(x, y, width, height, 0, 0, 0, 153);
  gEngfuncs.fill_rgba(x + 1, y, width - 1, 1, 255, 140, 0, 255);
  gEngfuncs.fill_rgba(x, y, 1, height - 1, 255, 140, 0, 255);
  gEngfuncs.fill_rgba(x + width - 1, y + 1, 1, height - 1, 255, 140, 0, 255);
  gEngfuncs.fill_rgba(x, y + height - 1, width - 1, 1, 255, 140, 0, 255);
}

bool HUD_WearsSuit() { return (gHUD.m_weaponBits & static_cast<int>(1u << 31)) != 0; }

int HUD_DigitWidth() {
  const wrect_t &digit = gHUD.GetSpriteRect(gHUD.m_numberZeroIndex);
  return digit.right - digit.left;
}

void HUD_DrawSprite(HSPRITE sprite, int x, int y, const wrect_t *rect, int r, int g, int b) {
  gEngfuncs.spr_set(sprite, r, g, b);
  gEngfuncs.spr_draw_additive(0, x, y, rect);
}

void ScaleColors(int &r, int &g, int &b, int alpha) {
  const float scale = alpha / 255.0f;
  r = static_cast<int>(r * scale);
  g = static_cast<int>(g * scale);
  b = static_cast<int>(b * scale);
}

void CHud::GetHudColor(int &r, int &g, int &b) const {
#if VT_ZOMBIE_CLIENT
  r = (m_hudColor >> 16) & 0xFF;
  g = (m_hudColor >> 8) & 0xFF;
  b = m_hudColor & 0xFF;
#else
  r = 255;
  g = 160;
  b = 0;
#endif
}

int CHud::MsgFunc_Logo(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int shown = READ_BYTE();
  if (!READ_FAILED()) m_logoShown = shown;
  return 1;
}

int CHud::MsgFunc_GameMode(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int teamplay = READ_BYTE();
  if (READ_FAILED()) return 1;
  m_teamplay = teamplay;
  gEngfuncs.client_cmd(teamplay ? "richpresence_gamemode Teamplay\n" : "richpresence_gamemode\n");
  gEngfuncs.client_cmd("richpresence_update\n");
  return 1;
}

int CHud::MsgFunc_Concuss(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int concussion = READ_BYTE();
  if (READ_FAILED()) return 1;
  m_concussion = concussion;
  if (concussion) {
    int r, g, b;
    GetHudColor(r, g, b);
    m_statusIcons.EnableIcon("dmg_concuss", static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                             static_cast<unsigned char>(b));
  } else {
    m_statusIcons.DisableIcon("dmg_concuss");
  }
  return 1;
}

int CHud::MsgFunc_ViewMode(const char *, int, void *) {
  CAM_ToFirstPerson();
  return 1;
}

#if VT_ZOMBIE_CLIENT
int CHud::MsgFunc_HUDColor(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int colour = READ_LONG();
  if (!READ_FAILED()) m_hudColor = colour;
  return 1;
}

int CHud::MsgFunc_PlayMP3(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const char *track = READ_STRING();
  if (READ_FAILED()) return 1;
  if (IsPellarZURN()) {
    gEngfuncs.play_music(track, 1);
    return 1;
  }
  // The name becomes part of a console command line: nothing in it may end
  // the command or start another.
  if (std::strpbrk(track, ";\"\n\r")) return 1;
  char command[64];
  std::snprintf(command, sizeof(command), "mp3 loop %s\n", track);
  gEngfuncs.client_cmd(command);
  return 1;
}
#endif
