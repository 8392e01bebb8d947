/*
 * Runs the display as a whole through the single gHUD, which owns the elements, the sprite table
 * and the timing they share. Init hooks messages, registers settings and lets the elements join a
 * linked list; VidInit then builds the sprite table for the screen before the elements look up
 * their icons in it. After that, UpdateClientData passes the player's state in and the field of
 * view back out, while Redraw advances the clock and draws the list in order. Field of view
 * travels from the server's message through g_lastFOV to Think, which turns it into the final
 * angle and mouse sensitivity.
 */
#include "hud.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <strings.h>

#include "cl_services.h"
#include "client_hooks.h"
#include "client_values.h"
#include "parsemsg.h"

CHud gHUD;
// The server's last field of view, where 0 stands for the player's default. SetFOV and ResetHUD
// write it, and demo playback replaces it with g_demozoom.
float g_lastFOV;
float g_demozoom;
float in_fov;
cvar_t *hud_textmode;
cvar_t *cl_lw;
cvar_t *cl_viewbob;
hud_player_info_t g_PlayerInfoList[MAX_PLAYERS + 1];

namespace {

// Frame numbers count from 1, so Redraw subtracts 1 before drawing. Repeated entries hold a frame
// still.
const int kLogoFrames[56] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 13, 13, 13, 13, 13, 12,
                             11, 10, 9,  8,  14, 15, 16, 17, 18, 19, 20, 20, 20, 20, 20, 20, 21, 22, 23,
                             24, 25, 26, 27, 28, 29, 29, 29, 29, 29, 29, 28, 27, 26, 25, 24, 30, 31};

int IgnoredMessage(const char *, int, void *) { return 0; }
void NoCommand() {}

// The logo frame table entry for a redraw time; times that are no number
// or negative still land inside the table.
int LogoFrame(float time) {
  // Twenty entries a second make a loop of 2.8 seconds: time 3.0 gives step 60, index 4 and frame
  // number 5.
  const double step = std::floor(static_cast<double>(time) * 20);
  if (!(step == step)) return kLogoFrames[0];
  // The remainder is taken before the conversion to int, so a large time can't overflow it. A step
  // of -1 leaves -1 and becomes index 55.
  int index = static_cast<int>(std::fmod(step, 56.0));
  if (index < 0) index += 56;
  return kLogoFrames[index];
}

}  // namespace

CHud::~CHud() {
  delete[] m_spriteHandles;
  delete[] m_spriteRects;
  delete[] m_spriteNames;
  DeleteShinySurfaces();
  FreeElementList();
}

// Frees the list nodes alone; the elements are members of CHud and live as long as it does.
void CHud::FreeElementList() {
  while (m_elementList) {
    HUDLIST *next = m_elementList->next;
    delete m_elementList;
    m_elementList = next;
  }
}

// The base game's client hooks none of the zombie modification's messages,
// keeps no particle element or shiny surfaces and registers no roll of its own.
VT_REPLACEABLE void CHud::HookMapEffects() {}
VT_REPLACEABLE void CHud::HookSwallowedMessages() {}
VT_REPLACEABLE CHudBase *CHud::ParticleElement() { return nullptr; }
VT_REPLACEABLE void CHud::DeleteShinySurfaces() {}
VT_REPLACEABLE void RegisterViewRoll() {}

