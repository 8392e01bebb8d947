// The chat lines near the bottom left: the speaker's name in his team colour,
// long lines wrapped onto continuation lines (which begin with a space), the
// oldest line scrolled into the console.
#include <cstring>

#include "hud.h"
#include "parsemsg.h"

// Keeps chat in fixed rows of text, with parallel rows for the colour and length of a speaker's
// name. A message read by MsgFunc_SayText goes to SayTextPrint, which takes the first empty row,
// or scrolls and takes the last, stores the text and wraps it into further rows. Draw paints the
// rows and scrolls the top one away once flScrollTime passes. The first byte of a row carries
// meaning: zero is an empty row, 2 may precede a coloured name, a space marks a continuation. Row
// MAX_LINES stays empty, so scrolling shifts an empty row in.
char g_szLineBuffer[MAX_LINES + 1][MAX_CHARS_PER_LINE];
float *g_pflNameColors[MAX_LINES + 1];
int g_iNameLengths[MAX_LINES + 1];
// Game time at which the top row scrolls away.
float flScrollTime = 0;
int Y_START = 0;
int line_height = 0;
float g_hud_text_color[3] = {1, 1, 1};

namespace {

constexpr int kLineStart = 10;
constexpr int kMaxNameDrawn = 63;

int MaxLineWidth() { return gHUD.m_screenInfo.width - 40; }

bool TextModeOne() { return hud_textmode && hud_textmode->value == 1; }

// Also records the row height in line_height, which places the rows on screen, so a measurement
// has to come before Y_START is worked out.
void MeasureText(const char *text, int *width) {
  if (TextModeOne()) {
    line_height = 13;
    *width = gHUD.DrawHudStringLen(text);
    return;
  }
  int height = line_height;
  gEngfuncs.draw_console_string_len(text, width, &height);
  line_height = height;
}

int FirstEmptyLine() {
  for (int i = 0; i < MAX_LINES; ++i)
    if (!g_szLineBuffer[i][0]) return i;
  return -1;
}

void CopyLine(char *line, const char *text, size_t length) {
  if (length > MAX_CHARS_PER_LINE - 1) length = MAX_CHARS_PER_LINE - 1;
  std::memcpy(line, text, length);
  line[length] = '\0';
}

// Where a line too wide for the screen breaks: at its last space (not the
// first character), else before the character that passes the limit; -1 when
// it needs no break. The line keeps at least one character of its own, so a
// continuation always holds less than the line it came from.
int FindBreak(const char *text) {
  int x = kLineStart;
  int last_space = -1;
  for (int k = 0; text[k]; ++k) {
    // "/(...)" sequences take no room; an unclosed one ends the walk.
    if (text[k] == '/' && text[k + 1] == '(') {
      const char *close = std::strchr(text + k + 2, ')');
      if (!close) return -1;
      k = static_cast<int>(close - text);
      continue;
    }
    if (text[k] == ' ' && k > 0) last_space = k;
    const char single[2] = {text[k], '\0'};
    int width = 0;
    MeasureText(single, &width);
    x += width;
    if (x > MaxLineWidth()) {
      // A continuation's leading space is not a character of its own, so two must stay; breaking
      // right after that space would make no progress.
      const int keep = text[0] == ' ' ? 2 : 1;
      // In "hello world" with the r past the limit, the break falls on the space at index 5; with
      // no usable space it falls at k.
      const int at = last_space >= keep ? last_space : (k > keep ? k : keep);
      return text[at] ? at : -1;
    }
  }
  return -1;
}

}  // namespace

// Prints the top row to the console, shifts the rest up, and repeats while the new top is a
// continuation, so a wrapped message leaves as a whole. Returns the rows removed: "hi there", "
// again", "bye" gives 2 and leaves "bye" on top. A caller that holds a row index across the call
// must lower it by the result.
int ScrollTextUp() {
  gEngfuncs.console_print(g_szLineBuffer[0]);
  std::memmove(g_szLineBuffer[0], g_szLineBuffer[1], sizeof(g_szLineBuffer) - sizeof(g_szLineBuffer[0]));
  std::memmove(&g_pflNameColors[0], &g_pflNameColors[1], sizeof(g_pflNameColors) - sizeof(g_pflNameColors[0]));
  std::memmove(&g_iNameLengths[0], &g_iNameLengths[1], sizeof(g_iNameLengths) - sizeof(g_iNameLengths[0]));
  g_szLineBuffer[MAX_LINES][0] = '\0';
  g_pflNameColors[MAX_LINES] = nullptr;
  g_iNameLengths[MAX_LINES] = 0;
  if (g_szLineBuffer[0][0] == ' ') {
    g_szLineBuffer[0][0] = 2;
    return 1 + ScrollTextUp();
  }
  return 1;
}

int CHudSayText::Init() {
  gHUD.AddHudElem(this);
  gEngfuncs.hook_user_msg("SayText", [](const char *n, int size, void *buffer) -> int {
    gHUD.m_sayText.MsgFunc_SayText(n, size, buffer);
    return 1;
  });
  InitHUDData();
  m_HUD_saytext = gEngfuncs.register_variable("hud_saytext", "1", 0);
  m_HUD_saytext_time = gEngfuncs.register_variable("hud_saytext_time", "5", 0);
  m_flags |= HUD_INTERMISSION;
  return 1;
}

void CHudSayText::InitHUDData() {
  std::memset(g_szLineBuffer, 0, sizeof(g_szLineBuffer));
  std::memset(g_pflNameColors, 0, sizeof(g_pflNameColors));
  std::memset(g_iNameLengths, 0, sizeof(g_iNameLengths));
}

