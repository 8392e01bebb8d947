// Titles: named entries of the engine's titles table or ad-hoc texts from the
// server, faded, flickered or scanned out letter by letter; and the game
// title logo.
#include <cmath>
#include <cstring>

#include "hud.h"
#include "parsemsg.h"

namespace {

// The one record ad-hoc texts share.
char g_pCustomText[1024];
// Ad-hoc texts are scanned out (effect 2), centred across and placed 0.7 of the way down. Ten
// letters take 10 * 0.01 to appear, hold for 5 and fade for 1.5, so they last 6.6 seconds.
client_textmessage_t g_pCustomMessage = {2, 100, 100, 100, 100, 240, 110, 0, 0, -1, 0.7f,
                                         0.01f, 1.5f, 5, 0.25f, "Custom", g_pCustomText};

// A screen position computed in float, kept inside the int range.
int ScreenCoordinate(float value) {
  // Only NaN differs from itself. It is caught first because it would pass both range tests and
  // reach the cast, which has no defined result for it.
  if (!(value == value)) return 0;
  if (value > 1.0e6f) return 1000000;
  if (value < -1.0e6f) return -1000000;
  return static_cast<int>(value);
}

// A blend computed in float, clamped to 0..255 before it becomes an int.
int ClampedBlend(float value) {
  // Written as a negated test so that NaN also ends up as 0.
  if (!(value > 0)) return 0;
  return value >= 255 ? 255 : static_cast<int>(value);
}

// One axis of a message's place: -1 centres, 0..1 is a fraction of the
// screen, other negatives put the far edge (of `total`) that far from the far
// side; the result keeps `size` on the screen where it can.
int PlaceOnScreen(float at, int screen, int size, int total) {
  int position;
  if (at == -1)
    position = (screen - size) / 2;
  else if (at < 0)
    position = ScreenCoordinate((1.0f + at) * screen - total);
  else
    position = ScreenCoordinate(at * screen);
  // The far edge is corrected before the near one, so a text larger than the screen starts at 0
  // and loses its end, not its beginning. With a screen of 640 and a size of 200, a place of 0.9
  // gives 576 and is pulled back to 440.
  if (position + size > screen) position = screen - size;
  if (position < 0) position = 0;
  return position;
}

const char *MessageText(const client_textmessage_t *message) {
  return message->pMessage ? message->pMessage : "";
}

// A plain char may be negative; the mask turns it into an index of 0..255 for the width table.
int CharWidth(int c) { return gHUD.m_screenInfo.char_widths[c & 0xFF]; }

// For effect 2 the fade-in time is spent on each character, not once for the whole text. With 20
// characters, a fadein of 0.05, a holdtime of 2 and a fadeout of 0.5, the message ends 3.5 seconds
// after its start. Line breaks count as characters here, as they do in m_parms.length.
float MessageEndTime(const client_textmessage_t *message, float start) {
  const float hold = message->fadein + message->fadeout + message->holdtime;
  if (message->effect != 2) return start + hold;
  const float length = static_cast<float>(std::strlen(MessageText(message)));
  return start + message->fadein * length + message->fadeout + message->holdtime;
}

}  // namespace

int CHudMessage::Init() {
  gEngfuncs.hook_user_msg("HudText", [](const char *n, int size, void *buffer) -> int {
    gHUD.m_message.MsgFunc_HudText(n, size, buffer);
    return 1;
  });
  gEngfuncs.hook_user_msg("GameTitle", [](const char *n, int size, void *buffer) -> int {
    gHUD.m_message.MsgFunc_GameTitle(n, size, buffer);
    return 1;
  });
  gHUD.AddHudElem(this);
  Reset();
  return 1;
}

int CHudMessage::VidInit() {
  // These are indices into the HUD's sprite list; Draw turns them into a sprite handle and a
  // rectangle each time it needs them.
  m_HUD_title_half = gHUD.GetSpriteIndex("title_vel");
  m_HUD_title_life = gHUD.GetSpriteIndex("title_tane");
  return 1;
}

