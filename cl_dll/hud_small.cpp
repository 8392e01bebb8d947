// Small HUD elements: the flashlight and its battery, the radiation
// counter's clicks, the train's speed lever, the status bar and the status
// icons.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

namespace {

// Turns game messages into small on-screen indicators and sounds. The message handlers read their
// fields, leave the stored state alone if the read failed, and otherwise save it for the element's
// Draw to show later. Init hooks the messages and adds the element to gHUD; elements that start
// inactive raise HUD_ACTIVE once a message gives them something to show. The status bar has an
// extra step: a new template or value only marks the text as stale, and the next Draw rebuilds it.
enum { HIDE_FLASHLIGHT = 2, HIDE_ALL = 4 };
enum { MOBILITY_FLASHLIGHT = 40 };

}  // namespace

// --- flashlight ----------------------------------------------------------------------

int CHudFlashlight::Init() {
  m_fOn = 0;
  HOOK_ELEMENT_MESSAGE(m_flashlight, Flashlight);
  HOOK_ELEMENT_MESSAGE(m_flashlight, FlashBat);
  m_flags |= HUD_ACTIVE;
  gHUD.AddHudElem(this);
  return 1;
}

// Assumes a full battery until a message says otherwise. m_iBat holds the charge in percent and
// m_flBat the same charge as a fraction, so the two must change together.
void CHudFlashlight::Reset() {
  m_fOn = 0;
  m_flBat = 1;
  m_iBat = 100;
}

int CHudFlashlight::VidInit() {
  m_iEmpty = gHUD.GetSpriteIndex("flash_empty");
  m_iFull = gHUD.GetSpriteIndex("flash_full");
  m_iBeam = gHUD.GetSpriteIndex("flash_beam");
  m_hSprite1 = gHUD.GetSprite(m_iEmpty);
  m_hSprite2 = gHUD.GetSprite(m_iFull);
  m_hBeam = gHUD.GetSprite(m_iBeam);
  const wrect_t &full = gHUD.GetSpriteRect(m_iFull);
  // Draw uses this width both to place the element and to turn the charge into pixels.
  m_iWidth = full.right - full.left;
  return 1;
}

int CHudFlashlight::MsgFunc_Flashlight(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int on = READ_BYTE();
  const int percent = READ_BYTE();
  // Both fields are read before either is stored, so a short message leaves the previous state
  // whole.
  if (READ_FAILED()) return 1;
  m_fOn = on;
  m_iBat = percent;
  m_flBat = static_cast<float>(percent) / 100;
  return 1;
}

int CHudFlashlight::MsgFunc_FlashBat(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int percent = READ_BYTE();
  if (READ_FAILED()) return 1;
  m_iBat = percent;
  m_flBat = static_cast<float>(percent) / 100;
  return 1;
}

int CHudFlashlight::Draw(float) {
  const bool shown = !(gHUD.m_hideFlags & (HIDE_FLASHLIGHT | HIDE_ALL));
  // The mobile interface is told only when visibility changes, not on each frame. This stands
  // before the early return below so that hiding is reported too.
  if (m_lastShown != static_cast<int>(shown)) {
    m_lastShown = shown;
    if (gMobileEngfuncs) {
      const auto indicator =
          MobilityOperation<void (*)(const char *, int)>(gMobileEngfuncs, MOBILITY_FLASHLIGHT);
      if (indicator) indicator("flashlight", shown ? 0 : 1);
    }
  }
  if (!shown || gEngfuncs.is_spectate_only() || !HUD_WearsSuit()) return 1;

  int r = 255, g = 16, b = 16;
  // Below a fifth of the charge the red set above stays; at 20 percent or more the normal HUD
  // colour replaces it.
  if (m_flBat >= 0.2f) gHUD.GetHudColor(r, g, b);
  ScaleColors(r, g, b, m_fOn ? 225 : 100);

  const wrect_t &empty = gHUD.GetSpriteRect(m_iEmpty);
  const wrect_t &full = gHUD.GetSpriteRect(m_iFull);
  const int W = gHUD.m_screenInfo.width;
  const int y = (empty.bottom - full.top) / 2;
  // Leaves half a sprite width free at the right edge, which is where the beam is drawn while the
  // light is on.
  const int x = W - m_iWidth - m_iWidth / 2;
  HUD_DrawSprite(m_hSprite1, x, y, &empty, r, g, b);
  if (m_fOn) HUD_DrawSprite(m_hBeam, W - m_iWidth / 2, y, &gHUD.GetSpriteRect(m_iBeam), r, g, b);
  // The used part of the charge, in pixels. With a width of 32 and a charge of 0.75 it is 8: the
  // full sprite loses its left 8 pixels and is drawn 8 further right, so it still lines up with
  // the empty one. A flat battery gives 32, and nothing is drawn over the empty outline.
  const int offset = static_cast<int>(static_cast<float>(m_iWidth) * (1 - m_flBat));
  if (offset < m_iWidth) {
    wrect_t rc = full;
    rc.left += offset;
    HUD_DrawSprite(m_hSprite2, x + offset, y, &rc, r, g, b);
  }
  return 1;
}