// Appends at the tail, so elements think, reset and draw in the order they registered. A null
// element or failed allocation adds nothing, and duplicates aren't checked for.
void CHud::AddHudElem(CHudBase *element) {
  if (!element) return;
  HUDLIST *node = new (std::nothrow) HUDLIST{element, nullptr};
  if (!node) return;
  HUDLIST **tail = &m_elementList;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

// The pointer names a virtual method of the base, so each call reaches the element's own override.
void CHud::RunElements(void (CHudBase::*step)()) {
  for (HUDLIST *node = m_elementList; node; node = node->next) (node->element->*step)();
}

void CHud::Init() {
  HOOK_HUD_MESSAGE(Logo);
  HOOK_HUD_MESSAGE(ResetHUD);
  HOOK_HUD_MESSAGE(GameMode);
  HOOK_HUD_MESSAGE(InitHUD);
  HOOK_HUD_MESSAGE(ViewMode);
  HOOK_HUD_MESSAGE(SetFOV);
  HOOK_HUD_MESSAGE(Concuss);
  HookMapEffects();
  for (const char *command : {"+commandmenu", "-commandmenu", "ForceCloseCommandMenu", "special"})
    gEngfuncs.add_command(command, NoCommand);

  for (const char *message : {"ValClass", "TeamNames", "Feign", "Detpack", "BuildSt", "RandomPC", "ServerName",
                              "Spectator", "AllowSpec"})
    gEngfuncs.hook_user_msg(message, IgnoredMessage);
  HookSwallowedMessages();
  gEngfuncs.hook_user_msg("VGUIMenu", IgnoredMessage);

  gEngfuncs.register_variable("hud_classautokill", "1", 3);
  gEngfuncs.register_variable("hud_takesshots", "0", 1);
  hud_textmode = gEngfuncs.register_variable("hud_textmode", "0", 1);
  m_logoShown = 0;
  m_fov = 0;
  gEngfuncs.register_variable("zoom_sensitivity_ratio", "1.2", 1);
  gEngfuncs.register_variable("cl_autowepswitch", "1", 3);
  m_defaultFov = gEngfuncs.register_variable("default_fov", "90", 1);
  m_captureMouse = gEngfuncs.register_variable("hud_capturemouse", "1", 1);
  m_drawHud = gEngfuncs.register_variable("hud_draw", "1", 1);
  m_allowHd = gEngfuncs.register_variable("hud_allow_hd", "1", 1);
  // Looked up rather than registered, unlike the settings around it.
  cl_lw = gEngfuncs.get_cvar_pointer("cl_lw");
  cl_viewbob = gEngfuncs.register_variable("cl_viewbob", "1", 1);

  // Makes the next VidInit fetch the sprite list anew instead of reusing the old pointer.
  m_spriteList = nullptr;
  // The surfaces are owned here: a second start frees them rather than drop them.
  DeleteShinySurfaces();
  // Must come before the elements' Init, which registers them again; otherwise a second start
  // would list and draw them twice.
  FreeElementList();
  m_time = 1.0f;
  m_overlayFlags = 0;

  // This order becomes the drawing order. ParticleElement may answer null, hence the test in the
  // loop.
  CHudBase *const elements[] = {
      &m_ammo,     &m_health,      &m_sayText,       &m_spectator,   &m_geiger,      &m_train,
      &m_battery,  &m_flashlight,  &m_message,       &m_statusBar,   &m_deathNotice, &m_ammoSecondary,
      &m_textMessage, &m_statusIcons, &m_motd,       &m_scoreboard,  ParticleElement(), &m_menu,
  };
  for (CHudBase *element : elements)
    if (element) element->Init();

  // Called directly, without a message, once the list is filled so that the elements' Reset is
  // reached.
  MsgFunc_ResetHUD(nullptr, 0, nullptr);
  RegisterViewRoll();
  (gEngfuncs.*kRichPresenceCommand)("richpresence_gamemode\n");
  (gEngfuncs.*kRichPresenceCommand)("richpresence_update\n");
}

// Both sides count: 1920x1080 gives 1280, but 1280x720 gives 640 because its height is under 721,
// and 2560x1600 still gives 1280. An unregistered hud_allow_hd counts as on.
int CHud::ScreenResolution(int width, int height) const {
  if (width < 640) return 320;
  if (width < 1280) return 640;
  if ((m_allowHd && m_allowHd->value == 0) || height < 721) return 640;
  if (height >= 1601 && width >= 2561) return 2560;
  return 1280;
}

void CHud::VidInit() {
  // The engine expects the structure's size filled in before the call.
  m_screenInfo.size = sizeof(SCREENINFO);
  gEngfuncs.get_screen_info(&m_screenInfo);

  m_logoSprite = 0;
  DeleteShinySurfaces();

  m_maxResolution = 640;
  // Fetched once and kept over later video changes; Init clears it.
  if (!m_spriteList) {
    int count = 0;
    m_spriteList = gEngfuncs.spr_get_list("sprites/hud.txt", &count);
    m_spriteListCount = m_spriteList ? count : 0;
  }
  for (int i = 0; m_spriteList && i < m_spriteListCount; ++i)
    if (m_spriteList[i].resolution > m_maxResolution) m_maxResolution = m_spriteList[i].resolution;

  m_resolution = ScreenResolution(m_screenInfo.width, m_screenInfo.height);
  // Never asks for sprites larger than the list has: a 3840x2160 screen with a list ending at 1280
  // uses 1280.
  if (m_resolution > m_maxResolution) m_resolution = m_maxResolution;

  if (m_spriteList) {
    int count = 0;
    // Counts with the same test the filling loop uses, so next can't run past the arrays allocated
    // from this count.
    for (int i = 0; i < m_spriteListCount; ++i) count += m_spriteList[i].resolution == m_resolution;
    delete[] m_spriteHandles;
    delete[] m_spriteRects;
    delete[] m_spriteNames;
    m_spriteCount = count;
    m_spriteHandles = new HSPRITE[count];
    m_spriteRects = new wrect_t[count];
    m_spriteNames = new char[count][HUD_SPRITE_NAME];
    int next = 0;
    for (int i = 0; i < m_spriteListCount; ++i) {
      const client_sprite_t &record = m_spriteList[i];
      if (record.resolution != m_resolution) continue;
      char path[256];
      // The length limit guards against a record whose name fills its field with no terminator.
      std::snprintf(path, sizeof(path), "sprites/%.*s.spr", static_cast<int>(sizeof(record.sprite)),
                    record.sprite);
      m_spriteHandles[next] = gEngfuncs.spr_load(path);
      m_spriteRects[next] = record.rect;
      // Cuts the name to 23 characters, leaving room for the terminator that GetSpriteIndex relies
      // on.
      const size_t length = strnlen(record.name, HUD_SPRITE_NAME - 1);
      std::memcpy(m_spriteNames[next], record.name, length);
      m_spriteNames[next][length] = '\0';
      ++next;
    }
  }

  // Serves as the check that the sprite data is usable. Without the digit, no element gets its
  // VidInit and the player is offered to quit.
  m_numberZeroIndex = GetSpriteIndex("number_0");
  if (m_numberZeroIndex >= 0) {
    // Set before the elements' VidInit runs, so they can already use the font height.
    m_fontHeight = m_spriteRects[m_numberZeroIndex].bottom - m_spriteRects[m_numberZeroIndex].top;
    CHudBase *const elements[] = {
        &m_ammo,      &m_health,     &m_spectator, &m_geiger,        &m_train,       &m_battery,
        &m_flashlight, &m_message,   &m_statusBar, &m_deathNotice,   &m_sayText,     &m_menu,
        &m_ammoSecondary, &m_textMessage, &m_statusIcons, ParticleElement(), &m_motd, &m_scoreboard,
    };
    for (CHudBase *element : elements)
      if (element) element->VidInit();
    return;
  }
  if (HUD_MessageBox("There is something wrong with your game data! Please, reinstall\n"))
    gEngfuncs.client_cmd("quit\n");
}

// The first match wins and case matters. The -1 for a missing or null name may be passed straight
// to GetSprite and GetSpriteRect.
int CHud::GetSpriteIndex(const char *name) const {
  if (!name) return -1;
  for (int i = 0; i < m_spriteCount; ++i)
    if (std::strncmp(m_spriteNames[i], name, HUD_SPRITE_NAME) == 0) return i;
  return -1;
}

HSPRITE CHud::GetSprite(int index) const {
  return index >= 0 && index < m_spriteCount ? m_spriteHandles[index] : 0;
}

const wrect_t &CHud::GetSpriteRect(int index) const {
  // Static, so the returned reference outlives the call. A reference into the table holds just
  // until VidInit rebuilds it.
  static const wrect_t kEmpty{0, 0, 0, 0};
  return index >= 0 && index < m_spriteCount ? m_spriteRects[index] : kEmpty;
}

void CHud::GetAllPlayersInfo() {
  for (int i = 1; i < MAX_PLAYERS; ++i) {
    gEngfuncs.get_player_info(i, &g_PlayerInfoList[i]);
    if (g_PlayerInfoList[i].thisplayer) m_scoreboard.m_localPlayer = i;
  }
}

// The order matters: the engine's values are copied first, Think works from them, and its results
// then overwrite data->fov. Whatever Think leaves in m_keyBits is put back into the button state.
int CHud::UpdateClientData(client_data_t *data, float time) {
  m_origin = data->origin;
  m_angles = data->view_angles;
  m_weaponBits = data->weapon_bits;
  m_keyBits = CL_ButtonBits(0);
  in_fov = data->fov;
  Think();
  data->fov = static_cast<float>(m_fov);
  v_idlescale = static_cast<float>(m_concussion);
  CL_ResetButtonBits(m_keyBits);
  return 1;
}

void CHud::Think() {
  for (HUDLIST *node = m_elementList; node; node = node->next)
    if (node->element->m_flags & HUD_ACTIVE) node->element->Think();

  const float default_fov = m_defaultFov->value;
  const int fov = static_cast<int>(HUD_GetFOV());
  // A field of view of 0 means the default applies.
  m_fov = fov != 0 ? fov : static_cast<int>(default_fov);
  if (static_cast<float>(m_fov) == default_fov) {
    m_zoomSensitivity = 0;
  } else {
    const float divisor = default_fov > 90 ? default_fov : 90;
    // Scales the mouse with the zoom: sensitivity 3, view 45, default 90 and ratio 1.2 give 3 * 45
    // / 90 * 1.2 = 1.8. The divisor is at least 90, so it can't be zero.
    m_zoomSensitivity = gEngfuncs.get_cvar_float("sensitivity") * static_cast<float>(fov) / divisor *
                        gEngfuncs.get_cvar_float("zoom_sensitivity_ratio");
  }
  // Reached when the server sent 0 and the default itself truncates to 0.
  if (m_fov == 0) m_fov = default_fov > 90 ? static_cast<int>(default_fov) : 90;
  // Comes last, so the spectator's own view overrides the result; the sensitivity above is left as
  // computed.
  if (gEngfuncs.is_spectate_only()) m_fov = static_cast<int>(m_spectator.GetFOV());
}

// Each call made while recording writes the value into the demo, so extra calls have a side
// effect.
float HUD_GetFOV() {
  if (gEngfuncs.demo->is_recording())
    Demo_WriteBuffer(1, sizeof(g_lastFOV), reinterpret_cast<const unsigned char *>(&g_lastFOV));
  if (gEngfuncs.demo->is_playing_back()) g_lastFOV = g_demozoom;
  return g_lastFOV;
}

int CHud::Redraw(float time, int intermission) {
  m_previousTime = m_time;
  m_time = time;
  m_timeDelta = static_cast<double>(m_time) - m_previousTime;
#if VT_ZOMBIE_CLIENT
  Fog_AdvanceFade(m_timeDelta);
#endif
  // Elements subtract amounts scaled by this from their fades; a clock running back would make the
  // fades grow.
  if (m_timeDelta < 0) m_timeDelta = 0;

  static float shot_time = 0;
  // Compares with the previous frame's m_intermission, which is updated further down, so the
  // snapshot is set once, as intermission begins, and taken a second later.
  if (!m_intermission && intermission && gEngfuncs.get_cvar_float("hud_takesshots") != 0)
    shot_time = time + 1.0f;
  if (shot_time != 0 && time > shot_time) {
    gEngfuncs.client_cmd("snapshot\n");
    shot_time = 0;
  }
  m_intermission = intermission;

  // A fifth of the digit height, truncated: a font of 24 gives 4.
  m_numberOffsetY =
      m_maxResolution > 640 && m_allowHd->value != 0 ? static_cast<int>(m_fontHeight * 0.2) : 0;

  if (m_drawHud->value != 0) {
    const int wanted = intermission ? HUD_INTERMISSION : HUD_ACTIVE;
    // Hide bit 4 blanks all elements during play but has no effect in intermission.
    if (intermission || !(m_hideFlags & 4))
      for (HUDLIST *node = m_elementList; node; node = node->next)
        if (node->element->m_flags & wanted) node->element->Draw(time);
  }

  // Outside the hud_draw test, so the logo shows even with the rest of the display off.
  if (m_logoShown) {
    if (!m_logoSprite) m_logoSprite = LoadSprite("sprites/%d_logo.spr");
    gEngfuncs.spr_set(m_logoSprite, 250, 250, 250);
    const int x = m_screenInfo.width - gEngfuncs.spr_width(m_logoSprite, 0);
    const int y = gEngfuncs.spr_height(m_logoSprite, 0) / 2;
    gEngfuncs.spr_draw_additive(LogoFrame(time) - 1, x, y, nullptr);
  }
  return 1;
}

// Reads nothing from the message, which lets Init call it with a null buffer. m_fov stays 0 until
// the next Think or SetFOV.
int CHud::MsgFunc_ResetHUD(const char *, int, void *) {
  RunElements(&CHudBase::Reset);
  m_zoomSensitivity = 0;
  m_concussion = 0;
#if VT_ZOMBIE_CLIENT
  g_fStartDist = 0;
  g_fEndDist = 0;
#endif
  m_fov = 0;
  g_lastFOV = 0;
  return 1;
}

int CHud::MsgFunc_InitHUD(const char *, int, void *) {
#if VT_ZOMBIE_CLIENT
  g_fStartDist = 0;
  g_fEndDist = 0;
  DeleteShinySurfaces();
  m_skyMode = 0;
#endif
  RunElements(&CHudBase::InitHUDData);
  // The pointers are dropped, not freed.
  pBeam = nullptr;
  pBeam2 = nullptr;
  pFlare = nullptr;
  return 1;
}

int CHud::MsgFunc_SetFOV(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int fov = READ_BYTE();
  if (READ_FAILED()) return 1;
  const int default_fov = static_cast<int>(m_defaultFov->value);
  // Stored as sent, even 0, so Think can apply whatever default_fov holds at that later time.
  g_lastFOV = static_cast<float>(fov);
  m_fov = fov != 0 ? fov : default_fov;
  // A default of 0 would divide by zero; the normal sensitivity applies then.
  if (m_fov == default_fov || default_fov == 0)
    m_zoomSensitivity = 0;
  else
    m_zoomSensitivity = static_cast<float>(fov) / static_cast<float>(default_fov) *
                        gEngfuncs.get_cvar_float("sensitivity") *
                        gEngfuncs.get_cvar_float("zoom_sensitivity_ratio");
  return 1;
}

// Gives the last part of a path without its extension: "sprites/a.b/logo.spr" becomes "logo". The
// result is terminated and cut to fit; a null path or one ending in a slash gives an empty string.
void COM_FileBase(const char *path, char *out, int out_size) {
  if (out_size <= 0) return;
  out[0] = '\0';
  if (!path) return;
  const char *start = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\') start = p + 1;
  // Searched from the last part onward, so a dot in a folder name isn't taken for an extension.
  // Only the last dot counts: "a.b.spr" gives "a.b".
  const char *end = std::strrchr(start, '.');
  if (!end) end = start + std::strlen(start);
  size_t length = static_cast<size_t>(end - start);
  if (length > static_cast<size_t>(out_size) - 1) length = static_cast<size_t>(out_size) - 1;
  std::memcpy(out, start, length);
  out[length] = '\0';
}

// Works for a full path as well as a bare name, ignoring case: "/games/Mod" matches "mod". An
// unknown directory or null name answers false.
bool HUD_IsGame(const char *name) {
  const char *directory = gEngfuncs.get_game_directory();
  if (!directory || !*directory || !name) return false;
  char base[256];
  COM_FileBase(directory, base, sizeof(base));
  return strcasecmp(base, name) == 0;
}
