// Quillary's muzzle light.
#include "quillary_effects.h"

// Packs a dynamic light into one temporary entity message. The writes must keep this order, since
// the client reads the fields by position. The scaled values are cut to whole bytes: radius 200
// goes out as 20, life 0.1 as 1.
void UTIL_MuzzleLight(const Vector &position, float radius, uint8_t red, uint8_t green, uint8_t blue, float life,
                      float decay) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_DLIGHT);
  g_engfuncs.write_coord(position.x);
  g_engfuncs.write_coord(position.y);
  g_engfuncs.write_coord(position.z);
  g_engfuncs.write_byte(static_cast<int>(radius * 0.1f));
  g_engfuncs.write_byte(red);
  g_engfuncs.write_byte(green);
  g_engfuncs.write_byte(blue);
  g_engfuncs.write_byte(static_cast<int>(life * 10));
  g_engfuncs.write_byte(static_cast<int>(decay * 0.1f));
  g_engfuncs.message_end();
}

void QuillaryMuzzleLight(const Vector &source) { UTIL_MuzzleLight(source, 200, 255, 255, 255, 0.1f, 0); }
