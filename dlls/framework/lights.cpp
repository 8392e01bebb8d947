// Light entities that switch through four states, the dynamic light point,
// and the patterns of the standard light styles.
#include "lights.h"

#include <cstdlib>

#include "player.h"
#include "util.h"

namespace {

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
static_assert(kStdLightStyleCount == 20 && kWorldStdLightStyles <= kStdLightStyleCount);

}  // namespace

string_t GetStdLightStyle(int style) {
  if (style < 0 || style >= kStdLightStyleCount) return MAKE_STRING("m");
  return MAKE_STRING(kStdLightStyles[style]);
}

// --- switchable lights --------------------------------------------------------------

namespace {

enum { SF_LIGHT_START_OFF = 1 };
enum { SF_GLOW_START_OFF = 1, SF_GLOW_ADD_LIGHT = 2 };
enum { EF_BRIGHTLIGHT = 4, EF_LIGHT = 64 };  // the dim light is the flashlight's
constexpr int kFirstSwitchableStyle = 32;

// The standard pattern of `style`, or the literal for style 0.
string_t StyleOr(int style, const char *whenZero) {
  return style ? GetStdLightStyle(style) : MAKE_STRING(whenZero);
}

struct IntKey {
  const char *name;
  int CLight::*member;
};

}  // namespace

LINK_ENTITY_TO_CLASS(light, CLight)
LINK_ENTITY_TO_CLASS(light_spot, CLight)
LINK_ENTITY_TO_CLASS(light_environment, CEnvLight)
LINK_ENTITY_TO_CLASS(light_glow, CLightDynamic)

TYPEDESCRIPTION CLight::m_SaveData[] = {
    DEFINE_FIELD(CLight, m_iState, ftInteger),        DEFINE_FIELD(CLight, m_iszPattern, ftString),
    DEFINE_FIELD(CLight, m_iszCurrentStyle, ftString), DEFINE_FIELD(CLight, m_iOnStyle, ftInteger),
    DEFINE_FIELD(CLight, m_iOffStyle, ftInteger),     DEFINE_FIELD(CLight, m_iTurnOnStyle, ftInteger),
    DEFINE_FIELD(CLight, m_iTurnOffStyle, ftInteger), DEFINE_FIELD(CLight, m_iTurnOnTime, ftInteger),
    DEFINE_FIELD(CLight, m_iTurnOffTime, ftInteger),
};
IMPLEMENT_SAVERESTORE(CLight, CPointEntity)

void CLight::KeyValue(KeyValueData *kvd) {
  static const IntKey kIntKeys[] = {
      {"m_iOnStyle", &CLight::m_iOnStyle},         {"m_iOffStyle", &CLight::m_iOffStyle},
      {"m_iTurnOnStyle", &CLight::m_iTurnOnStyle}, {"m_iTurnOffStyle", &CLight::m_iTurnOffStyle},
      {"m_iTurnOnTime", &CLight::m_iTurnOnTime},   {"m_iTurnOffTime", &CLight::m_iTurnOffTime},
  };
  for (const IntKey &key : kIntKeys) {
    if (FStrEq(kvd->szKeyName, key.name)) {
      this->*key.member = UTIL_TextToInt(kvd->szValue);
      kvd->fHandled = 1;
      return;
    }
  }
  if (FStrEq(kvd->szKeyName, "pitch")) {
    pev->angles.x = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "pattern")) {
    m_iszPattern = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "firetarget")) {
    pev->target = ALLOC_STRING(kvd->szValue);
  } else {
    CPointEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CLight::Spawn() {
  if (FStringNull(pev->targetname)) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  m_iState = (pev->spawnflags & SF_LIGHT_START_OFF) ? STATE_OFF : STATE_ON;
  SetCorrectStyle();
}

void CLight::SetCorrectStyle() {
  if (m_iStyle < kFirstSwitchableStyle) {
    m_iszCurrentStyle = GetStdLightStyle(m_iStyle);
    return;
  }
  string_t pattern;
  switch (m_iState) {
    case STATE_OFF: pattern = StyleOr(m_iOffStyle, "a"); break;
    case STATE_TURN_ON: pattern = StyleOr(m_iTurnOnStyle, "a"); break;
    case STATE_ON: pattern = FStringNull(m_iszPattern) ? StyleOr(m_iOnStyle, "m") : m_iszPattern; break;
    case STATE_TURN_OFF: pattern = StyleOr(m_iTurnOffStyle, "m"); break;
    default: return;
  }
  m_iszCurrentStyle = pattern;
  g_engfuncs.light_style(m_iStyle, STRING(pattern));
}

void CLight::SetStyle(string_t pattern) {
  if (m_iStyle < kFirstSwitchableStyle) return;
  m_iszCurrentStyle = pattern;
  g_engfuncs.light_style(m_iStyle, STRING(pattern));
}

void CLight::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_iStyle < kFirstSwitchableStyle || !ShouldToggle(type)) return;
  switch (m_iState) {
    case STATE_OFF:
    case STATE_TURN_OFF:
      BeginTransition(m_iTurnOnTime, STATE_TURN_ON, STATE_ON);
      break;
    case STATE_ON:
    case STATE_TURN_ON:
      BeginTransition(m_iTurnOffTime, STATE_TURN_OFF, STATE_OFF);
      break;
    default:
      break;
  }
  SetCorrectStyle();
}

// A timed transition restarts its full time; without one the light switches
// at once.
void CLight::BeginTransition(int seconds, STATE transition, STATE reached) {
  if (!seconds) {
    m_iState = reached;
    return;
  }
  m_iState = transition;
  SetNextThink(static_cast<float>(seconds));
}

void CLight::Think() {
  if (m_iState == STATE_TURN_OFF) {
    m_iState = STATE_OFF;
    FireTargets(STRING(pev->target), this, this, USE_OFF, 0);
  } else if (m_iState == STATE_TURN_ON) {
    m_iState = STATE_ON;
    FireTargets(STRING(pev->target), this, this, USE_ON, 0);
  }
  SetCorrectStyle();
}

// --- light_glow -------------------------------------------------------------------

void CLightDynamic::Precache() { g_engfuncs.precache_model("sprites/null.spr"); }

void CLightDynamic::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "sprites/null.spr");
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  if (!(pev->spawnflags & SF_GLOW_START_OFF)) {
    pev->health = 1;
    SetEffects();
  }
}

void CLightDynamic::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type, static_cast<int>(pev->health))) return;
  pev->health = pev->health == 0 ? 1 : 0;
  SetEffects();
}

void CLightDynamic::SetEffects() {
  if (pev->health == 0) {
    pev->effects &= ~(EF_BRIGHTLIGHT | EF_DIMLIGHT | EF_LIGHT);
    return;
  }
  if (pev->frags == 2)
    pev->effects |= EF_BRIGHTLIGHT;
  else if (pev->frags != 0)
    pev->effects |= EF_DIMLIGHT;
  if (pev->spawnflags & SF_GLOW_ADD_LIGHT) pev->effects |= EF_LIGHT;
}