// --- radiation counter -----------------------------------------------------------------

int CHudGeiger::Init() {
  HOOK_ELEMENT_MESSAGE(m_geiger, Geiger);
  m_iGeigerRange = 0;
  m_flags = 0;
  gHUD.AddHudElem(this);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return 1;
}

int CHudGeiger::MsgFunc_Geiger(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int range = READ_BYTE();
  if (READ_FAILED()) return 1;
  // The byte carries the range in units of four, so 50 means 200. It can reach 1020, which Draw
  // treats as out of range.
  m_iGeigerRange = range * 4;
  m_flags |= HUD_ACTIVE;
  return 1;
}

int CHudGeiger::Draw(float) {
  // This check also bounds the band search below: a range of at most 999 always stops at the last
  // band.
  if (m_iGeigerRange <= 0 || m_iGeigerRange >= 1000) return 1;
  struct Band {
    int upTo, chance;
    float volume;
    int samples;
  } static const kBands[] = {{50, 95, 1.0f, 2},  {75, 90, 0.95f, 2},   {100, 80, 0.9f, 3}, {150, 60, 0.85f, 3},
                             {200, 40, 0.8f, 3}, {300, 28, 0.78f, 3},  {400, 8, 0.7f, 3},  {500, 8, 0.6f, 3},
                             {600, 4, 0.5f, 2},  {800, 2, 0.4f, 2},    {999, 0, 0, 0}};
  const Band *band = kBands;
  while (m_iGeigerRange > band->upTo) ++band;
  if (!band->chance) return 1;
  const int r0 = std::rand();
  // Two tries, each passing for chance values out of 128, and one is enough. At a range of 50 or
  // less a frame stays silent only if both miss, (33/128) squared or about 7 percent; in the 800
  // band about 3 percent of frames click.
  if ((std::rand() & 127) >= band->chance && (std::rand() & 127) >= band->chance) return 1;
  // Loudness varies from 0.25 up to about 0.75 in the nearest band, since 127/255 is just under a
  // half.
  const float volume = band->volume * static_cast<float>(r0 & 127) / 255 + 0.25f;
  // Two samples give geiger1 or geiger2. With three, the sum of two coin flips picks 1, 2 or 3,
  // with 2 twice as likely as either of the others.
  int n = std::rand() & 1;
  if (band->samples == 3) n += std::rand() & 1;
  char sample[32];
  std::snprintf(sample, sizeof(sample), "player/geiger%d.wav", n + 1);
  gEngfuncs.play_sound_by_name(sample, volume);
  return 1;
}

// --- train lever -------------------------------------------------------------------------

int CHudTrain::Init() {
  HOOK_ELEMENT_MESSAGE(m_train, Train);
  m_iPos = 0;
  m_flags = 0;
  gHUD.AddHudElem(this);
  return 1;
}

int CHudTrain::VidInit() {
  // Forgets the old handle, so the next Draw loads the sprite again.
  m_hSprite = 0;
  return 1;
}

int CHudTrain::MsgFunc_Train(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int position = READ_BYTE();
  if (READ_FAILED()) return 1;
  m_iPos = position;
  // Position 0 means there is no lever to show and stops the drawing; other values are frame
  // numbers counted from 1.
  if (position)
    m_flags |= HUD_ACTIVE;
  else
    m_flags &= ~HUD_ACTIVE;
  return 1;
}

