// The kill feed in the upper right corner: up to four lines of killer,
// weapon icon and victim, each for a few seconds, and every kill told on the
// console.
#include <cstdio>
#include <cstring>

#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"

// Turns each death message into a line of a small list, prints it on the console at once and draws
// the list until its lines expire. The list is kept packed from the front, oldest line first, and
// an iId of 0 marks a free place; adding, dropping and drawing all rely on this. The message
// handler resolves names, colours and the icon, so Draw only has to lay them out.
DeathNoticeItem rgDeathNoticeList[MAX_DEATHNOTICES + 1];
int DEATHNOTICE_DISPLAY_TIME = 6;

namespace {

enum { kNonPlayer = 255, kNameLength = 31 };
// These run from 0 to 255 and go to the sprites as they are, while DrawText multiplies the text
// colour by 255.
constexpr float kTeamKillColour[3] = {10, 240, 10};
constexpr float kKillColour[3] = {255, 80, 0};

bool TextModeOne() { return hud_textmode && hud_textmode->value == 1; }

int TextWidth(const char *text) {
  // The width must come from the same text path DrawText will use, or the names and the icon would
  // not line up.
  if (TextModeOne()) return gHUD.DrawHudStringLen(text);
  int width = 0, height = 0;
  gEngfuncs.draw_console_string_len(text, &width, &height);
  return width;
}

void SetTextColour(const float *colour) {
  if (TextModeOne())
    std::memcpy(g_hud_text_color, colour, sizeof(g_hud_text_color));
  else
    gEngfuncs.draw_set_text_color(colour[0], colour[1], colour[2]);
}

// Draws the text; answers the x after it.
int DrawText(int x, int y, const char *text) {
  if (!TextModeOne()) return gEngfuncs.draw_console_string(x, y, text);
  return gHUD.DrawHudString(x, y, 9999, text, static_cast<int>(g_hud_text_color[0] * 255),
                            static_cast<int>(g_hud_text_color[1] * 255), static_cast<int>(g_hud_text_color[2] * 255));
}

bool IsPlayerSlot(int index) { return index >= 1 && index <= MAX_PLAYERS; }

// A player's name and team colour into the line; an empty name without one.
void TakePlayer(int index, char (&name)[64], float *&colour) {
  // The early return leaves the colour pointer as it was; in a fresh line that is null, which Draw
  // tests before setting a colour.
  name[0] = '\0';
  if (!IsPlayerSlot(index) || !g_PlayerInfoList[index].name) return;
  colour = GetClientColor(index);
  std::snprintf(name, kNameLength + 1, "%s", g_PlayerInfoList[index].name);
}

const char *SpokenWeapon(const char *weapon) {
  if (std::strcmp(weapon, "egon") == 0) return "gluon gun";
  if (std::strcmp(weapon, "gauss") == 0) return "tau cannon";
  return weapon;
}

void TellConsole(const DeathNoticeItem &line, const char *icon) {
  const auto print = [](const char *text) { gEngfuncs.console_print(text); };
  const bool world = std::strcmp(icon, "d_world") == 0;
  if (line.iNonPlayerKill) {
    print(line.szKiller);
    print(" killed a ");
    print(line.szVictim);
  } else if (line.iSuicide) {
    print(line.szVictim);
    print(world ? " died" : " killed self");
  } else {
    print(line.szKiller);
    print(line.iTeamKill ? " killed his teammate " : " killed ");
    print(line.szVictim);
  }
  // A team kill arrives as "d_teammate", which names no weapon, so nothing is added. For "d_gauss"
  // the text past the prefix is spoken as "tau cannon".
  if (!line.iNonPlayerKill && !world && !line.iTeamKill) {
    print(" with ");
    print(SpokenWeapon(icon + 2));
  }
  print("\n");
}

// Lines after `line` move up one; the fifth, always empty, fills the last place.
void DropLine(int line) {
  std::memmove(&rgDeathNoticeList[line], &rgDeathNoticeList[line + 1],
               sizeof(DeathNoticeItem) * static_cast<size_t>(MAX_DEATHNOTICES - line));
}

}  // namespace

int CHudDeathNotice::Init() {
  gHUD.AddHudElem(this);
  HOOK_ELEMENT_MESSAGE(m_deathNotice, DeathMsg);
  gEngfuncs.register_variable("hud_deathnotice_time", "6", 1);
  return 1;
}

void CHudDeathNotice::InitHUDData() { std::memset(rgDeathNoticeList, 0, sizeof(rgDeathNoticeList)); }

int CHudDeathNotice::VidInit() {
  m_HUD_d_skull = gHUD.GetSpriteIndex("d_skull");
  return 1;
}

