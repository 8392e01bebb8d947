// The spectator element: modes and the watched player, the movement keys as
// spectator controls, the mode titles, the spectator console commands and the
// broadcast director's commands with its camera paths.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cl_entity.h"
#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"
#include "pm_defs.h"
#include "pm_math.h"

namespace {

// Runs the spectator's view: which mode is active, who is watched and where the camera stands.
// Keys, console commands and director messages all lead to SetModes and FindNextPlayer, which act
// locally on a spectate-only client and otherwise send a request to the server. The globals
// g_iUser1 and g_iUser2 hold the mode and the watched player, while vJumpOrigin, vJumpAngles and
// iJumpSpectator hand over a new camera position. SetModes drops any director path or chase
// target, so code that starts one must call it first. Draw applies held zoom and pan keys and puts
// player names on the overview map.
enum {
  SPEC_BUTTON_ATTACK = 1,
  SPEC_BUTTON_JUMP = 2,
  SPEC_BUTTON_FORWARD = 8,
  SPEC_BUTTON_BACK = 16,
  SPEC_BUTTON_USE = 32,
  SPEC_BUTTON_MOVELEFT = 512,
  SPEC_BUTTON_MOVERIGHT = 1024,
  SPEC_BUTTON_ATTACK2 = 2048,
};

// The first byte of a director message, on which DirectorMessage switches. The numbers come from
// the message stream and must not be renumbered.
enum {
  DRC_CMD_START = 1,
  DRC_CMD_EVENT = 2,
  DRC_CMD_MODE = 3,
  DRC_CMD_CAMERA = 4,
  DRC_CMD_TIMESCALE = 5,
  DRC_CMD_MESSAGE = 6,
  DRC_CMD_SOUND = 7,
  DRC_CMD_STATUS = 8,
  DRC_CMD_BANNER = 9,
  DRC_CMD_STUFFTEXT = 10,
  DRC_CMD_WAYPOINT = 14,
  DRC_CMD_CAMPATH = 15,
};

// Bits in a waypoint's flags that are tested separately, so 6 eases at both ends.
enum { PATH_EASE_IN = 2, PATH_EASE_OUT = 4 };

constexpr float kSpectatorFov = 90;
constexpr double kInputDelay = 0.2;
// Zoom and pan steps are applied once per Draw call while the key is held, so their speed follows
// the frame rate.
constexpr float kZoomStep = 0.01f;
constexpr float kPanStep = 12;
constexpr float kMaxOverviewZoom = 3;
constexpr float kMinOverviewZoom = 0.5f;

// The main mode the jump key moves to from each mode (index: the mode).
constexpr int kNextMainMode[] = {0, OBS_CHASE_FREE, OBS_IN_EYE, OBS_MAP_FREE, OBS_ROAMING, OBS_MAP_CHASE,
                                 OBS_CHASE_FREE};

// The order must match the handle list in VidInit, which pairs the two by index.
const char *const kSpectatorSprites[] = {
    "sprites/iplayer.spr",     "sprites/iplayerblue.spr", "sprites/iplayerred.spr", "sprites/iplayerdead.spr",
    "sprites/tile.spr",        "sprites/laserbeam.spr",   "sprites/camera.spr",     "sprites/crosshairs.spr",
};

// Entities a spectator may start at, in order of preference.
const char *const kStartEntities[] = {"trigger_camera", "info_player_start", "info_player_deathmatch",
                                      "info_player_coop"};

// Decides whether mode and target changes are made here or requested from the server.
bool SpectatorCanAct() { return gEngfuncs.is_spectate_only() != 0; }

float SpecVariable(const cvar_t *variable) { return variable ? variable->value : 0; }

// Up to three numbers separated by blanks; missing ones 0.
Vector ReadMapVector(const char *text) {
  // A vector never needs more than this; the rest of an overlong value is cut.
  char copy[128];
  std::snprintf(copy, sizeof(copy), "%.*s", static_cast<int>(sizeof(copy) - 1), text);
  float v[3] = {0, 0, 0};
  std::sscanf(copy, "%f %f %f", &v[0], &v[1], &v[2]);
  return Vector(v[0], v[1], v[2]);
}

// A single map angle is a yaw when not negative: 180 gives (0, 180, 0). The value -1 means
// straight up, which is pitch -90, and other negative values mean straight down.
Vector AnglesFromMapAngle(float angle) {
  if (angle >= 0) return Vector(0, angle, 0);
  if (angle == -1) return Vector(-90, 0, 0);
  return Vector(90, 0, 0);
}

}  // namespace