int CHudTrain::Draw(float) {
  if (!m_hSprite) m_hSprite = LoadSprite("sprites/%d_train.spr");
  if (!m_iPos) return 1;
  int r, g, b;
  gHUD.GetHudColor(r, g, b);
  gEngfuncs.spr_set(m_hSprite, r, g, b);
  const int x = gHUD.m_screenInfo.width / 3 + gEngfuncs.spr_width(m_hSprite, 0) / 4;
  const int y = gHUD.m_screenInfo.height - gEngfuncs.spr_height(m_hSprite, 0) - gHUD.m_fontHeight;
  // Position 1 is sprite frame 0, hence the subtraction; the zero check above keeps it from going
  // negative.
  gEngfuncs.spr_draw_additive(m_iPos - 1, x, y, nullptr);
  return 1;
}

// --- status bar ---------------------------------------------------------------------------

namespace {

constexpr int kStatusNameLength = 31;
constexpr const char kUnknownPlayer[] = "******";

bool IsStatusDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number at `text` (0 without one), held small enough that no
// number of digits overflows it; `text` moves past the digits.
int ReadStatusNumber(const char *&text) {
  // Digits beyond the limit are still consumed but no longer added: "12345" yields 1234, and the
  // text pointer ends after the 5.
  int n = 0;
  for (; IsStatusDigit(*text); ++text)
    if (n < 1000) n = n * 10 + (*text - '0');
  return n;
}

// Appends to a line of at most MAX_STATUSTEXT_LENGTH - 1 characters.
struct StatusLineWriter {
  char *line;
  size_t length;
  // The last byte is kept for the terminator, which Put writes after each character, so the line
  // is a valid string at any moment. Characters that do not fit are dropped.
  bool Full() const { return length >= MAX_STATUSTEXT_LENGTH - 1; }
  void Put(char c) {
    if (!Full()) line[length++] = c;
    line[length] = '\0';
  }
  void Put(const char *text) {
    for (; *text; ++text) Put(*text);
  }
};

}  // namespace

int CHudStatusBar::Init() {
  gHUD.AddHudElem(this);
  HOOK_ELEMENT_MESSAGE(m_statusBar, StatusText);
  HOOK_ELEMENT_MESSAGE(m_statusBar, StatusValue);
  Reset();
  m_centerId = gEngfuncs.register_variable("hud_centerid", "0", 1);
  return 1;
}

void CHudStatusBar::Reset() {
  m_flags &= ~HUD_ACTIVE;
  std::memset(m_szStatusText, 0, sizeof(m_szStatusText));
  std::memset(m_iStatusValues, 0, sizeof(m_iStatusValues));
  // Value 0 is permanently set: a section without a leading number reads as number 0 and is
  // therefore shown. StatusValue messages refuse index 0 to keep it that way.
  m_iStatusValues[0] = 1;
  for (float *&colour : m_pflNameColors) colour = g_ColorYellow;
}

int CHudStatusBar::MsgFunc_StatusText(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int line = READ_BYTE();
  if (line < 0 || line >= MAX_STATUSBAR_LINES) return 1;
  const char *text = READ_STRING();
  if (READ_FAILED()) return 1;
  std::snprintf(m_szStatusText[line], MAX_STATUSTEXT_LENGTH, "%s", text);
  m_flags |= HUD_ACTIVE;
  // Parsing waits for the next Draw, so several messages arriving between two frames cost one
  // rebuild.
  m_bReparseString = 1;
  return 1;
}

int CHudStatusBar::MsgFunc_StatusValue(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int index = READ_BYTE();
  if (index < 1 || index >= MAX_STATUSBAR_VALUES) return 1;
  const int value = READ_SHORT();
  if (READ_FAILED()) return 1;
  m_iStatusValues[index] = value;
  m_bReparseString = 1;
  return 1;
}