int CHudDeathNotice::MsgFunc_DeathMsg(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int killer = READ_BYTE();
  const int victim = READ_BYTE();
  char icon[32];
  std::snprintf(icon, sizeof(icon), "d_%s", READ_STRING());
  // One test after all three reads, before any state is touched, so a message cut short changes
  // nothing.
  if (READ_FAILED()) return 1;
  // Slots past the player tables name no one; such a message is dropped.
  if (killer > MAX_PLAYERS || (victim > MAX_PLAYERS && victim != kNonPlayer)) return 1;
  m_flags |= HUD_ACTIVE;

  gHUD.m_scoreboard.DeathMsg(killer, victim);
  gHUD.m_spectator.DeathMessage(victim);

  int i = 0;
  while (i < MAX_DEATHNOTICES && rgDeathNoticeList[i].iId != 0) ++i;
  // A full list gives up its oldest line, and the new one takes the last place.
  if (i == MAX_DEATHNOTICES) {
    DropLine(0);
    i = MAX_DEATHNOTICES - 1;
  }
  // The player table is refreshed before TakePlayer reads names from it.
  gHUD.GetAllPlayersInfo();

  DeathNoticeItem &line = rgDeathNoticeList[i];
  line = DeathNoticeItem{};
  TakePlayer(killer, line.szKiller, line.KillerColor);
  // For a victim that is no player, the message's string names the victim, so the text after "d_"
  // becomes the name.
  if (victim == kNonPlayer) {
    line.iNonPlayerKill = 1;
    std::snprintf(line.szVictim, kNameLength + 1, "%s", icon + 2);
  } else {
    TakePlayer(victim, line.szVictim, line.VictimColor);
    // Killer 0 is no player slot and has no name, so such a death counts as a suicide and Draw
    // leaves the killer out.
    line.iSuicide = killer == victim || killer == 0;
    line.iTeamKill = std::strcmp(icon, "d_teammate") == 0;
  }
  // An unknown icon gives -1, which still marks the place as used; Draw shows the skull for it.
  line.iId = gHUD.GetSpriteIndex(icon);
  DEATHNOTICE_DISPLAY_TIME = static_cast<int>(gEngfuncs.get_cvar_float("hud_deathnotice_time"));
  line.flDisplayTime = gHUD.m_time + static_cast<float>(DEATHNOTICE_DISPLAY_TIME);
  TellConsole(line, icon);
  return 1;
}

int CHudDeathNotice::Draw(float time) {
  const wrect_t &skull = gHUD.GetSpriteRect(m_HUD_d_skull);
  gHUD.m_screenInfo.size = sizeof(SCREENINFO);
  gEngfuncs.get_screen_info(&gHUD.m_screenInfo);
  int height = skull.bottom - skull.top;
  if (gHUD.m_screenInfo.char_height > height) height = gHUD.m_screenInfo.char_height;
  const int W = gHUD.m_screenInfo.width, H = gHUD.m_screenInfo.height;

  for (int i = 0; i < MAX_DEATHNOTICES; ++i) {
    DeathNoticeItem &line = rgDeathNoticeList[i];
    // The list is packed, so the first free place ends it.
    if (line.iId == 0) break;
    if (time > line.flDisplayTime) {
      // The next line has moved into this index; stepping back makes the loop visit it instead of
      // skipping it.
      DropLine(i--);
      continue;
    }
    const float latest = gHUD.m_time + static_cast<float>(DEATHNOTICE_DISPLAY_TIME);
    // A line never has more than the display time left, even after the clock jumps back or the
    // variable is lowered.
    if (line.flDisplayTime > latest) line.flDisplayTime = latest;

    // The top margin is 32 at a height of 480 and scales with it, rounded: a height of 768 gives
    // 51, so the first line starts at 53.
    const int y = i * height + static_cast<int>(static_cast<float>(H) / 480.0f * 32 + 0.5f) + 2;
    const int id = line.iId == -1 ? m_HUD_d_skull : line.iId;
    const wrect_t &rect = gHUD.GetSpriteRect(id);
    const int iconWidth = rect.right - rect.left;
    // Laid out from the right edge: a margin of 4, the victim's name, the icon, then a gap of 5
    // and the killer's name.
    int x = W - 4 - TextWidth(line.szVictim) - iconWidth;
    if (!line.iSuicide) {
      if (line.KillerColor) SetTextColour(line.KillerColor);
      x -= TextWidth(line.szKiller) + 5;
      x = DrawText(x, y + 4, line.szKiller) + 5;
    }
    const float *colour = line.iTeamKill ? kTeamKillColour : kKillColour;
    HUD_DrawSprite(gHUD.GetSprite(id), x, y, &rect, static_cast<int>(colour[0]), static_cast<int>(colour[1]),
                   static_cast<int>(colour[2]));
    if (line.iNonPlayerKill) continue;
    x += iconWidth;
    if (line.VictimColor) SetTextColour(line.VictimColor);
    DrawText(x, y + 4, line.szVictim);
  }
  return 1;
}