// Finds the first entity of the class in the map's entity text. Values of
// other blocks are written to the outputs too, as the search reads them.
bool UTIL_FindEntityInMap(const char *name, float *origin, float *angles) {
  // Entity 0 is the world, whose model carries the map's entity text.
  const cl_entity_s *world = gEngfuncs.get_entity_by_index(0);
  if (!world || !world->model || !world->model->entities) return false;
  char *data = world->model->entities;
  char token[1024];
  char key[sizeof(token)];
  bool found = false;
  for (;;) {
    data = gEngfuncs.parse_file(data, token);
    if (!data) return false;
    if (token[0] != '{') {
      gEngfuncs.con_dprintf("UTIL_FindEntityInMap: expected {\n");
      return false;
    }
    for (;;) {
      data = gEngfuncs.parse_file(data, token);
      // The brace is tested before the end of the text, so a block whose closing brace is the last
      // thing read still counts as complete.
      if (token[0] == '}') break;
      if (!data) {
        gEngfuncs.con_dprintf("UTIL_FindEntityInMap: EOF without closing brace\n");
        return false;
      }
      std::snprintf(key, sizeof(key), "%s", token);
      // Trailing blanks are cut from the key, or the comparisons below would miss it.
      for (size_t n = std::strlen(key); n > 0 && key[n - 1] == ' '; --n) key[n - 1] = '\0';
      data = gEngfuncs.parse_file(data, token);
      if (!data) {
        gEngfuncs.con_dprintf("UTIL_FindEntityInMap: EOF without closing brace\n");
        return false;
      }
      if (token[0] == '}') {
        gEngfuncs.con_dprintf("UTIL_FindEntityInMap: closing brace without data\n");
        return false;
      }
      // Only noted here: the block is read to its end first, because origin and angles may follow
      // the class name.
      if (std::strcmp(key, "classname") == 0 && std::strcmp(token, name) == 0) found = true;
      Vector value;
      if (std::strcmp(key, "angle") == 0) {
        value = AnglesFromMapAngle(static_cast<float>(std::atof(token)));
        // Copies three floats, so both output pointers need room for a whole vector.
        std::memcpy(angles, &value, sizeof(value));
      } else if (std::strcmp(key, "angles") == 0) {
        value = ReadMapVector(token);
        std::memcpy(angles, &value, sizeof(value));
      } else if (std::strcmp(key, "origin") == 0) {
        value = ReadMapVector(token);
        std::memcpy(origin, &value, sizeof(value));
      }
    }
    if (found) return true;
  }
}

// --- element ---------------------------------------------------------------------------

int CHudSpectator::Init() {
  gHUD.AddHudElem(this);
  m_flags |= HUD_ACTIVE;
  m_nextInputTime = 0;
  m_spectatorFov = kSpectatorFov;
  m_zoomStep = m_panStep = 0;
  iJumpSpectator = 0;
  m_lastPrimary = m_lastSecondary = 0;
  m_overview = overviewInfo_t{};
  for (overviewEntity_t &marker : m_overviewMarkers) marker = overviewEntity_t{};
  // A negative third component marks a label as not to be drawn; Draw tests for it.
  for (float *label : m_labelPos) label[2] = -1;

  // Lambdas without captures convert to plain function pointers, so they reach the element through
  // gHUD.
  gEngfuncs.add_command("spec_mode", [] { gHUD.m_spectator.SpectatorMode(); });
  gEngfuncs.add_command("spec_decal", [] { gHUD.m_spectator.SpectatorSpray(); });
  gEngfuncs.add_command("spec_help", [] { gHUD.m_spectator.SpectatorHelp(); });
  gEngfuncs.add_command("spec_menu", [] { gHUD.m_spectator.SpectatorMenu(); });
  gEngfuncs.add_command("togglescores", [] { gHUD.m_spectator.ToggleScores(); });

  m_drawNames = gEngfuncs.register_variable("spec_drawnames", "1", 0);
  m_drawCone = gEngfuncs.register_variable("spec_drawcone", "1", 0);
  m_drawStatus = gEngfuncs.register_variable("spec_drawstatus", "1", 0);
  m_autoDirector = gEngfuncs.register_variable("spec_autodirector", "1", 0);
  m_pip = gEngfuncs.register_variable("spec_pip", "1", 0);
  // Failing here matters because SetInsetMode and the director switch write through these pointers
  // without a null check.
  if (!m_drawNames || !m_drawCone || !m_drawStatus || !m_autoDirector || !m_pip) {
    gEngfuncs.con_printf("ERROR! Couldn't register all spectator variables.\n");
    return 0;
  }
  return 1;
}

int CHudSpectator::VidInit() {
  HSPRITE *const handles[] = {&m_playerSprite, &m_playerSpriteBlue, &m_playerSpriteRed, &m_deadSprite,
                              &m_tileSprite,   &m_beamSprite,       &m_cameraSprite,    &m_crosshairSprite};
  for (size_t i = 0; i < sizeof(handles) / sizeof(handles[0]); ++i)
    *handles[i] = gEngfuncs.spr_load(kSpectatorSprites[i]);
  ClearSpectatorState();
  return 1;
}

