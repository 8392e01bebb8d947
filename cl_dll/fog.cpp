// Fog, sky camera, keyed lights and shiny surfaces of the zombie
// modification's maps, and the triangle passes that draw them, the particle
// systems and the spectator's overview map.
#include <cstdio>
#include <new>

#include "cl_entity.h"
#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"
#include "particle_system.h"

#if VT_ZOMBIE_CLIENT
// Takes fog, sky, keyed lights and shiny surfaces from server messages, and applies the fog and
// draws the surfaces in the triangle passes. Each message handler reads its whole message and
// checks READ_FAILED before storing anything, so a short message changes nothing. The fog globals
// are shared: the fog message sets up a fade, Fog_AdvanceFade moves the end distance, and the
// drawing code reads the result.
float g_fFogColor[3];
float g_fStartDist;
float g_fEndDist;
float g_fFadeDuration;
int g_iFinalEndDist;

namespace {

// Where a fading fog's end distance starts (fading in) or ends (fading out).
constexpr float kFarFog = 30000;
// Transparent objects are fogged black while the world fog is on.
const float kFogBlack[3] = {0, 0, 0};
// The client time of the particles' last update.
float g_flParticleTime;

}  // namespace

void Fog_AdvanceFade(double time_step) {
  // No fade is running, and the division below needs a nonzero duration.
  if (g_fFadeDuration == 0) return;
  // A positive duration pulls the end distance in, a negative one pushes it out. With final
  // distance 3000, duration 3 and a step of 0.1 it moves 27000 * 0.1 / 3 = 900, from 30000 to
  // 29100. The limits below hold it between the final distance and kFarFog, so further steps after
  // the fade do no harm.
  const double moved = g_fEndDist - (kFarFog - g_iFinalEndDist) * time_step / g_fFadeDuration;
  const double limited = moved < kFarFog ? moved : kFarFog;
  g_fEndDist = static_cast<float>(limited > g_iFinalEndDist ? limited : g_iFinalEndDist);
}

int CHud::MsgFunc_SetFog(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  float colour[3];
  for (float &component : colour) component = static_cast<float>(READ_BYTE());
  const int duration = READ_SHORT();
  const int start = READ_SHORT();
  const int end = READ_SHORT();
  if (READ_FAILED()) return 1;
  for (int i = 0; i < 3; ++i) g_fFogColor[i] = colour[i];
  g_fFadeDuration = static_cast<float>(duration);
  g_fStartDist = static_cast<float>(start);
  // Positive starts far away and closes in on end; negative starts at end and moves out; zero
  // applies end at once.
  if (duration > 0) {
    g_iFinalEndDist = end;
    g_fEndDist = kFarFog;
  } else {
    g_fEndDist = static_cast<float>(end);
    if (duration < 0) g_iFinalEndDist = end;
  }
  return 1;
}

int CHud::MsgFunc_SetSky(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int mode = READ_BYTE();
  Vector position;
  for (int i = 0; i < 3; ++i) position[i] = READ_COORD();
  if (READ_FAILED()) return 1;
  m_skyMode = mode;
  m_skyPosition = position;
  return 1;
}

int CHud::MsgFunc_KeyedDLight(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int key = READ_BYTE();
  const int on = READ_BYTE();
  Vector origin(0, 0, 0);
  int radius = 0, colour[3] = {0, 0, 0};
  // Position, radius and colour are read just for a light being switched on.
  if (on) {
    for (int i = 0; i < 3; ++i) origin[i] = READ_COORD();
    radius = READ_BYTE();
    for (int &component : colour) component = READ_BYTE();
  }
  if (READ_FAILED()) return 1;
  dlight_s *light = gEngfuncs.effects->alloc_dlight(key);
  if (!light) return 1;
  const float now = gEngfuncs.get_client_time();
  if (!on) {
    light->die = now;
    return 1;
  }
  // A death time this far off keeps the light until a message with the same key changes it or ends
  // it.
  light->die = now + 1000000;
  light->origin = origin;
  light->radius = static_cast<float>(radius);
  for (int i = 0; i < 3; ++i) light->color[i] = static_cast<uint8_t>(colour[i]);
  return 1;
}