int CHudSayText::MsgFunc_SayText(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int sender = READ_BYTE();
  const char *text = READ_STRING();
  if (READ_FAILED()) return 1;
  SayTextPrint(text, size - 1, sender);
  return 1;
}

void CHudSayText::SayTextPrint(const char *text, int length, int sender) {
  if (!text || length <= 0) return;
  int line = FirstEmptyLine();
  if (line < 0) {
    ScrollTextUp();
    line = MAX_LINES - 1;
  }
  g_iNameLengths[line] = 0;
  g_pflNameColors[line] = nullptr;
  // The sender comes from the server: only a real player slot names anyone.
  if (text[0] == 2 && sender > 0 && sender <= MAX_PLAYERS) {
    gEngfuncs.get_player_info(sender, &g_PlayerInfoList[sender]);
    const char *name = g_PlayerInfoList[sender].name;
    const char *found = name && *name ? std::strstr(text, name) : nullptr;
    if (found) {
      // Counted from the start of the row, so it includes the leading 2: for that byte followed by
      // "Bob: hi" it is 1 + 3 = 4.
      g_iNameLengths[line] = static_cast<int>(found - text + std::strlen(name));
      g_pflNameColors[line] = GetClientColor(sender);
    }
  }
  CopyLine(g_szLineBuffer[line], text, strnlen(text, static_cast<size_t>(length)));
  EnsureTextFitsInOneLineAndWrapIfHaveTo(line);

  // Only a message landing in the top row starts the timer; one further down waits until scrolling
  // brings it there.
  if (line == 0) flScrollTime = gHUD.m_time + m_HUD_saytext_time->value;
  m_flags |= HUD_ACTIVE;
  gEngfuncs.play_sound_by_name("misc/talk.wav", 1.0f);
  const int bottom = gHUD.m_screenInfo.height < 480 ? 45 : 60;
  // Needs the line_height that the wrapping above has just measured.
  Y_START = gHUD.m_screenInfo.height - bottom - line_height * (MAX_LINES + 1);
}

void CHudSayText::EnsureTextFitsInOneLineAndWrapIfHaveTo(int line) {
  while (line >= 0 && line < MAX_LINES) {
    int width = 0;
    MeasureText(g_szLineBuffer[line], &width);
    if (width + kLineStart <= MaxLineWidth()) return;
    const int at = FindBreak(g_szLineBuffer[line]);
    if (at < 0) return;

    int next = FirstEmptyLine();
    while (next < 0) {
      // Scrolling moved this row up too, so its index drops by as many rows.
      line -= ScrollTextUp();
      // The line itself scrolled into the console whole: nothing left to wrap.
      if (line < 0) return;
      next = FirstEmptyLine();
    }
    // Taken only after any scrolling, which would have moved the row from under the pointer.
    char *rest = g_szLineBuffer[line] + at;
    char *target = g_szLineBuffer[next];
    if (*rest == ' ') {
      CopyLine(target, rest, std::strlen(rest));
    } else {
      target[0] = ' ';
      // Two bytes are held back, one for the added space and one for the terminator.
      CopyLine(target + 1, rest, std::strlen(rest) > MAX_CHARS_PER_LINE - 2 ? MAX_CHARS_PER_LINE - 2 : std::strlen(rest));
    }
    g_pflNameColors[next] = nullptr;
    g_iNameLengths[next] = 0;
    *rest = '\0';
    line = next;
  }
}

int CHudSayText::Draw(float time) {
  if (!m_HUD_saytext || m_HUD_saytext->value == 0) return 1;
  const float hold = m_HUD_saytext_time->value;
  // Covers a shortened hold time or a clock that went back: at time 100 with a hold of 2, a timer
  // at 104 becomes 102.
  if (flScrollTime > time + hold) flScrollTime = time + hold;
  if (flScrollTime <= time) {
    if (g_szLineBuffer[0][0]) {
      flScrollTime = time + hold;
      ScrollTextUp();
    } else {
      m_flags &= ~HUD_ACTIVE;
    }
  }

  int y = Y_START;
  // Empty rows still advance y, so each row keeps its place on screen.
  for (int i = 0; i < MAX_LINES; ++i, y += line_height) {
    const char *text = g_szLineBuffer[i];
    if (!text[0]) continue;
    int x = kLineStart;
    const float *colour = g_pflNameColors[i];
    if (text[0] == 2 && colour) {
      // The name ends within its line even when the line was wrapped before it.
      int name_length = g_iNameLengths[i];
      const int line_length = static_cast<int>(std::strlen(text));
      if (name_length > line_length) name_length = line_length;
      if (name_length > kMaxNameDrawn) name_length = kMaxNameDrawn;
      char name[kMaxNameDrawn + 1];
      // name_length counts the leading 2, which is skipped here, hence one character less.
      std::memcpy(name, text + 1, name_length > 1 ? static_cast<size_t>(name_length - 1) : 0);
      name[name_length > 1 ? name_length - 1 : 0] = '\0';
      if (TextModeOne()) {
        std::memcpy(g_hud_text_color, colour, sizeof(g_hud_text_color));
        x = gHUD.DrawHudString(x, y, 9999, name, static_cast<int>(colour[0] * 255),
                               static_cast<int>(colour[1] * 255), static_cast<int>(colour[2] * 255));
      } else {
        gEngfuncs.draw_set_text_color(colour[0], colour[1], colour[2]);
        x = gEngfuncs.draw_console_string(x, y, name);
      }
      text += name_length;
    }
    if (TextModeOne())
      gHUD.DrawHudString(x, y, 9999, text, static_cast<int>(g_hud_text_color[0] * 255),
                         static_cast<int>(g_hud_text_color[1] * 255), static_cast<int>(g_hud_text_color[2] * 255));
    else
      gEngfuncs.draw_console_string(x, y, text);
  }
  return 1;
}
