// The server's message of the day: gathered from its parts, shown in a framed
// box that scrolls when it is taller than the screen allows.
#include <cmath>
#include <cstring>

#include "hud.h"
#include "parsemsg.h"

int CHudMOTD::Init() {
  gHUD.AddHudElem(this);
  gEngfuncs.hook_user_msg("MOTD", [](const char *n, int size, void *buffer) -> int {
    gHUD.m_motd.MsgFunc_MOTD(n, size, buffer);
    return 1;
  });
  m_shown = 0;
  m_scroll = 0;
  m_flags &= ~HUD_ACTIVE;
  m_szMOTD[0] = '\0';
  return 1;
}

void CHudMOTD::Reset() {
  m_flags &= ~HUD_ACTIVE;
  m_szMOTD[0] = '\0';
  m_iLines = 0;
  m_shown = 0;
  m_scroll = 0;  // the next message starts at its top, whoever scrolled this one
}

int CHudMOTD::MsgFunc_MOTD(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int last = READ_BYTE();
  const char *part = READ_STRING();
  if (READ_FAILED()) return 1;
  if (m_flags & HUD_ACTIVE) Reset();

  const size_t used = std::strlen(m_szMOTD);
  const size_t length = strnlen(part, sizeof(m_szMOTD) - 1 - used);
  std::memcpy(m_szMOTD + used, part, length);
  m_szMOTD[used + length] = '\0';
  if (!last) return 1;

  m_iMaxLength = 0;
  m_flags |= HUD_ACTIVE;
  int running = 0;
  for (const char *p = m_szMOTD; *p; ++p) {
    if (*p == '\n') {
      ++m_iLines;
      if (running > m_iMaxLength) {
        m_iMaxLength = running;
        running = 0;
      }
    }
    ++running;
  }
  ++m_iLines;
  if (running > m_iMaxLength) m_iMaxLength = running;
  m_shown = 1;
  return 1;
}

int CHudMOTD::Draw(float) {
  gHUD.m_overlayFlags &= ~2;
  if (!m_shown) return 1;
  gHUD.m_overlayFlags |= 2;

  const SCREENINFO &screen = gHUD.m_screenInfo;
  const int width = screen.char_widths['M'] * m_iMaxLength;
  int x = (screen.width - width) / 2;
  if (screen.width - width < 60) x = 30;
  int right = x + width;
  if (right > screen.width - 30) right = screen.width - 30;

  const int height = m_iLines * screen.char_height;
  const int room = screen.height - 100;
  int y, box_top, box_height;
  if (height > room) {
    // The mouse moves the scroll by any amount; beyond the text's reach
    // either way it draws alike, so it is held there before it becomes a row.
    const float reach = static_cast<float>(height + room);
    m_scroll = std::isfinite(m_scroll) ? std::fmax(std::fmin(m_scroll, reach), -reach) : 0.0f;
    y = 37 + static_cast<int>(m_scroll);
    if (y >= 35) m_scroll -= (y - 34) / 3.0f;
    if (height + y < room) m_scroll += (room - (height + y)) / 3.0f;
    box_top = 30;
    box_height = room;
  } else {
    y = (screen.height - height) / 2;
    box_top = y;
    box_height = height;
  }
  gHUD.DrawDarkRectangle(x - 5, box_top - 5, right - x + 10, box_height + 10);

  for (const char *line = m_szMOTD; *line;) {
    if (y > 30 && y + screen.char_height <= box_top + box_height)
      DrawUtfString(x, y, right, line, 255, 180, 0);
    y += screen.char_height;
    if (y > screen.height - 20) break;
    const char *end = std::strchr(line, '\n');
    if (!end) break;
    line = end + 1;
  }
  return 1;
}