void CHudSpectator::Reset() {
  const char *level = gEngfuncs.get_level_name();
  // The overview and its sprites are loaded again only when the level name differs from the one
  // they were loaded for.
  if (std::strncmp(m_overview.map, level ? level : "", sizeof(m_overview.map)) != 0) {
    ParseOverviewFile();
    LoadMapSprites();
  }
  for (overviewEntity_t &marker : m_overviewMarkers) marker = overviewEntity_t{};
  m_spectatorFov = kSpectatorFov;
  m_pathActive = 0;
  m_chaseEntity = 0;
  SetSpectatorStartPosition();
}

// With g_iUser1 at 0 there is no spectator mode: Draw returns at once and key presses are ignored.
void CHudSpectator::ClearSpectatorState() {
  m_lastPrimary = m_lastSecondary = 0;
  m_nextInputTime = 0;
  m_nextDirectorText = 0;
  iJumpSpectator = 0;
  g_iUser1 = g_iUser2 = 0;
}

void CHudSpectator::InitHUDData() {
  ClearSpectatorState();
  // Blanking the overview also clears its map name, so the Reset below loads the data again even
  // on the same level.
  m_overview = overviewInfo_t{};
  for (overviewEntity_t &marker : m_overviewMarkers) marker = overviewEntity_t{};
  // The director starts switched on for spectate-only clients and during demo playback, and off
  // for others.
  m_autoDirector->value = (gEngfuncs.is_spectate_only() || gEngfuncs.demo->is_playing_back()) ? 1 : 0;
  Reset();
  SetModes(OBS_CHASE_LOCKED, 0);
  // SetModes may have picked a target by itself; the session starts without one.
  g_iUser2 = 0;
  gHUD.m_fov = static_cast<int>(gEngfuncs.get_cvar_float("default_fov"));
}

