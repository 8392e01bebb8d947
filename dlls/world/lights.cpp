// Switchable lights and the environment light. The level's light is baked
// in; at run time a named light with a style of 32 or more switches its
// style's pattern, and the environment light publishes the sky's colour and
// direction.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "saverestore.h"
#include "util.h"

namespace {

enum { SF_LIGHT_START_OFF = 1, FIRST_SWITCHABLE_STYLE = 32 };
constexpr char kLightOff[] = "a";
constexpr char kLightOn[] = "m";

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

class CLight : public CPointEntity {
 public:
  void KeyValue(KeyValueData *kvd) override;
  void Spawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  static TYPEDESCRIPTION m_SaveData[];

 private:
  const char *OnPattern() const { return m_iszPattern ? STRING(m_iszPattern) : kLightOn; }

  int m_iStyle;
  string_t m_iszPattern;
};

class CEnvLight : public CLight {
 public:
  void KeyValue(KeyValueData *kvd) override;
  void Spawn() override;
};

LINK_ENTITY_TO_CLASS(light, CLight)
LINK_ENTITY_TO_CLASS(light_spot, CLight)
LINK_ENTITY_TO_CLASS(light_environment, CEnvLight)

TYPEDESCRIPTION CLight::m_SaveData[] = {
    DEFINE_FIELD(CLight, m_iStyle, ftInteger),
    DEFINE_FIELD(CLight, m_iszPattern, ftString),
};

IMPLEMENT_SAVERESTORE(CLight, CPointEntity)

void CLight::KeyValue(KeyValueData *kvd) {
  kvd->fHandled = 1;
  if (FStrEq(kvd->szKeyName, "style"))
    m_iStyle = UTIL_TextToInt(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "pitch"))
    pev->angles.x = static_cast<float>(std::atof(kvd->szValue));
  else if (FStrEq(kvd->szKeyName, "pattern"))
    m_iszPattern = ALLOC_STRING(kvd->szValue);
  else
    kvd->fHandled = 0;
}

// Only a named light can be switched; the rest live in the map's lighting.
void CLight::Spawn() {
  if (FStringNull(pev->targetname)) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  if (m_iStyle < FIRST_SWITCHABLE_STYLE) return;
  g_engfuncs.light_style(m_iStyle, (pev->spawnflags & SF_LIGHT_START_OFF) ? kLightOff : OnPattern());
}

void CLight::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_iStyle < FIRST_SWITCHABLE_STYLE) return;
  const int on = !(pev->spawnflags & SF_LIGHT_START_OFF);
  if (!ShouldToggle(type, on)) return;
  if (on) {
    g_engfuncs.light_style(m_iStyle, kLightOff);
    pev->spawnflags |= SF_LIGHT_START_OFF;
  } else {
    g_engfuncs.light_style(m_iStyle, OnPattern());
    pev->spawnflags &= ~SF_LIGHT_START_OFF;
  }
}

void CEnvLight::KeyValue(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "_light")) {
    CLight::KeyValue(kvd);
    return;
  }
  // Components the value leaves out count as 0.
  int r = 0, g = 0, b = 0, intensity = 0;
  const int read = std::sscanf(kvd->szValue, "%d %d %d %d\n", &r, &g, &b, &intensity);
  long long colour[3] = {r, g, b};
  if (read == 1) {
    colour[1] = colour[2] = r;
  } else if (read == 4) {
    for (long long &c : colour) c = c * intensity / 255;
  }
  static const char *const kSkyColor[] = {"sv_skycolor_r", "sv_skycolor_g", "sv_skycolor_b"};
  for (int i = 0; i < 3; ++i) SetSkyVariable(kSkyColor[i], SkyColor(colour[i]));
  kvd->fHandled = 1;
}

void CEnvLight::Spawn() {
  UTIL_MakeAimVectors(pev->angles);
  static const char *const kSkyVector[] = {"sv_skyvec_x", "sv_skyvec_y", "sv_skyvec_z"};
  const Vector &forward = gpGlobals->forward;
  const float components[] = {forward.x, forward.y, forward.z};
  for (int i = 0; i < 3; ++i) {
    char text[32];
    std::snprintf(text, sizeof(text), "%f", components[i]);
    g_engfuncs.set_cvar_string(kSkyVector[i], text);
  }
  CLight::Spawn();
}