// The template is a series of sections, one a line, each shown when the value
// its leading number names is set; "%iN" stands for value N, "%pN" for the
// name of the player numbered by value N, "%%" for a percent sign.
void CHudStatusBar::ParseStatusString(int line) {
  // Works on a localised copy, leaving the template intact for later values. For "1Name: %p2", the
  // section appears only if value 1 is nonzero; if value 2 is 5, the name of player 5 is put in.
  // Newlines only separate sections and are not copied, so the shown sections run together on one
  // line.
  char buffer[MAX_STATUSTEXT_LENGTH];
  CHudTextMessage::LocaliseTextString(m_szStatusText[line], buffer, MAX_STATUSTEXT_LENGTH);
  StatusLineWriter out{m_szStatusBar[line], 0};
  out.line[0] = '\0';
  const char *src = buffer;
  while (*src) {
    while (*src == '\n') ++src;
    if (src - buffer >= MAX_STATUSTEXT_LENGTH || out.Full() || !*src) break;
    const char *text = src;
    const int n = ReadStatusNumber(text);
    // The range check comes first, so a number too large for the array hides its section instead
    // of reading past the end.
    if (n >= MAX_STATUSBAR_VALUES || !m_iStatusValues[n]) {
      while (*src && *src != '\n') ++src;
      continue;
    }
    src = text;
    while (*src && *src != '\n') {
      // A percent sign at the end of the text or of a section is copied as it is. Treating it as a
      // placeholder would step over the terminator or the newline.
      if (*src != '%' || !src[1] || src[1] == '\n') {
        out.Put(*src++);
        continue;
      }
      if (src[1] == '%') {
        out.Put('%');
        src += 2;
        continue;
      }
      const char type = src[1];
      src += 2;
      const int index = ReadStatusNumber(src);
      if (index >= MAX_STATUSBAR_VALUES) continue;
      const int value = m_iStatusValues[index];
      char expanded[kStatusNameLength + 1] = "";
      if (type == 'i') {
        std::snprintf(expanded, sizeof(expanded), "%d", value);
      } else if (type == 'p') {
        // Refreshes the player list before a name is taken from it. A value outside 1 to
        // MAX_PLAYERS never indexes the list and shows the placeholder name.
        gHUD.GetAllPlayersInfo();
        const char *name = value >= 1 && value <= MAX_PLAYERS ? g_PlayerInfoList[value].name : nullptr;
        if (name) {
          std::snprintf(expanded, sizeof(expanded), "%s", name);
          // The whole line takes one colour, so if it names several players the last known one
          // decides.
          m_pflNameColors[line] = GetClientColor(value);
        } else {
          std::snprintf(expanded, sizeof(expanded), "%s", kUnknownPlayer);
        }
      }
      out.Put(expanded);
    }
  }
}

int CHudStatusBar::Draw(float) {
  if (m_bReparseString) {
    for (int line = 0; line < MAX_STATUSBAR_LINES; ++line) {
      // Back to yellow before parsing, or a line that no longer names a player would keep the old
      // player's colour.
      m_pflNameColors[line] = g_ColorYellow;
      ParseStatusString(line);
    }
    m_bReparseString = 0;
  }
  const int W = gHUD.m_screenInfo.width, H = gHUD.m_screenInfo.height;
  // Keeps 36 units of a 480-high screen, plus 4 pixels, free below the first line: a height of 480
  // gives 440, and 1080 gives 995.
  const int y0 = H - static_cast<int>(static_cast<float>(H) / 480 * 36 + 0.5f) - 4;
  const bool textMode = hud_textmode && hud_textmode->value == 1;
  for (int line = 0; line < MAX_STATUSBAR_LINES; ++line) {
    const char *text = m_szStatusBar[line];
    int width = 0, height = 13;
    if (textMode)
      width = gHUD.DrawHudStringLen(text);
    else
      gEngfuncs.draw_console_string_len(text, &width, &height);
    int x = 4, y = y0 - height * line;
    if (line == 1 && m_centerId && m_centerId->value != 0) {
      x = (W - width) / 2 > 1 ? (W - width) / 2 : 1;
      y = H / 2 + static_cast<int>(static_cast<float>(height) * m_centerId->value);
    }
    if (const float *colour = m_pflNameColors[line]) {
      if (textMode)
        std::memcpy(g_hud_text_color, colour, sizeof(g_hud_text_color));
      else
        gEngfuncs.draw_set_text_color(colour[0], colour[1], colour[2]);
    }
    if (textMode)
      gHUD.DrawHudString(x, y, 9999, text, static_cast<int>(g_hud_text_color[0] * 255),
                         static_cast<int>(g_hud_text_color[1] * 255), static_cast<int>(g_hud_text_color[2] * 255));
    else
      gEngfuncs.draw_console_string(x, y, text);
  }
  return 1;
}