// Only the pointers are dropped, as the records are not owned here. HUD_ACTIVE may stay set; the
// next Draw finds nothing to show and clears it.
void CHudMessage::Reset() {
  std::memset(m_pMessages, 0, sizeof(m_pMessages));
  std::memset(m_startTime, 0, sizeof(m_startTime));
  m_gameTitleTime = 0;
  m_pGameTitle = nullptr;
}

// Gives the title logo's brightness from 0 to 1. With a fadein of 1, a hold of 3 and a fadeout of
// 2, a localTime of 5 gives 1 - (5 - 4) / 2 = 0.5. Past the end of the fade-out the result would
// turn negative, so Draw ends the title before calling with such a time.
float CHudMessage::FadeBlend(float fadein, float fadeout, float hold, float localTime) {
  const float fadeTime = fadein + hold;
  if (localTime < 0) return 0;
  // Reached only with localTime at 0 or more, so fadein is above 0 whenever the division runs.
  if (localTime < fadein) return localTime / fadein;
  if (localTime > fadeTime) return fadeout > 0 ? 1 - (localTime - fadeTime) / fadeout : 0;
  return 1;
}

int CHudMessage::XPosition(float x, int width, int totalWidth) {
  return PlaceOnScreen(x, gHUD.m_screenInfo.width, width, totalWidth);
}

int CHudMessage::YPosition(float y, int height) { return PlaceOnScreen(y, gHUD.m_screenInfo.height, height, height); }

// Prepares what is common to all letters of one frame. fadeBlend runs opposite to brightness: 0 is
// the full first colour and 255 is black. It relies on m_parms.pMessage, time and length, so
// MessageDrawScan fills those in first.
void CHudMessage::MessageScanStart() {
  const client_textmessage_t &message = *m_parms.pMessage;
  const float t = m_parms.time;
  // charTime has two uses: for effect 2 it is the time at which the current letter appears, for
  // effect 1 a flag that this frame flickers.
  m_parms.charTime = 0;
  if (message.effect == 2) {
    m_parms.fadeTime = message.fadein * m_parms.length + message.holdtime;
    m_parms.fadeBlend =
        t > m_parms.fadeTime && message.fadeout > 0 ? ClampedBlend((t - m_parms.fadeTime) / message.fadeout * 255) : 0;
    return;
  }
  m_parms.fadeTime = message.fadein + message.holdtime;
  if (t < message.fadein)
    m_parms.fadeBlend = ClampedBlend((message.fadein - t) / message.fadein * 255);
  else if (t > m_parms.fadeTime)
    m_parms.fadeBlend = message.fadeout > 0 ? ClampedBlend((t - m_parms.fadeTime) / message.fadeout * 255) : 255;
  else
    m_parms.fadeBlend = 0;
  // The draw is made once per message and frame, so the whole text flickers together. Of the 101
  // possible values, 0 to 9 and 100 pass.
  if (message.effect == 1 && gEngfuncs.random_long(0, 100) % 100 < 10) m_parms.charTime = 1;
}

// Sets the colour of one letter. For effect 2 it also moves charTime on, so it must run once per
// letter, in order: with a fadein of 0.05 the third letter appears at 0.15.
void CHudMessage::MessageScanNextChar() {
  const client_textmessage_t &message = *m_parms.pMessage;
  int srcRed = message.r1, srcGreen = message.g1, srcBlue = message.b1;
  int destRed = 0, destGreen = 0, destBlue = 0;
  int blend = 0;
  if (message.effect == 2) {
    m_parms.charTime += message.fadein;
    if (m_parms.charTime > m_parms.time) {
      srcRed = srcGreen = srcBlue = 0;  // not scanned out yet
    } else {
      const float delta = m_parms.time - m_parms.charTime;
      if (m_parms.time > m_parms.fadeTime) {
        blend = m_parms.fadeBlend;
      } else if (message.fxtime > 0 && delta <= message.fxtime) {
        destRed = message.r2;
        destGreen = message.g2;
        destBlue = message.b2;
        // A new letter starts near the second colour and settles into the first. Halfway through
        // fxtime the blend is 255 - (127.5 + 0.5) = 127.
        blend = ClampedBlend(255 - (delta / message.fxtime * 255 + 0.5f));
      }
    }
  } else {
    blend = m_parms.fadeBlend;
  }
  // The shift divides by 256 instead of 255, so a full 255 comes out as 254. A first colour of 100
  // and a second of 240 at blend 127 give (12800 + 30480) >> 8 = 169.
  m_parms.r = (srcRed * (255 - blend) + destRed * blend) >> 8;
  m_parms.g = (srcGreen * (255 - blend) + destGreen * blend) >> 8;
  m_parms.b = (srcBlue * (255 - blend) + destBlue * blend) >> 8;
}

