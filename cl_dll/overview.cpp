// The spectator's overview map: the level's overview file, its picture laid
// out in tiles at the layer's height, and the icons, beams, names and view
// cone drawn over it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "cl_entity.h"
#include "cl_services.h"
#include "hud.h"

namespace {

constexpr int kOverviewTokenSize = 1024;  // the engine's tokeniser fills this much
constexpr int kOverviewFileUse = 5;
constexpr int kOverviewRenderNormal = 0;
constexpr int kOverviewRenderTexture = 2;
constexpr int kOverviewRenderAdditive = 5;
constexpr int kOverviewCullNone = 1;
constexpr int kOverviewTriangles = 0;
constexpr int kOverviewQuads = 2;
constexpr int kOverviewPlayerType = 1;
// Without a picture the map is this many tiles of the tile sprite.
constexpr int kOverviewTileColumns = 8;
constexpr int kOverviewTileRows = 6;

// A number of the file as an int; what no int holds reads as 0 or the nearest bound.
int OverviewInt(const char *text) {
  const double value = std::atof(text);
  // NaN fails both range tests below, and neither it nor a number outside the int range may reach
  // the cast, whose result would be undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

float OverviewNumber(const char *text) { return static_cast<float>(std::atof(text)); }

// Height scale of the map for the view's pitch: 1 looking level, 0 straight down.
float OverviewHeightScale() { return (90 - v_angles[0]) / 90; }

// One corner of a primitive: its place in the texture (s, t) and in the world.
struct OverviewPoint {
  float s, t;
  Vector position;
};

// Taking the array by reference lets the compiler supply the number of points, so the list and its
// length cannot disagree. Kind tells the engine how to group them.
template <size_t N>
void DrawOverviewPrimitive(int kind, const OverviewPoint (&points)[N]) {
  gEngfuncs.triangle->begin(kind);
  for (const OverviewPoint &point : points) {
    // The texture coordinate applies to the vertex that follows it, so it has to be sent first.
    gEngfuncs.triangle->tex_coord2f(point.s, point.t);
    gEngfuncs.triangle->vertex3fv(&point.position.x);
  }
  gEngfuncs.triangle->end();
}

// Selects a sprite frame as the texture for what is drawn next. On false the callers skip their
// primitive, which would otherwise be drawn with whatever texture was selected before.
bool UseOverviewSprite(HSPRITE sprite, int frame) {
  model_s *model = gEngfuncs.get_sprite_model(sprite);
  return model && gEngfuncs.triangle->sprite_texture(model, frame);
}

// The overview file's reader: words of the engine's tokeniser, one block at a time.
class OverviewReader {
 public:
  // The reader borrows all three arguments. It moves only its own copy of the data pointer, so the
  // caller still has the start of the buffer to free.
  OverviewReader(char *data, const char *file_name, overviewInfo_t &overview)
      : data_(data), file_(file_name), overview_(overview) {}

  // Words outside the two known blocks are passed over. A false result can leave the overview
  // partly filled, since values are stored as they are read.
  bool Read() {
    while (Next()) {
      if (strcasecmp(token_, "global") == 0) {
        if (!OpenBlock() || !ReadBlock(&OverviewReader::GlobalKey)) return false;
      } else if (strcasecmp(token_, "layer") == 0) {
        // One layer is accepted; the loading and drawing code uses entry 0 alone.
        if (overview_.layers >= 1) {
          gEngfuncs.con_printf("Error parsing overview file %s. ( too many layers )\n", file_);
          return false;
        }
        if (!OpenBlock() || !ReadBlock(&OverviewReader::LayerKey)) return false;
        // Counted after its block, so LayerKey uses the old count as the index of the layer being
        // read.
        ++overview_.layers;
      }
    }
    return true;
  }

 private:
  // At the end of the file data_ becomes null and stays so, which makes every later call return
  // false without asking the tokeniser again.
  bool Next() { return data_ && (data_ = gEngfuncs.parse_file(data_, token_)) != nullptr; }

  bool OpenBlock() {
    if (Next() && std::strcmp(token_, "{") == 0) return true;
    gEngfuncs.con_printf("Error parsing overview file %s. (expected { )\n", file_);
    return false;
  }

  // Keys until "}"; a file that ends inside the block ends the reading as
  // its end would.
  bool ReadBlock(bool (OverviewReader::*key)()) {
    while (Next() && std::strcmp(token_, "}") != 0) {
      if ((this->*key)()) continue;
      // A key handler that returns false has read nothing further, so token_ still holds the
      // unknown word for the message.
      gEngfuncs.con_printf("Error parsing overview file %s. (%s unkown)\n", file_, token_);
      return false;
    }
    return true;
  }

  // Reads `count` numbers; false only for a key this block does not know.
  bool Numbers(float *values, int count) {
    // If the file ends early, the remaining values keep what they had before, such as the defaults
    // of ParseOverviewFile.
    for (int i = 0; i < count && Next(); ++i) values[i] = OverviewNumber(token_);
    return true;
  }

  bool GlobalKey() {
    if (strcasecmp(token_, "zoom") == 0) return Numbers(&overview_.zoom, 1);
    // The three numbers are written through the address of x, which relies on x, y and z lying one
    // after another in Vector.
    if (strcasecmp(token_, "origin") == 0) return Numbers(&overview_.origin.x, 3);
    if (strcasecmp(token_, "rotated") == 0) {
      if (Next()) overview_.rotated = OverviewInt(token_);
      return true;
    }
    if (strcasecmp(token_, "inset") == 0) {
      // The order of this list is the order of the numbers in the file: x, y, width, height.
      int *const fields[] = {&overview_.insetWindowX, &overview_.insetWindowY, &overview_.insetWindowWidth,
                             &overview_.insetWindowHeight};
      for (int *field : fields)
        if (Next()) *field = OverviewInt(token_);
      return true;
    }
    return false;
  }

  bool LayerKey() {
    const int layer = overview_.layers;
    if (strcasecmp(token_, "image") == 0) {
      if (Next())
        std::snprintf(overview_.layersImages[layer], sizeof(overview_.layersImages[layer]), "%.*s",
                      static_cast<int>(sizeof(overview_.layersImages[layer])) - 1, token_);
      return true;
    }
    if (strcasecmp(token_, "height") == 0) return Numbers(&overview_.layersHeights[layer], 1);
    return false;
  }

  char *data_;
  const char *file_;
  overviewInfo_t &overview_;
  char token_[kOverviewTokenSize] = {};
};

}  // namespace

// Fills m_overview with defaults, then lets the level's file override them. Each failure returns
// false; the defaults remain if there is no level or no file, while a file with an error may have
// replaced some of them. LoadMapSprites uses the layer data set here, so it has to run afterwards.
bool CHudSpectator::ParseOverviewFile() {
  const char *level = gEngfuncs.get_level_name();
  if (!level) level = "";
  m_overview = overviewInfo_t{};
  std::snprintf(m_overview.map, sizeof(m_overview.map), "%s", level);
  m_overview.zoom = 1;
  m_overview.insetWindowX = 4;
  m_overview.insetWindowY = 4;
  m_overview.insetWindowHeight = 180;
  m_overview.insetWindowWidth = 240;
  if (!*level) return false;

  // "maps/<level>.bsp": the folder and the extension are not part of the name.
  const size_t length = std::strlen(level);
  // The folder takes 5 characters and the extension 4. "maps/crossfire.bsp" has 18, so 9 are
  // copied from offset 5 and the file is "overviews/crossfire.txt".
  const int base = length > 9 ? static_cast<int>(length - 9) : 0;
  char file_name[300];
  std::snprintf(file_name, sizeof(file_name), "overviews/%.*s.txt", base, length > 9 ? level + 5 : "");
  char *file = reinterpret_cast<char *>(gEngfuncs.load_file(file_name, kOverviewFileUse, nullptr));
  if (!file) {
    gEngfuncs.con_dprintf("Couldn't open file %s. Using default values for overiew mode.\n", file_name);
    return false;
  }
  const bool read = OverviewReader(file, file_name, m_overview).Read();
  // Freed whether or not the reading succeeded. The reader has copied the numbers and the image
  // name, so m_overview does not point into this buffer.
  gEngfuncs.free_file(file);
  if (!read) return false;
  // The view takes its zoom and centre from the file only after the whole file has been read
  // without an error.
  m_overviewZoom = m_overview.zoom;
  m_overviewCenter = m_overview.origin;
  return true;
}

// Leaves a null sprite when the file named no layer; DrawOverviewLayer then covers the map with
// the tile sprite.
void CHudSpectator::LoadMapSprites() {
  m_mapSprite = m_overview.layers > 0 ? gEngfuncs.load_map_sprite(m_overview.layersImages[0]) : nullptr;
}

void CHudSpectator::DrawOverview() {
  if (!g_iUser1) return;
  // The main pass draws the map only in the two map modes, any other pass only with an inset mode
  // of 3 or more.
  if (m_drawPass == 0 ? g_iUser1 != OBS_MAP_FREE && g_iUser1 != OBS_MAP_CHASE : InsetMode() < 3) return;
  DrawOverviewLayer();
  DrawOverviewEntities();
  const double now = gEngfuncs.get_client_time();
  // Expired markers are cleared after the drawing. AddOverviewEntity sets a time already past, so
  // its markers are shown by one drawing and then removed here; clearing first would keep them
  // from ever appearing.
  for (overviewEntity_t &marker : m_overviewMarkers)
    if (marker.killTime < now) marker = overviewEntity_t{};
}

// Lays the picture out as a grid of quads around the overview's origin. At zoom 1 it covers 8192
// units along its long side and 6144 along its short side, and a larger zoom shrinks both.
void CHudSpectator::DrawOverviewLayer() {
  const float zoom = m_overview.zoom;
  // A zoom of 0 would spread the picture without end.
  if (zoom == 0) return;
  int columns = kOverviewTileColumns, rows = kOverviewTileRows;
  model_s *picture = m_mapSprite;
  if (picture) {
    // A picture is cut into 4k by 3k tiles, so it needs 12 * k * k frames. 48 frames give k = 2
    // and a grid of 8 by 6; 20 frames give k = 1 and only the first 12 are used.
    const int k = static_cast<int>(std::sqrt(static_cast<double>(picture->numframes / 12)));
    columns = 4 * k;
    rows = 3 * k;
  } else {
    picture = gEngfuncs.get_sprite_model(m_tileSprite);
  }
  // A picture of fewer than twelve frames is cut into no tiles.
  if (columns == 0) return;
  // Heights shrink as the view tilts down, and DrawOverviewEntities scales its heights alike, so
  // picture and icons stay in step.
  const float z = OverviewHeightScale() * m_overview.layersHeights[0];
  const float ox = m_overview.origin.x, oy = m_overview.origin.y;
  const bool rotated = m_overview.rotated != 0;
  // Across the picture's long side and its short side.
  const float long_step = (8192 / zoom) / static_cast<float>(columns);
  // The grid is always 4:3, as is the area, so both steps have the same length: at zoom 1 with 8
  // by 6 tiles, 8192 / 8 and 6144 / 6 are both 1024. The unrotated branch relies on this when it
  // uses either step for either axis.
  const float short_step = -(8192 / (4.0f / 3 * zoom)) / static_cast<float>(rows);
  float row_start = rotated ? oy + 4096 / (4.0f / 3 * zoom) : ox + 4096 / (4.0f / 3 * zoom);
  for (int row = 0; row < rows; ++row) {
    float along = rotated ? ox - 4096 / zoom : oy + 4096 / zoom;
    for (int column = 0; column < columns; ++column) {
      gEngfuncs.triangle->render_mode(kOverviewRenderTexture);
      gEngfuncs.triangle->cull_face(kOverviewCullNone);
      gEngfuncs.triangle->color4f(1, 1, 1, 1);
      // Frames run along a row and then on to the next row. The tile sprite shows its frame 0
      // everywhere.
      const int frame = m_mapSprite ? row * columns + column : 0;
      if (picture && gEngfuncs.triangle->sprite_texture(picture, frame)) {
        if (rotated) {
          const float x = along, y = row_start, dx = long_step, dy = short_step;
          const OverviewPoint quad[] = {{0, 0, Vector(x, y, z)},
                                        {1, 0, Vector(x + dx, y, z)},
                                        {1, 1, Vector(x + dx, y + dy, z)},
                                        {0, 1, Vector(x, y + dy, z)}};
          DrawOverviewPrimitive(kOverviewQuads, quad);
        } else {
          // Without rotation the columns run down the y axis and the rows down the x axis. The
          // texture corners are exchanged to match: s grows as y falls and t as x falls.
          const float x = row_start, y = along, dx = -long_step, dy = short_step;
          const OverviewPoint quad[] = {{0, 0, Vector(x, y, z)},
                                        {0, 1, Vector(x + dx, y, z)},
                                        {1, 1, Vector(x + dx, y + dy, z)},
                                        {1, 0, Vector(x, y + dy, z)}};
          DrawOverviewPrimitive(kOverviewQuads, quad);
        }
      }
      gEngfuncs.triangle->render_mode(kOverviewRenderNormal);
      along += rotated ? long_step : short_step;
    }
    row_start += rotated ? short_step : -long_step;
  }
}

// Draws the icons and player beams, records where the names go in m_labelPos, and finally adds the
// view cone.
void CHudSpectator::DrawOverviewEntities() {
  const float zs = OverviewHeightScale();
  const float zm = m_overview.layersHeights[0] * zs;
  int r, g, b;
  gHUD.GetHudColor(r, g, b);
  const float hud[3] = {r / 255.0f, g / 255.0f, b / 255.0f};
  // A third value of -1 marks a label as not to be shown. Clearing all of them first keeps a
  // player who has left the map from holding on to his old position.
  for (float *label : m_labelPos) label[2] = -1;
  gEngfuncs.triangle->cull_face(kOverviewCullNone);

  for (const overviewEntity_t &marker : m_overviewMarkers) {
    const cl_entity_s *entity = marker.entity;
    if (!marker.hSprite || !entity) continue;
    const Vector &o = entity->origin;
    Vector forward, right, up;
    gEngfuncs.angle_vectors(&entity->angles.x, &forward.x, &right.x, &up.x);
    // Takes the point by value, so the height is scaled in a copy and the entity's own position
    // stays as it is.
    auto flat = [zs](Vector point) {
      point.z *= zs;
      return point;
    };
    if (UseOverviewSprite(marker.hSprite, 0)) {
      gEngfuncs.triangle->render_mode(kOverviewRenderTexture);
      gEngfuncs.triangle->color4f(1, 1, 1, 1);
      // The corners lie 64 units from the origin along the entity's own axes, so the icon is 128
      // units wide and turns with it.
      const OverviewPoint icon[] = {{1, 0, flat(o + right * 64 + forward * 64)},
                                    {0, 0, flat(o + right * 64 - forward * 64)},
                                    {0, 1, flat(o - right * 64 - forward * 64)},
                                    {1, 1, flat(o - right * 64 + forward * 64)}};
      DrawOverviewPrimitive(kOverviewQuads, icon);
    }
    if (!entity->player) continue;

    // Starts one unit below the entity's origin, scaled: at a height of 200 and a scale of 0.5
    // this is 99.5.
    const float top = o.z * zs - zs;
    if (UseOverviewSprite(m_beamSprite, 0)) {
      gEngfuncs.triangle->render_mode(kOverviewRenderAdditive);
      gEngfuncs.triangle->color4f(hud[0], hud[1], hud[2], 0.3f);
      // Two quads crossed over the player, from his feet down to the picture.
      for (const float sx : {4.0f, -4.0f}) {
        const OverviewPoint beam[] = {{1, 0, Vector(o.x + sx, o.y + 4, top)},
                                      {0, 0, Vector(o.x - sx, o.y - 4, top)},
                                      {0, 1, Vector(o.x - sx, o.y - 4, zm)},
                                      {1, 1, Vector(o.x + sx, o.y + 4, zm)}};
        DrawOverviewPrimitive(kOverviewQuads, beam);
      }
    }

    const Vector at(o.x, o.y, o.z * zs);
    const Vector beside(o.x + 32, o.y + 32, o.z * zs);
    float screen[3], screen_beside[3];
    // A non-zero result means the point has no usable place on the screen, so the player gets no
    // label.
    if (gEngfuncs.triangle->world_to_screen(&at.x, screen)) continue;
    gEngfuncs.triangle->world_to_screen(&beside.x, screen_beside);
    const float width = static_cast<float>(gHUD.m_screenInfo.width);
    const float height = static_cast<float>(gHUD.m_screenInfo.height);
    // Screen coordinates run from -1 to 1 with y upwards, pixels from the top left with y
    // downwards. On 640 by 480 the point (0.5, 0.5) becomes (480, 120).
    const float x = (1 + screen[0]) * width / 2, y = (1 - screen[1]) * height / 2;
    const float x2 = (1 + screen_beside[0]) * width / 2, y2 = (1 - screen_beside[1]) * height / 2;
    // Entity numbers of players start at 1 and label slots at 0; the range test keeps other
    // numbers out of the array.
    const int slot = entity->index - 1;
    if (slot < 0 || slot >= MAX_PLAYERS) continue;
    m_labelPos[slot][0] = x;
    // The name goes below the icon by the distance on the screen between the player and a point 32
    // units off on both axes, so the gap grows as the map is brought closer.
    m_labelPos[slot][1] = y + std::sqrt((x2 - x) * (x2 - x) + (y2 - y) * (y2 - y));
    m_labelPos[slot][2] = 1;
  }

  const int pip = InsetMode();
  if (!pip || !m_drawCone || m_drawCone->value == 0) return;
  Vector position, angles;
  // The order of the cases matters: an inset mode of 1 or 2 decides the viewpoint before g_iUser1
  // is considered.
  if (pip == 2 || g_iUser1 == OBS_IN_EYE) {
    V_GetInEyePos(g_iUser2, &position.x, &angles.x);
  } else if (pip == 1 || g_iUser1 == OBS_CHASE_FREE) {
    V_GetChasePos(g_iUser2, &v_cl_angles.x, &position.x, &angles.x);
  } else if (g_iUser1 == OBS_ROAMING) {
    position = v_sim_org;
    angles = v_cl_angles;
  } else {
    V_GetChasePos(g_iUser2, nullptr, &position.x, &angles.x);
  }
  // With the pitch removed the cone's sides run level, and looking up or down does not shorten
  // them on the map.
  angles[0] = 0;
  Vector sides[2];
  for (int i = 0; i < 2; ++i) {
    Vector turned = angles, right, up;
    // Turning the yaw 45 degrees each way makes a cone of 90 degrees, with sides 512 units long.
    turned[1] += i == 0 ? 45 : -45;
    gEngfuncs.angle_vectors(&turned.x, &sides[i].x, &right.x, &up.x);
    sides[i] = sides[i] * 512;
  }
  if (UseOverviewSprite(m_cameraSprite, 0)) {
    gEngfuncs.triangle->render_mode(kOverviewRenderAdditive);
    gEngfuncs.triangle->color4f(hud[0], hud[1], hud[2], 1);
    const Vector a = position + sides[0], c = position + sides[1];
    const OverviewPoint cone[] = {{0, 0, Vector(a.x, a.y, a.z * zs)},
                                  {0, 1, Vector(position.x, position.y, position.z * zs)},
                                  {1, 1, Vector(c.x, c.y, c.z * zs)}};
    DrawOverviewPrimitive(kOverviewTriangles, cone);
  }
  gEngfuncs.triangle->render_mode(kOverviewRenderNormal);
}

// A slot is free when its entity is null, so callers check the pointer before adding. Returns
// false when all slots are taken. The marker keeps the pointer and does not own the entity.
bool CHudSpectator::AddOverviewMarker(HSPRITE sprite, cl_entity_s *entity, double kill_time) {
  for (overviewEntity_t &marker : m_overviewMarkers) {
    if (marker.entity) continue;
    marker = overviewEntity_t{sprite, entity, kill_time};
    return true;
  }
  return false;
}

bool CHudSpectator::AddOverviewEntity(int type, cl_entity_s *entity, const char *) {
  // Only solid entities of the player type get a marker here.
  if (type != kOverviewPlayerType || !entity || entity->curstate.solid == 0) return false;
  const int index = entity->index;
  // This table is indexed by the entity number itself, from 1, unlike m_labelPos, which starts at
  // 0. A number outside the range counts as team 0 and gets the neutral sprite.
  const int team = index >= 1 && index <= MAX_PLAYERS ? g_PlayerExtraInfo[index].teamnumber : 0;
  const HSPRITE sprite = team == 2 ? m_playerSpriteRed : team == 1 ? m_playerSpriteBlue : m_playerSprite;
  return AddOverviewMarker(sprite, entity, static_cast<double>(gEngfuncs.get_client_time()) - 1);
}

// Marks the victim for two seconds. The marker refers to the entity and not to a stored position,
// so the icon is drawn wherever that entity is at the time.
void CHudSpectator::DeathMessage(int victim) {
  cl_entity_s *entity = gEngfuncs.get_entity_by_index(victim);
  if (!entity || !entity->player) return;
  AddOverviewMarker(m_deadSprite, entity, static_cast<double>(gEngfuncs.get_client_time()) + 2);
}
