// The sky's colour and direction as the environment light sets them.
#include "sky.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "util.h"

namespace {

void SetSkyVariable(const char *name, int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  g_engfuncs.set_cvar_string(name, text);
}

// The sky colour the engine lights the world with, from a "_light" value.
// A map's colour below 0 gives no light, and a huge one is held to what an
// integer holds, rather than reaching a conversion that has no result.
int SkyColor(long long value) {
  if (value <= 0) return 0;
  const float scaled = std::pow(static_cast<float>(value) / 114.0f, 0.6f) * 264;
  return scaled >= 2147483648.0f ? INT_MAX : static_cast<int>(scaled);
}

}  // namespace

// Components the value leaves out count as 0; one number is a grey.
void PublishSkyColour(const char *lightValue) {
  int r = 0, g = 0, b = 0, intensity = 0;
  const int read = std::sscanf(lightValue, "%d %d %d %d\n", &r, &g, &b, &intensity);
  long long colour[3] = {r, g, b};
  if (read == 1) {
    colour[1] = colour[2] = r;
  } else if (read == 4) {
    for (long long &c : colour) c = c * intensity / 255;
  }
  static const char *const kSkyColor[] = {"sv_skycolor_r", "sv_skycolor_g", "sv_skycolor_b"};
  for (int i = 0; i < 3; ++i) SetSkyVariable(kSkyColor[i], SkyColor(colour[i]));
}

void PublishSkyDirection(const Vector &angles) {
  UTIL_MakeAimVectors(angles);
  static const char *const kSkyVector[] = {"sv_skyvec_x", "sv_skyvec_y", "sv_skyvec_z"};
  const Vector &forward = gpGlobals->forward;
  const float components[] = {forward.x, forward.y, forward.z};
  for (int i = 0; i < 3; ++i) {
    char text[32];
    std::snprintf(text, sizeof(text), "%f", components[i]);
    g_engfuncs.set_cvar_string(kSkyVector[i], text);
  }
}