// Goes through the text twice: first to measure it, because the vertical place and the scan timing
// depend on the whole text, then line by line to place and draw the letters.
void CHudMessage::MessageDrawScan(client_textmessage_t *message, float time) {
  const char *text = MessageText(message);
  m_parms.pMessage = message;
  m_parms.time = time;
  m_parms.lines = 1;
  m_parms.length = 0;
  m_parms.width = 0;
  m_parms.totalWidth = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == '\n') {
      ++m_parms.lines;
      if (m_parms.width > m_parms.totalWidth) m_parms.totalWidth = m_parms.width;
      m_parms.width = 0;
    } else {
      m_parms.width += CharWidth(*p);
    }
    ++m_parms.length;
  }
  const int charHeight = gHUD.m_screenInfo.char_height;
  m_parms.totalHeight = m_parms.lines * charHeight;
  m_parms.y = YPosition(message->y, m_parms.totalHeight);
  MessageScanStart();

  const int screenWidth = gHUD.m_screenInfo.width;
  const char *line = text;
  for (int i = 0; i < m_parms.lines; ++i) {
    m_parms.lineLength = 0;
    m_parms.width = 0;
    while (line[m_parms.lineLength] && line[m_parms.lineLength] != '\n')
      m_parms.width += CharWidth(line[m_parms.lineLength++]);
    // Each line is placed by its own width, so with an x of -1 the lines are centred one by one.
    m_parms.x = XPosition(message->x, m_parms.width, m_parms.totalWidth);
    for (int j = 0; j < m_parms.lineLength; ++j) {
      m_parms.text = static_cast<unsigned char>(line[j]);
      const int next = m_parms.x + CharWidth(m_parms.text);
      MessageScanNextChar();
      // A letter that does not fit is skipped only after its colour step, and x still advances, so
      // the letters after it keep their timing and place.
      if (m_parms.x >= 0 && m_parms.y >= 0 && next <= screenWidth) {
        gEngfuncs.draw_character(m_parms.x, m_parms.y, m_parms.text, m_parms.r, m_parms.g, m_parms.b);
        if (message->effect == 1 && m_parms.charTime != 0)
          gEngfuncs.draw_character(m_parms.x, m_parms.y, m_parms.text, message->r2, message->g2, message->b2);
      }
      m_parms.x = next;
    }
    line += m_parms.lineLength;
    // The last line ends at the terminator, which must not be stepped over.
    if (*line == '\n') ++line;
    m_parms.y += charHeight;
  }
}

