// Switchable lights, the environment light and the patterns of the standard
// light styles. The framework's four states are its own lights.cpp.
#include "lights.h"

#include "saverestore.h"
#include "util.h"

namespace {

// Holds the brightness patterns of the standard styles and the lights that switch a pattern on and
// off. The engine plays a pattern in a loop, one letter per step, from "a" for dark through "m"
// for normal to "z" for brightest. GetStdLightStyle hands out entries by index, so the order of
// this table is the style numbering. A stock CLight shows its own pattern, or "m" without one:
// Spawn sends the first state and Use switches it from there.
constexpr const char *kStdLightStyles[] = {
    "m",
    "mmnmmommommnonmmonqnmmo",
    "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba",
    "mmmmmaaaaammmmmaaaaaabcdefgabcdefg",
    "mamamamamama",
    "jklmnopqrstuvwxyzyxwvutsrqponmlkj",
    "nmonqnmomnmomomno",
    "mmmaaaabcdefgmmmmaaaammmaamm",
    "mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa",
    "aaaaaaaazzzzzzzz",
    "mmamammmmammamamaaamammma",
    "abcdefghijklmnopqrrqponmlkjihgfedcba",
    "mmnnmmnnnmmnn",
    "a",
    "aabbccddeeffgghhiijjkkllmmmmmmmmmmmmmm",
    "abcdefghijklmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "acegikmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "llkkjjiihhggffeeddccbbaaaaaaaaaaaaaaaa",
    "lkjihgfedcbaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "kigecaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
};
constexpr int kStdLightStyleCount = static_cast<int>(sizeof(kStdLightStyles) / sizeof(kStdLightStyles[0]));
// The world sets the styles below kWorldStdLightStyles from this table, so the build stops if that
// number outgrows it.
static_assert(kStdLightStyleCount == 20 && kWorldStdLightStyles <= kStdLightStyleCount);

}  // namespace

string_t GetStdLightStyle(int style) {
  // Both ends are checked, so -1 and 20 give the steady "m" instead of reading outside the table.
  // The literals live as long as the program, so the returned string stays valid.
  if (style < 0 || style >= kStdLightStyleCount) return MAKE_STRING("m");
  return MAKE_STRING(kStdLightStyles[style]);
}

// --- light, light_spot, light_environment ---------------------------------------------

LINK_ENTITY_TO_CLASS(light, CLight)
LINK_ENTITY_TO_CLASS(light_spot, CLight)
LINK_ENTITY_TO_CLASS(light_environment, CEnvLight)

TYPEDESCRIPTION CLight::m_SaveData[] = {
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CLight, m_iState, ftInteger),        DEFINE_FIELD(CLight, m_iszPattern, ftString),
    DEFINE_FIELD(CLight, m_iszCurrentStyle, ftString), DEFINE_FIELD(CLight, m_iOnStyle, ftInteger),
    DEFINE_FIELD(CLight, m_iOffStyle, ftInteger),     DEFINE_FIELD(CLight, m_iTurnOnStyle, ftInteger),
    DEFINE_FIELD(CLight, m_iTurnOffStyle, ftInteger), DEFINE_FIELD(CLight, m_iTurnOnTime, ftInteger),
    DEFINE_FIELD(CLight, m_iTurnOffTime, ftInteger),
#else
    DEFINE_FIELD(CLight, m_iStyle, ftInteger),
    DEFINE_FIELD(CLight, m_iszPattern, ftString),
#endif
};

IMPLEMENT_SAVERESTORE(CLight, CPointEntity)

void CLight::KeyValue(KeyValueData *kvd) {
  // The framework's keys get the first look; in the stock build this returns false and the keys
  // below are tried.
  if (KeyValueOfFramework(kvd)) return;
  kvd->fHandled = 1;
  if (FStrEq(kvd->szKeyName, "style"))
    m_iStyle = UTIL_TextToInt(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "pitch"))
    pev->angles.x = UTIL_TextToFloat(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "pattern"))
    m_iszPattern = ALLOC_STRING(kvd->szValue);
  else
    CPointEntity::KeyValue(kvd);
}

// Only a named light can be switched; the rest live in the map's lighting.
void CLight::Spawn() {
  if (FStringNull(pev->targetname)) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  ShowFirstStyle();
}

#ifndef VT_FRAMEWORK
// The stock light is on or off, as its start-off flag says.
void CLight::ShowFirstStyle() {
  // Lower style numbers are left to the world's own patterns, so a light on one of them must not
  // overwrite it.
  if (m_iStyle < FIRST_SWITCHABLE_STYLE) return;
  g_engfuncs.light_style(m_iStyle, (pev->spawnflags & SF_LIGHT_START_OFF) ? "a" : OnPattern());
}

void CLight::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_iStyle < FIRST_SWITCHABLE_STYLE) return;
  // The start-off flag doubles as the current state: clear means lit. Use flips it after each
  // switch, so a light that began lit and was turned off carries the flag from then on.
  const int on = !(pev->spawnflags & SF_LIGHT_START_OFF);
  if (!ShouldToggle(type, on)) return;
  if (on) {
    g_engfuncs.light_style(m_iStyle, "a");
    pev->spawnflags |= SF_LIGHT_START_OFF;
  } else {
    g_engfuncs.light_style(m_iStyle, OnPattern());
    pev->spawnflags &= ~SF_LIGHT_START_OFF;
  }
}
#endif
