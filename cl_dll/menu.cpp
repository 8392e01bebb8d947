// Server menus: text sent in parts, localised, with "+command" words shown
// as their keys and colour codes drawn; the player's choice goes back as
// "menuselect".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

// Collects a menu's text part by part, turns the finished text into what the player reads, and
// draws it until a choice, a time limit or an empty slot mask ends it. MsgFunc_ShowMenu gathers
// the parts in the first buffer; on the last part it localises and expands them into the second,
// which is the one Draw walks. SelectMenuItem checks a choice against the slot mask of the latest
// message. m_fMenuDisplayed and HUD_ACTIVE are set and cleared together.
char g_szPrelocalisedMenuString[512];
char g_szMenuString[512];

namespace {

int menu_r, menu_g, menu_b, menu_x, menu_ralign;

constexpr int kMenuLeft = 20;
constexpr int kMaxRun = 79;

void CopyMenuText(char *destination, const char *source) {
  // One byte stays free for the terminator, so longer text is cut to 511 characters. Both menu
  // buffers hold 512 bytes, which lets one limit serve either destination.
  const size_t length = strnlen(source, sizeof(g_szMenuString) - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}

void SetMenuColour(int r, int g, int b) {
  menu_r = r;
  menu_g = g;
  menu_b = b;
}

}  // namespace

int CHudMenu::Init() {
  gHUD.AddHudElem(this);
  gEngfuncs.hook_user_msg("ShowMenu", [](const char *n, int size, void *buffer) -> int {
    gHUD.m_menu.MsgFunc_ShowMenu(n, size, buffer);
    return 1;
  });
  InitHUDData();
  return 1;
}

void CHudMenu::InitHUDData() {
  m_fMenuDisplayed = 0;
  m_flags &= ~HUD_ACTIVE;
  Reset();
}

void CHudMenu::Reset() {
  g_szPrelocalisedMenuString[0] = '\0';
  // With the flag cleared, the next part starts a new text instead of being appended to one left
  // half received.
  m_fWaitingForMore = 0;
}

int CHudMenu::Draw(float) {
  // A menu without a time limit carries -1 here and fails the first test.
  if (m_flShutoffTime > 0 && m_flShutoffTime <= gHUD.m_time) {
    m_fMenuDisplayed = 0;
    m_flags &= ~HUD_ACTIVE;
    return 1;
  }
  SCREENINFO screen{};
  screen.size = sizeof(screen);
  gEngfuncs.get_screen_info(&screen);
  const int h = screen.char_height < 12 ? 12 : screen.char_height;
  int lines = 0;
  for (const char *p = g_szMenuString; *p; ++p) lines += *p == '\n';
  // Half the lines go above the middle. With a height of 480, h of 12 and 5 line breaks this gives
  // 240 - 36 - 24 - 4 = 176.
  int y = screen.height / 2 - 3 * h - (lines / 2) * h + (h / 3 - h) / 2;

  SetMenuColour(255, 255, 255);
  menu_x = kMenuLeft;
  menu_ralign = 0;
  for (const char *p = g_szMenuString; *p;) {
    if (*p == '\n') {
      y += h;
      menu_x = kMenuLeft;
      menu_ralign = 0;
      ++p;
      continue;
    }
    if (*p == '\\') {
      switch (p[1]) {
        // A backslash that ends the text must stop the walk, since the step of two below would
        // jump over the terminator.
        case '\0':
          return 1;
        case 'R':
          menu_x = screen.width / 2;
          menu_ralign = 1;
          break;
        case 'd':
          SetMenuColour(100, 100, 100);
          break;
        case 'r':
          SetMenuColour(210, 24, 0);
          break;
        case 'w':
          SetMenuColour(255, 255, 255);
          break;
        case 'y':
          SetMenuColour(255, 210, 64);
          break;
        default:
          break;
      }
      p += 2;
      continue;
    }
    const size_t run = std::strcspn(p, "\n\\");
    char text[kMaxRun + 1];
    const size_t kept = run < kMaxRun ? run : kMaxRun;
    std::memcpy(text, p, kept);
    text[kept] = '\0';
    p += run;
    if (menu_ralign)
      menu_x = gHUD.DrawHudStringReverse(menu_x, y, 0, text, menu_r, menu_g, menu_b);
    else
      menu_x = gHUD.DrawHudString(menu_x, y, 320, text, menu_r, menu_g, menu_b);
  }
  return 1;
}

void CHudMenu::SelectMenuItem(int item) {
  // Items count from 1 and bits from 0, so item 3 needs bit 2. The range test comes first and
  // keeps the shift within the 16 slots.
  if (item <= 0 || item > 16 || !(m_bitsValidSlots & (1 << (item - 1)))) return;
  char command[32];
  std::snprintf(command, sizeof(command), "menuselect %d\n", item);
  gEngfuncs.client_cmd(command);
  m_fMenuDisplayed = 0;
  m_flags &= ~HUD_ACTIVE;
}

int CHudMenu::MsgFunc_ShowMenu(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  // The short is signed; the mask keeps slot 16 from spreading into the upper bits.
  const int slots = READ_SHORT() & 0xFFFF;
  const int display_time = READ_CHAR();
  const int more = READ_BYTE();
  const char *part = READ_STRING();
  // No member has changed yet, so a broken message leaves the current menu and any gathered parts
  // as they were.
  if (READ_FAILED()) return 1;

  m_bitsValidSlots = slots;
  m_flShutoffTime = display_time > 0 ? gHUD.m_time + display_time : -1;
  if (m_bitsValidSlots) {
    if (m_fWaitingForMore) {
      const size_t used = std::strlen(g_szPrelocalisedMenuString);
      const size_t room = sizeof(g_szPrelocalisedMenuString) - 1 - used;
      const size_t length = strnlen(part, room);
      std::memcpy(g_szPrelocalisedMenuString + used, part, length);
      g_szPrelocalisedMenuString[used + length] = '\0';
    } else {
      CopyMenuText(g_szPrelocalisedMenuString, part);
    }
    if (!more) {
      CopyMenuText(g_szMenuString, CHudTextMessage::BufferedLocaliseTextString(g_szPrelocalisedMenuString));
      char *keys = nullptr;
      if (KB_ConvertString(g_szMenuString, &keys)) {
        CopyMenuText(g_szMenuString, keys);
        // The converted string is a separate allocation owned by this method, released once its
        // text is copied.
        std::free(keys);
      }
    }
    m_fMenuDisplayed = 1;
    m_flags |= HUD_ACTIVE;
  } else {
    m_fMenuDisplayed = 0;
    m_flags &= ~HUD_ACTIVE;
  }
  m_fWaitingForMore = more;
  return 1;
}