int CHudMessage::Draw(float) {
  const float now = gHUD.m_time;
  bool drawn = false;

  if (m_gameTitleTime > 0 && m_pGameTitle) {
    // A start time ahead of the clock means the clock went back; the logo then begins its fade
    // again from now.
    if (m_gameTitleTime > now) m_gameTitleTime = now;
    const client_textmessage_t &title = *m_pGameTitle;
    const float localTime = now - m_gameTitleTime;
    if (localTime > title.fadein + title.holdtime + title.fadeout) {
      m_gameTitleTime = 0;
    } else {
      const float brightness = FadeBlend(title.fadein, title.fadeout, title.holdtime, localTime);
      const wrect_t &half = gHUD.GetSpriteRect(m_HUD_title_half);
      const wrect_t &life = gHUD.GetSpriteRect(m_HUD_title_life);
      const int halfWidth = half.right - half.left;
      const int fullWidth = halfWidth + life.right - life.left;
      const int fullHeight = half.bottom - half.top;
      const int x = XPosition(title.x, fullWidth, fullWidth);
      const int y = YPosition(title.y, fullHeight);
      const int r = static_cast<int>(title.r1 * brightness);
      const int g = static_cast<int>(title.g1 * brightness);
      const int b = static_cast<int>(title.b1 * brightness);
      gEngfuncs.spr_set(gHUD.GetSprite(m_HUD_title_half), r, g, b);
      gEngfuncs.spr_draw_additive(0, x, y, &half);
      gEngfuncs.spr_set(gHUD.GetSprite(m_HUD_title_life), r, g, b);
      // The second sprite continues where the first ends, and both were placed as one picture of
      // their joint width.
      gEngfuncs.spr_draw_additive(0, x + halfWidth, y, &life);
      drawn = true;
    }
  }

  // The clock went back (a new level, a loaded game): keep each message's age.
  for (int i = 0; i < maxHUDMessages; ++i)
    if (m_pMessages[i] && m_startTime[i] > now) m_startTime[i] = now + m_parms.time - m_startTime[i] + 0.2f;

  for (int i = 0; i < maxHUDMessages; ++i) {
    client_textmessage_t *message = m_pMessages[i];
    if (!message) continue;
    if (now <= MessageEndTime(message, m_startTime[i])) {
      MessageDrawScan(message, now - m_startTime[i]);
      drawn = true;
    } else {
      m_pMessages[i] = nullptr;
    }
  }

  // MessageDrawScan leaves a message's age in m_parms.time. The clock is put back here because the
  // next frame's start-time adjustment reads it as the time of the previous frame.
  m_parms.time = now;
  // Without anything to draw the element switches itself off; whoever adds a message must set
  // HUD_ACTIVE again.
  if (!drawn) m_flags &= ~HUD_ACTIVE;
  return 1;
}

// Looks the name up in the titles table and falls back to showing the name itself as text. It does
// not set HUD_ACTIVE, which MsgFunc_HudText does after the call. When no slot is free the message
// is dropped.
void CHudMessage::MessageAdd(const char *name, float time) {
  if (!name) return;
  for (int i = 0; i < maxHUDMessages; ++i) {
    if (m_pMessages[i]) continue;
    client_textmessage_t *message = gEngfuncs.text_message_get(name[0] == '#' ? name + 1 : name);
    if (!message) {
      const size_t length = strnlen(name, sizeof(g_pCustomText) - 1);
      std::memcpy(g_pCustomText, name, length);
      g_pCustomText[length] = '\0';
      message = &g_pCustomMessage;
    }
    for (int j = 0; j < maxHUDMessages; ++j) {
      if (!m_pMessages[j]) continue;
      // A text already on show is not added again and keeps its start time.
      if (std::strcmp(MessageText(message), MessageText(m_pMessages[j])) == 0) return;
      // Two messages at the same place would be drawn over each other, so the newer one takes the
      // older one's place.
      if (std::fabs(message->y - m_pMessages[j]->y) < 0.0001f && std::fabs(message->x - m_pMessages[j]->x) < 0.0001f)
        m_pMessages[j] = nullptr;
    }
    m_pMessages[i] = message;
    m_startTime[i] = time;
    return;
  }
}

// Stores the caller's pointer without the duplicate and position checks of the other overload. The
// record must stay valid until the message expires or Reset drops it.
void CHudMessage::MessageAdd(client_textmessage_t *newMessage) {
  m_parms.time = gHUD.m_time;
  m_flags |= HUD_ACTIVE;
  for (int i = 0; i < maxHUDMessages; ++i) {
    if (m_pMessages[i]) continue;
    m_pMessages[i] = newMessage;
    m_startTime[i] = gHUD.m_time;
    return;
  }
}

int CHudMessage::MsgFunc_HudText(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const char *text = READ_STRING();
  if (READ_FAILED()) return 1;
  MessageAdd(text, gHUD.m_time);
  m_parms.time = gHUD.m_time;
  m_flags |= HUD_ACTIVE;
  return 1;
}

int CHudMessage::MsgFunc_GameTitle(const char *, int, void *) {
  m_pGameTitle = gEngfuncs.text_message_get("GAMETITLE");
  // Without such an entry in the titles table the pointer is null and Draw shows no logo.
  if (m_pGameTitle) {
    m_gameTitleTime = gHUD.m_time;
    m_flags |= HUD_ACTIVE;
  }
  return 1;
}
