// Switchable lights and the environment light. The level's light is baked
// in; at run time a named light with a style of 32 or more switches its
// style's pattern, and the environment light publishes the sky's colour and
// direction.
#include <cstdlib>

#include "saverestore.h"
#include "sky.h"
#include "util.h"

namespace {

enum { SF_LIGHT_START_OFF = 1, FIRST_SWITCHABLE_STYLE = 32 };
constexpr char kLightOff[] = "a";
constexpr char kLightOn[] = "m";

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

class CEnvLight : public CEnvironmentLight<CLight> {};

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
    pev->angles.x = UTIL_TextToFloat(kvd->szValue);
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