int CHudSpectator::InsetPixels(long long units, float scale) {
  const float pixels = static_cast<float>(units) * scale;
  // Only NaN differs from itself. NaN and the limits below need handling because converting a
  // float outside the range of int is undefined behaviour. Ordinary values are cut towards zero.
  if (!(pixels == pixels)) return 0;
  if (pixels >= 2147483648.0f) return 2147483647;
  if (pixels <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(pixels);
}

int CHudSpectator::InsetMode() const { return static_cast<int>(SpecVariable(m_pip)); }
void CHudSpectator::SetInsetMode(int mode) { m_pip->value = static_cast<float>(mode); }

void CHudSpectator::JumpTo(const Vector &origin, const Vector &angles) {
  vJumpOrigin = origin;
  vJumpAngles = angles;
  // Sets the engine's view angles as well as the stored ones, so the player's own view continues
  // from the new direction.
  gEngfuncs.set_view_angles(&vJumpAngles.x);
  iJumpSpectator = 1;
}

// A watchable player is another player, solid, with a known name. The index is checked before it
// is used on the player list, and a null entity gives false, so callers can pass a lookup result
// straight in.
bool CHudSpectator::IsActivePlayer(const cl_entity_s *entity) const {
  return entity && entity->player && entity->curstate.solid != 0 && entity != gEngfuncs.get_local_player() &&
         entity->index >= 1 && entity->index <= MAX_PLAYERS && g_PlayerInfoList[entity->index].name;
}

// An argument of -1 keeps the current value. The inset mode is stored before the main mode is
// checked, so it takes effect even when the main mode is invalid or unchanged.
void CHudSpectator::SetModes(int main, int inset) {
  if (main == -1) main = g_iUser1;
  if (inset == -1) inset = InsetMode();
  SetInsetMode(inset);
  if (main < OBS_CHASE_LOCKED || main > OBS_MAP_CHASE) {
    gEngfuncs.con_printf("Invalid spectator mode.\n");
    return;
  }
  // Cleared even when the mode stays the same, so any valid call ends a running camera path or
  // chase.
  m_pathActive = 0;
  m_chaseEntity = 0;
  if (main == g_iUser1) return;
  // Here the server decides: the request is sent and g_iUser1 stays as it is.
  if (!SpectatorCanAct()) {
    char command[32];
    std::snprintf(command, sizeof(command), "specmode %i", main);
    gEngfuncs.server_cmd(command);
    return;
  }
  // All modes but free roaming need someone to watch. The director's last primary target is
  // preferred; if it cannot be watched, the next player is searched for.
  if (!g_iUser2 && main != OBS_ROAMING) {
    if (IsActivePlayer(gEngfuncs.get_entity_by_index(m_lastPrimary))) {
      g_iUser2 = m_lastPrimary;
      g_iUser3 = m_lastSecondary;
    } else {
      FindNextPlayer(false);
    }
  }
  g_iUser1 = main;
  // Roaming begins at the chase position behind the watched player, so the view does not leap
  // elsewhere on the change.
  if (main == OBS_ROAMING && g_iUser2) {
    float cl_angles[3];
    gEngfuncs.get_view_angles(cl_angles);
    V_GetChasePos(g_iUser2, cl_angles, &vJumpOrigin.x, &vJumpAngles.x);
    gEngfuncs.set_view_angles(&vJumpAngles.x);
    iJumpSpectator = 1;
  } else if (main == OBS_MAP_FREE || main == OBS_MAP_CHASE) {
    // Entering a map mode from another mode starts from the overview's own zoom and centre,
    // dropping earlier panning.
    m_overviewZoom = m_overview.zoom;
    m_overviewCenter = m_overview.origin;
  }
  SetModeCrosshair(main);
  ShowModeTitle(main);
}

void CHudSpectator::SetModeCrosshair(int mode) {
  if (mode == OBS_ROAMING || mode == OBS_IN_EYE) {
    m_crosshairRect = wrect_t{24, 48, 0, 24};
    gEngfuncs.set_crosshair(m_crosshairSprite, m_crosshairRect, 255, 255, 255);
  } else {
    // Other modes clear the crosshair by setting sprite 0 with an empty rectangle.
    m_crosshairRect = wrect_t{0, 0, 0, 0};
    gEngfuncs.set_crosshair(0, m_crosshairRect, 0, 0, 0);
  }
}

// The mode's title, centre-printed as a text message would be.
void CHudSpectator::ShowModeTitle(int mode) {
  char name[32];
  std::snprintf(name, sizeof(name), "#Spec_Mode%d", mode);
  char message[256];
  // Builds the message the text handler would have received: a destination byte, then the text.
  // The destination is not zero, so strlen counts it, and the added 1 covers the terminator: "Map"
  // gives a size of 5.
  message[0] = 4;
  std::snprintf(message + 1, sizeof(message) - 1, "%s", CHudTextMessage::BufferedLocaliseTextString(name));
  gHUD.m_textMessage.MsgFunc_TextMsg(nullptr, static_cast<int>(std::strlen(message)) + 1, message);
}

void CHudSpectator::HandleButtonsDown(int buttons) {
  if (gHUD.m_intermission || !g_iUser1) return;
  if (gEngfuncs.demo->is_playing_back() && !SpectatorCanAct()) return;
  // Limits accepted presses to one per kInputDelay, so a held key does not race through modes or
  // players.
  if (static_cast<double>(gEngfuncs.get_client_time()) < m_nextInputTime) return;

  int main = g_iUser1;
  int inset = InsetMode();
  // On the map the inset goes 0, 1, 2 and back to 0. Elsewhere 1 is skipped, giving 0, 3, 4 and
  // back to 0.
  if (buttons & SPEC_BUTTON_USE) {
    ++inset;
    if (g_iUser1 == OBS_MAP_FREE || g_iUser1 == OBS_MAP_CHASE) {
      if (inset > 2) inset = 0;
    } else if (inset == 1) {
      inset = 3;
    } else if (inset > 4) {
      inset = 0;
    }
  }
  if (SpectatorCanAct()) {
    // The range check also keeps the index inside kNextMainMode.
    if ((buttons & SPEC_BUTTON_JUMP) && main >= OBS_CHASE_LOCKED && main <= OBS_MAP_CHASE)
      main = kNextMainMode[main];
    if (buttons & (SPEC_BUTTON_ATTACK | SPEC_BUTTON_ATTACK2)) {
      FindNextPlayer((buttons & SPEC_BUTTON_ATTACK2) != 0);
      if (g_iUser1 == OBS_ROAMING) {
        gEngfuncs.set_view_angles(&vJumpAngles.x);
        iJumpSpectator = 1;
      }
      // Choosing a player by hand switches the director off, or its next event would take the view
      // away again.
      m_autoDirector->value = 0;
    }
  }
  SetModes(main, inset);

  // Read after SetModes, so a press that has just opened the free map can already start moving it.
  // The steps stay in force until HandleButtonsUp clears them.
  if (g_iUser1 == OBS_MAP_FREE) {
    if (buttons & SPEC_BUTTON_FORWARD) m_zoomStep = kZoomStep;
    if (buttons & SPEC_BUTTON_BACK) m_zoomStep = -kZoomStep;
    if (buttons & SPEC_BUTTON_MOVELEFT) m_panStep = -kPanStep;
    if (buttons & SPEC_BUTTON_MOVERIGHT) m_panStep = kPanStep;
  }
  m_nextInputTime = static_cast<float>(static_cast<double>(gEngfuncs.get_client_time()) + kInputDelay);
}

void CHudSpectator::HandleButtonsUp(int buttons) {
  // Releasing either key of a pair stops the movement, even if the opposite key is still down.
  if (buttons & (SPEC_BUTTON_FORWARD | SPEC_BUTTON_BACK)) m_zoomStep = 0;
  if (buttons & (SPEC_BUTTON_MOVELEFT | SPEC_BUTTON_MOVERIGHT)) m_panStep = 0;
}

void CHudSpectator::FindNextPlayer(bool reverse) {
  if (!SpectatorCanAct()) {
    char command[32];
    std::snprintf(command, sizeof(command), "follownext %i", reverse ? 1 : 0);
    gEngfuncs.server_cmd(command);
    return;
  }
  // A missing or invalid target counts as player 1, which the loop then tests last.
  const int start = g_iUser2 >= 1 && g_iUser2 <= MAX_PLAYERS ? g_iUser2 : 1;
  g_iUser2 = 0;
  gHUD.GetAllPlayersInfo();
  int index = start;
  // Steps before testing and wraps at both ends, so the current player is tried last and is kept
  // if nobody else can be watched. One full round without a match leaves g_iUser2 at 0.
  do {
    index += reverse ? -1 : 1;
    if (index > MAX_PLAYERS) index = 1;
    if (index < 1) index = MAX_PLAYERS;
    if (IsActivePlayer(gEngfuncs.get_entity_by_index(index))) {
      g_iUser2 = index;
      break;
    }
  } while (index != start);

  if (g_iUser2) {
    const cl_entity_s *watched = gEngfuncs.get_entity_by_index(g_iUser2);
    vJumpOrigin = watched->origin;
    vJumpAngles = watched->angles;
  } else {
    gEngfuncs.con_dprintf("No observer targets.\n");
    // With nobody to watch, the camera goes to the map's start position.
    vJumpOrigin = m_startOrigin;
    vJumpAngles = m_startAngles;
  }
  iJumpSpectator = 1;
}

void CHudSpectator::SetSpectatorStartPosition() {
  bool found = false;
  for (const char *name : kStartEntities)
    if (!found) found = UTIL_FindEntityInMap(name, &m_startOrigin.x, &m_startAngles.x);
  // Failed searches may have left values from unrelated blocks in the outputs, so both are set to
  // zero.
  if (!found) m_startOrigin = m_startAngles = Vector(0, 0, 0);
  vJumpOrigin = m_startOrigin;
  vJumpAngles = m_startAngles;
  iJumpSpectator = 1;
}

void CHudSpectator::AddWaypoint(float time, const Vector &position, const Vector &angles, float fov, int flags) {
  // A time of 0 without flags is not a path point but an immediate cut to that view.
  if (!flags && time == 0) {
    m_spectatorFov = fov;
    JumpTo(position, angles);
    return;
  }
  if (m_pathCount >= MAX_CAM_WAYPOINTS) {
    gEngfuncs.con_printf("Too many camera waypoints!\n");
    return;
  }
  cameraWayPoint_t &point = m_path[m_pathCount];
  point.time = time;
  point.position = position;
  point.angle = angles;
  point.fov = fov;
  point.flags = flags;
  gEngfuncs.con_dprintf("Added waypoint %i\n", m_pathCount);
  ++m_pathCount;
}

void CHudSpectator::SetWayInterpolation(const cameraWayPoint_t *previous, const cameraWayPoint_t *start,
                                        const cameraWayPoint_t *end, const cameraWayPoint_t *next) {
  m_pathSegment.SetViewAngles(start->angle, end->angle);
  m_pathSegment.SetFOVs(start->fov, end->fov);
  // The flags of the starting waypoint govern the easing of the whole segment that leaves it.
  m_pathSegment.SetSmoothing((start->flags & PATH_EASE_IN) != 0, (start->flags & PATH_EASE_OUT) != 0);
  // The neighbours are null at the ends of the path, where there is no point before or after the
  // segment.
  m_pathSegment.SetWaypoints(previous ? &previous->position : nullptr, start->position, end->position,
                             next ? &next->position : nullptr);
}

// A chase target takes precedence over a path. While chasing, position is an input: the camera
// stays there and only the angles are set to face the target. On a path both are outputs. False
// means the director supplies no camera for this frame.
bool CHudSpectator::GetDirectorCamera(Vector &position, Vector &angles) {
  const float now = gHUD.m_time;
  if (m_chaseEntity) {
    const cl_entity_s *entity = gEngfuncs.get_entity_by_index(m_chaseEntity);
    if (!entity) return false;
    Vector target = entity->origin;
    // Entity numbers up to the client count are players, whose origin is at the body's middle. The
    // aim is raised 28 units, 12 with the smaller hull, or lowered 8 when the player is not solid.
    if (m_chaseEntity <= gEngfuncs.get_max_clients()) {
      if (entity->curstate.solid == 0)
        target[2] -= 8;
      else
        target[2] += entity->curstate.usehull == 1 ? 12 : 28;
    }
    const Vector direction = target - position;
    float forward[3] = {direction.x, direction.y, direction.z};
    VectorAngles(forward, &angles.x);
    // VectorAngles counts upward pitch as positive, view angles count it as negative.
    angles[0] = -angles[0];
    return true;
  }
  if (!m_pathActive) return false;
  // A segment needs a waypoint after the current one, and the path has not begun while its first
  // time is still ahead.
  if (m_pathIndex < 0 || m_pathIndex >= m_pathCount - 1 || m_path[m_pathIndex].time > now) return false;
  // A long frame may pass several waypoints, so it advances until the segment contains the present
  // time and sets up each one on the way. Passing the last waypoint ends the path.
  while (now > m_path[m_pathIndex + 1].time) {
    ++m_pathIndex;
    if (m_pathIndex >= m_pathCount - 1) {
      m_pathActive = 0;
      return false;
    }
    SetWayInterpolation(m_pathIndex > 0 ? &m_path[m_pathIndex - 1] : nullptr, &m_path[m_pathIndex],
                        &m_path[m_pathIndex + 1],
                        m_pathIndex + 2 < m_pathCount ? &m_path[m_pathIndex + 2] : nullptr);
  }
  const float start = m_path[m_pathIndex].time, end = m_path[m_pathIndex + 1].time;
  // Two waypoints at the same time would make the division below divide by zero.
  if (start >= end) return false;
  // The share of the segment already covered: from 10 to 14 seconds, a time of 11 gives 0.25.
  float fraction = (now - start) / (end - start);
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  float fov = m_spectatorFov;
  m_pathSegment.Interpolate(fraction, &position, &angles, &fov);
  m_spectatorFov = fov;
  JumpTo(position, angles);
  return true;
}

// --- director ---------------------------------------------------------------------------

namespace {

Vector ReadDirectorVector() {
  // Separate statements fix the reading order; as arguments of one call the three reads could run
  // in any order.
  const float x = READ_COORD();
  const float y = READ_COORD();
  const float z = READ_COORD();
  return Vector(x, y, z);
}

}  // namespace

void CHudSpectator::DirectorMessage(int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int command = READ_BYTE();
  if (READ_FAILED()) return;
  const bool directed = SpecVariable(m_autoDirector) != 0;
  switch (command) {
    case DRC_CMD_START:
      g_iPlayerClass = 0;
      g_iTeamNumber = 0;
      gHUD.MsgFunc_InitHUD(nullptr, 0, nullptr);
      gHUD.MsgFunc_ResetHUD(nullptr, 0, nullptr);
      break;
    case DRC_CMD_EVENT: {
      // Entity numbers: unsigned, as the engine numbers them.
      const int primary = READ_WORD() & 0xFFFF;
      const int secondary = READ_WORD() & 0xFFFF;
      const int flags = READ_LONG();
      if (READ_FAILED()) return;
      // Remembered even with the director off, so SetModes can offer this target later.
      m_lastPrimary = primary;
      m_lastSecondary = secondary;
      m_directorFlags = flags;
      if (!directed) break;
      // Compared before the new targets are stored, and only a real change restarts the chase
      // camera.
      if (g_iUser2 != primary || g_iUser3 != secondary) V_ResetChaseCam();
      g_iUser2 = primary;
      g_iUser3 = secondary;
      break;
    }
    case DRC_CMD_MODE: {
      const int mode = READ_BYTE();
      if (READ_FAILED()) return;
      if (directed) SetModes(mode, -1);
      break;
    }
    case DRC_CMD_CAMERA:
    case DRC_CMD_WAYPOINT: {
      const Vector position = ReadDirectorVector();
      const Vector angles = ReadDirectorVector();
      const int fov = READ_BYTE();
      // A waypoint message has a single byte here, which is read to stay in step and discarded,
      // leaving no entity to chase.
      const int entity = command == DRC_CMD_CAMERA ? READ_WORD() & 0xFFFF : (READ_BYTE(), 0);
      if (READ_FAILED() || !directed) return;
      // Must come before the assignments below, since SetModes clears the chase entity and may set
      // a jump position of its own.
      SetModes(OBS_ROAMING, -1);
      m_spectatorFov = static_cast<float>(fov);
      JumpTo(position, angles);
      m_chaseEntity = entity;
      break;
    }
    case DRC_CMD_TIMESCALE:
      break;
    case DRC_CMD_MESSAGE: {
      client_textmessage_t &text = m_directorTexts[m_nextDirectorText];
      char *store = m_directorTextBuffers[m_nextDirectorText];
      const int effect = READ_BYTE();
      const unsigned colour = static_cast<unsigned>(READ_LONG());
      float times[6];
      for (float &value : times) value = READ_FLOAT();
      const char *message = READ_STRING();
      // Returns before the slot is touched, so a short message neither damages a stored text nor
      // uses up a slot.
      if (READ_FAILED()) return;
      text = client_textmessage_t{};
      text.effect = effect;
      // Red is in the third byte, green in the second and blue in the lowest: 0xFF8000 becomes
      // 255, 128, 0.
      text.r1 = text.r2 = static_cast<uint8_t>(colour >> 16);
      text.g1 = text.g2 = static_cast<uint8_t>(colour >> 8);
      text.b1 = text.b2 = static_cast<uint8_t>(colour);
      text.a1 = text.a2 = 255;
      text.x = times[0];
      text.y = times[1];
      text.fadein = times[2];
      text.fadeout = times[3];
      text.holdtime = times[4];
      text.fxtime = times[5];
      text.pName = "HUD_MESSAGE";
      // The text is copied into the slot's own buffer because the message structure keeps only a
      // pointer to it. Slots are reused in rotation after MAX_DIRECTOR_TEXTS messages.
      std::snprintf(store, sizeof(m_directorTextBuffers[0]), "%s", message);
      text.pMessage = store;
      gHUD.m_message.MessageAdd(&text);
      m_nextDirectorText = (m_nextDirectorText + 1) % MAX_DIRECTOR_TEXTS;
      break;
    }
    case DRC_CMD_SOUND: {
      char sample[128];
      std::snprintf(sample, sizeof(sample), "%s", READ_STRING());
      const float volume = READ_FLOAT();
      if (READ_FAILED()) return;
      gEngfuncs.events->play_sound(0, &v_origin.x, 4, sample, volume, 0.8f, 0, 100);
      break;
    }
    case DRC_CMD_STATUS:
    case DRC_CMD_BANNER:
      break;
    case DRC_CMD_STUFFTEXT: {
      const char *line = READ_STRING();
      if (READ_FAILED()) return;
      gEngfuncs.filtered_client_cmd(line);
      break;
    }
    case DRC_CMD_CAMPATH: {
      const int count = READ_BYTE();
      if (READ_FAILED()) return;
      m_pathIndex = 0;
      m_pathCount = 0;
      for (int i = 0; i < count; ++i) {
        // Times arrive in hundredths of a second from now: 250 places the waypoint 2.5 seconds
        // ahead.
        const float offset = static_cast<float>(READ_SHORT()) / 100;
        const Vector position = ReadDirectorVector();
        const Vector angles = ReadDirectorVector();
        const int fov = READ_BYTE();
        const int flags = READ_BYTE();
        if (READ_FAILED()) break;
        AddWaypoint(gHUD.m_time + offset, position, angles, static_cast<float>(fov), flags);
      }
      // The points are read either way, but with the director off they are discarded and the view
      // stays as it is.
      if (!directed) {
        m_pathCount = 0;
        break;
      }
      SetModes(OBS_ROAMING, -1);
      // Set after SetModes, which would otherwise switch the path off again.
      m_pathActive = 1;
      // Prepares the first segment here because GetDirectorCamera sets one up only when it moves
      // on to the next.
      SetWayInterpolation(nullptr, &m_path[0], &m_path[1], m_pathCount >= 3 ? &m_path[2] : nullptr);
      break;
    }
    default:
      gEngfuncs.con_dprintf("CHudSpectator::DirectorMessage: unknown command %i.\n", command);
      break;
  }
}

// --- drawing ------------------------------------------------------------------------------

int CHudSpectator::Draw(float) {
  if (!g_iUser1) return 0;
  if (g_iUser1 == OBS_MAP_FREE && m_zoomStep != 0) {
    m_overviewZoom += m_zoomStep;
    if (m_overviewZoom > kMaxOverviewZoom) m_overviewZoom = kMaxOverviewZoom;
    if (m_overviewZoom < kMinOverviewZoom) m_overviewZoom = kMinOverviewZoom;
  }
  if (m_panStep != 0 && g_iUser1 != OBS_ROAMING) {
    Vector forward, right, up;
    gEngfuncs.angle_vectors(&v_angles.x, &forward.x, &right.x, &up.x);
    const float length = right.Length();
    // Dividing by the vector's length makes the map move exactly m_panStep units per call to the
    // viewer's right, or left when negative.
    if (length > 0) m_overviewCenter = m_overviewCenter + right * (m_panStep / length);
  }
  if ((g_iUser1 != OBS_MAP_FREE && g_iUser1 != OBS_MAP_CHASE) || SpecVariable(m_drawNames) == 0) return 1;

  gHUD.GetAllPlayersInfo();
  // The inset is laid out for 1280 by 720 and never shrinks: a width of 1920 scales by 1.5, while
  // 1024 keeps a scale of 1.
  const float xScale = std::fmax(1.0f, static_cast<float>(gHUD.m_screenInfo.width) / 1280);
  const float yScale = std::fmax(1.0f, static_cast<float>(gHUD.m_screenInfo.height) / 720);
  const long long insetX = m_overview.insetWindowX, insetY = m_overview.insetWindowY;
  const int left = InsetPixels(insetX, xScale);
  const int top = InsetPixels(insetY, yScale);
  const int right = InsetPixels(insetX + m_overview.insetWindowWidth, xScale);
  const int bottom = InsetPixels(insetY + m_overview.insetWindowHeight, yScale);
  for (int i = 0; i < MAX_PLAYERS; ++i) {
    if (m_labelPos[i][2] < 0) continue;
    const int slot = i + 1;
    const char *name = g_PlayerInfoList[slot].name;
    if (!name) continue;
    const float x = m_labelPos[i][0], y = m_labelPos[i][1];
    // Names that would fall inside the inset window are left out while it is open.
    if (SpecVariable(m_pip) != 0 && x > left && x < right && y > top && y < bottom) continue;
    const float *colour = GetClientColor(slot);
    // Centres the name by taking 3 pixels per character as half its width: eight characters start
    // 24 pixels to the left.
    const int nameX = static_cast<int>(x) - 3 * static_cast<int>(std::strlen(name));
    if (hud_textmode && hud_textmode->value == 1) {
      std::memcpy(g_hud_text_color, colour, sizeof(g_hud_text_color));
      gHUD.DrawHudString(nameX, static_cast<int>(y), 9999, name, static_cast<int>(colour[0] * 255),
                         static_cast<int>(colour[1] * 255), static_cast<int>(colour[2] * 255));
    } else {
      gEngfuncs.draw_set_text_color(colour[0], colour[1], colour[2]);
      gEngfuncs.draw_console_string(nameX, static_cast<int>(y), name);
    }
  }
  return 1;
}

// --- console commands ---------------------------------------------------------------------

void CHudSpectator::SpectatorMode() {
  const int argc = gEngfuncs.cmd_argc();
  if (argc <= 1) {
    gEngfuncs.con_printf("usage:  spec_mode <Main Mode> [<Inset Mode>]\n");
    return;
  }
  // The count includes the command itself, so 2 means the main mode alone was given and the inset
  // is kept.
  if (argc == 2)
    SetModes(std::atoi(gEngfuncs.cmd_argv(1)), -1);
  else if (argc == 3)
    SetModes(std::atoi(gEngfuncs.cmd_argv(1)), std::atoi(gEngfuncs.cmd_argv(2)));
}

void CHudSpectator::SpectatorSpray() {
  if (!SpectatorCanAct()) return;
  Vector forward, right, up;
  gEngfuncs.angle_vectors(&v_angles.x, &forward.x, &right.x, &up.x);
  const Vector end = v_origin + forward * 128;
  const pmtrace_s *trace = gEngfuncs.trace_line(&v_origin.x, &end.x, 0, 2, -1);
  // A fraction of 1 means nothing was hit within the 128 units ahead, so there is no surface to
  // report to the server.
  if (!trace || trace->fraction == 1) return;
  char command[128];
  std::snprintf(command, sizeof(command), "drc_spray %.2f %.2f %.2f %i", trace->end_position[0],
                trace->end_position[1], trace->end_position[2], trace->entity);
  gEngfuncs.server_cmd(command);
}

void CHudSpectator::SpectatorHelp() {
  const char *text = CHudTextMessage::BufferedLocaliseTextString("#Spec_Help_Text");
  char character[2] = {0, 0};
  for (const char *p = text; *p; ++p) {
    if (*p == '\r') continue;
    character[0] = *p;
    // Printed through "%s" so that a percent sign in the help text is not taken for a format.
    gEngfuncs.con_printf("%s", character);
  }
}

void CHudSpectator::SpectatorMenu() {
  if (gEngfuncs.cmd_argc() <= 1) gEngfuncs.con_printf("usage:  spec_menu <0|1>\n");
}

void CHudSpectator::ToggleScores() {
  if (gHUD.m_scoreboard.m_showScores)
    gHUD.m_scoreboard.UserCmd_HideScores();
  else
    gHUD.m_scoreboard.UserCmd_ShowScores();
}