// --- status icons ------------------------------------------------------------------------

int CHudStatusIcons::Init() {
  HOOK_ELEMENT_MESSAGE(m_statusIcons, StatusIcon);
  gHUD.AddHudElem(this);
  Reset();
  return 1;
}

void CHudStatusIcons::Reset() {
  std::memset(m_IconList, 0, sizeof(m_IconList));
  m_flags &= ~HUD_ACTIVE;
}

int CHudStatusIcons::MsgFunc_StatusIcon(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int state = READ_BYTE();
  char name[MAX_ICONSPRITENAME_LENGTH];
  std::snprintf(name, sizeof(name), "%s", READ_STRING());
  // A message that turns an icon off ends after the name, so the colour is read only for the other
  // states.
  if (!state) {
    if (!READ_FAILED()) DisableIcon(name);
    return 1;
  }
  // Declarators in one declaration are initialised from left to right, which keeps the reads in
  // message order.
  const int r = READ_BYTE(), g = READ_BYTE(), b = READ_BYTE();
  if (READ_FAILED()) return 1;
  EnableIcon(name, static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b));
  m_flags |= HUD_ACTIVE;
  return 1;
}

// Takes the slot already holding this name, ignoring case, so a repeated message updates the icon
// rather than adding a second. Otherwise it takes the first slot without a sprite, and when all
// are in use it overwrites slot 0.
void CHudStatusIcons::EnableIcon(const char *name, unsigned char r, unsigned char g, unsigned char b) {
  int slot = -1;
  for (int i = 0; i < MAX_ICONSPRITES && slot < 0; ++i)
    if (strcasecmp(m_IconList[i].szSpriteName, name) == 0) slot = i;
  for (int i = 0; i < MAX_ICONSPRITES && slot < 0; ++i)
    if (m_IconList[i].spr == 0) slot = i;
  if (slot < 0) slot = 0;
  icon_sprite_t &icon = m_IconList[slot];
  const int index = gHUD.GetSpriteIndex(name);
  // An unknown sprite name leaves handle 0, so Draw skips the slot and a later icon may take it.
  icon.spr = index >= 0 ? gHUD.GetSprite(index) : 0;
  icon.rc = gHUD.GetSpriteRect(index);
  icon.r = r;
  icon.g = g;
  icon.b = b;
  std::snprintf(icon.szSpriteName, sizeof(icon.szSpriteName), "%s", name);
  if (!std::strstr(name, "grenade")) return;
  const cl_entity_s *local = gEngfuncs.get_local_player();
  if (local)
    gEngfuncs.events->play_sound(local->index, &local->origin.x, 6, "weapons/timer.wav", 1.0f, 0.8f, 0, 100);
}

void CHudStatusIcons::DisableIcon(const char *name) {
  for (icon_sprite_t &icon : m_IconList) {
    if (strcasecmp(icon.szSpriteName, name) != 0) continue;
    // Clearing the whole entry frees the slot. Other icons keep their slots, and since Draw skips
    // empty ones no gap appears on screen.
    icon = icon_sprite_t{};
    return;
  }
}

int CHudStatusIcons::Draw(float) {
  if (gEngfuncs.is_spectate_only()) return 1;
  // Icons stack upwards from mid-screen with 5 pixels between them: at a height of 480, two icons
  // 32 high are drawn at 203 and 166.
  int y = gHUD.m_screenInfo.height / 2;
  for (const icon_sprite_t &icon : m_IconList) {
    if (!icon.spr) continue;
    y -= (icon.rc.bottom - icon.rc.top) + 5;
    HUD_DrawSprite(icon.spr, 5, y, &icon.rc, icon.r, icon.g, icon.b);
  }
  return 1;
}