int CHud::MsgFunc_AddShine(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int scale = READ_BYTE();
  const int alpha = READ_BYTE();
  float bounds[5];  // lowest x, highest x, lowest y, highest y, height
  for (float &value : bounds) value = READ_COORD();
  const char *sprite = READ_STRING();
  if (READ_FAILED()) return 1;
  int count = 0;
  for (const CShinySurface *surface = m_shinySurfaces; surface; surface = surface->m_next) ++count;
  // At the limit a new surface is dropped and the existing ones stay.
  if (count >= MAX_SHINY_SURFACES) return 1;
  CShinySurface *surface = new (std::nothrow) CShinySurface(scale, static_cast<float>(alpha) / 255, bounds[0],
                                                            bounds[1], bounds[2], bounds[3], bounds[4], sprite);
  if (!surface) return 1;
  surface->m_next = m_shinySurfaces;
  m_shinySurfaces = surface;
  return 1;
}

CShinySurface::CShinySurface(int scale, float alpha, float min_x, float max_x, float min_y, float max_y, float z,
                             const char *sprite_name)
    : m_fMinX(min_x),
      m_fMinY(min_y),
      m_fMaxX(max_x),
      m_fMaxY(max_y),
      m_fZ(z),
      m_fScale(static_cast<signed char>(scale)),
      m_fAlpha(alpha) {
  std::snprintf(m_szSprite, sizeof(m_szSprite), "%s", sprite_name ? sprite_name : "");
}

void CShinySurface::Draw(const Vector &view_origin) {
  // With the 5 added, d below 5 means the eye is under the surface. Past this test d is at least
  // 5, which keeps the division below away from zero.
  const float d = view_origin.z - m_fZ + 5;
  if (d < 5) return;
  gEngfuncs.triangle->color4f(1, 1, 1, m_fAlpha);
  // Loaded at the first draw that needs it, then kept.
  if (!m_hsprSprite) m_hsprSprite = gEngfuncs.spr_load(m_szSprite);
  model_s *sprite = gEngfuncs.get_sprite_model(m_hsprSprite);
  if (!sprite || !gEngfuncs.triangle->sprite_texture(sprite, 0)) return;
  // A scale of 0 would stretch the texture without end.
  if (m_fScale == 0) return;
  // With the eye 95 above the surface and scale 2, k is 1 / 200, so a corner 200 units away gets
  // coordinate 1. Measuring from the eye makes the texture slide as the viewer moves.
  const float k = 1 / (d * m_fScale);
  const float corners[4][2] = {{m_fMinX, m_fMinY}, {m_fMinX, m_fMaxY}, {m_fMaxX, m_fMaxY}, {m_fMaxX, m_fMinY}};
  gEngfuncs.triangle->begin(2);
  for (const auto &corner : corners) {
    gEngfuncs.triangle->tex_coord2f((view_origin.x - corner[0]) * k, (view_origin.y - corner[1]) * k);
    // Lifted slightly so that it does not coincide with a floor at the same height.
    gEngfuncs.triangle->vertex3f(corner[0], corner[1], m_fZ + 0.02f);
  }
  gEngfuncs.triangle->end();
}

// Called on the head of the list; the newest surface comes first.
void CShinySurface::DrawAll(const Vector &view_origin) {
  gEngfuncs.triangle->render_mode(5);
  gEngfuncs.triangle->cull_face(1);
  for (CShinySurface *surface = this; surface; surface = surface->m_next) surface->Draw(view_origin);
  gEngfuncs.triangle->render_mode(0);
}
#endif

void RenderFog() {
#if VT_ZOMBIE_CLIENT
  // Skipped when the view is deeper in water than level 1, or when either distance is unset.
  if (g_iWaterLevel <= 1 && g_fStartDist > 0 && g_fEndDist > 0)
    gEngfuncs.triangle->fog(g_fFogColor, 1, g_fStartDist, g_fEndDist);
#endif
}

extern "C" void HUD_DrawNormalTriangles() { gHUD.m_spectator.DrawOverview(); }

extern "C" void HUD_DrawTransparentTriangles() {
#if VT_ZOMBIE_CLIENT
  const bool fog_on = g_iWaterLevel <= 1 && g_fStartDist > 0 && g_fEndDist > 0;
  if (g_fEndDist > 0) gEngfuncs.triangle->fog_params(0.0005f, 1);
  // Called in either case, because a zero flag is what turns the fog off.
  gEngfuncs.triangle->fog(fog_on ? kFogBlack : g_fFogColor, fog_on ? 1 : 0, g_fStartDist, g_fEndDist);

  if (gHUD.m_shinySurfaces) gHUD.m_shinySurfaces->DrawAll(v_origin);

  const float previous = g_flParticleTime;
  // Stored even when there are no particle systems, so one created later does not get the whole
  // wait as its first step.
  g_flParticleTime = gEngfuncs.get_client_time();
  if (g_pParticleSystems) g_pParticleSystems->UpdateSystems(g_flParticleTime - previous);
#endif
}
