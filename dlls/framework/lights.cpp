// What the framework adds to the lights: four states with a style and a time
// for each, a target fired when a timed transition completes, and the point
// that carries an engine dynamic light.
#include "lights.h"

#include "player.h"
#include "util.h"

namespace {

enum { SF_GLOW_START_OFF = 1, SF_GLOW_ADD_LIGHT = 2 };
enum { EF_BRIGHTLIGHT = 4, EF_LIGHT = 64 };  // the dim light is the flashlight's

// The standard pattern of `style`, or the literal for style 0.
string_t StyleOr(int style, const char *whenZero) {
  // The literal is wrapped in place, not copied into the string pool, so `whenZero` has to be text
  // that lasts, as the string literals passed here do.
  return style ? GetStdLightStyle(style) : MAKE_STRING(whenZero);
}

struct IntKey {
  const char *name;
  int CLight::*member;
};

}  // namespace

// --- switchable lights --------------------------------------------------------------

bool CLight::KeyValueOfFramework(KeyValueData *kvd) {
  // The two times are whole seconds, since they share the int table with the styles.
  static const IntKey kIntKeys[] = {
      {"m_iOnStyle", &CLight::m_iOnStyle},         {"m_iOffStyle", &CLight::m_iOffStyle},
      {"m_iTurnOnStyle", &CLight::m_iTurnOnStyle}, {"m_iTurnOffStyle", &CLight::m_iTurnOffStyle},
      {"m_iTurnOnTime", &CLight::m_iTurnOnTime},   {"m_iTurnOffTime", &CLight::m_iTurnOffTime},
  };
  for (const IntKey &key : kIntKeys) {
    if (FStrEq(kvd->szKeyName, key.name)) {
      this->*key.member = UTIL_TextToInt(kvd->szValue);
      kvd->fHandled = 1;
      return true;
    }
  }
  if (!FStrEq(kvd->szKeyName, "firetarget")) return false;
  pev->target = ALLOC_STRING(kvd->szValue);
  kvd->fHandled = 1;
  return true;
}

void CLight::SetCorrectStyle() {
  // A style below the switchable range is shared with other lights, so its pattern is recorded
  // here without being sent to the engine.
  if (m_iStyle < FIRST_SWITCHABLE_STYLE) {
    m_iszCurrentStyle = GetStdLightStyle(m_iStyle);
    return;
  }
  string_t pattern;
  switch (m_iState) {
    case STATE_OFF: pattern = StyleOr(m_iOffStyle, "a"); break;
    case STATE_TURN_ON: pattern = StyleOr(m_iTurnOnStyle, "a"); break;
    // The map's own pattern takes precedence over m_iOnStyle, but in this state alone. With every
    // style at 0, a timed turn-on stays at "a" (dark) until it completes, and a timed turn-off
    // stays at "m" (normal light) until it does.
    case STATE_ON: pattern = FStringNull(m_iszPattern) ? StyleOr(m_iOnStyle, "m") : m_iszPattern; break;
    case STATE_TURN_OFF: pattern = StyleOr(m_iTurnOffStyle, "m"); break;
    default: return;
  }
  m_iszCurrentStyle = pattern;
  g_engfuncs.light_style(m_iStyle, STRING(pattern));
}

// Leaves m_iState alone, so the given pattern lasts until the next SetCorrectStyle, from a use or
// a think, picks one by state again.
void CLight::SetStyle(string_t pattern) {
  if (m_iStyle < FIRST_SWITCHABLE_STYLE) return;
  m_iszCurrentStyle = pattern;
  g_engfuncs.light_style(m_iStyle, STRING(pattern));
}

void CLight::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_iStyle < FIRST_SWITCHABLE_STYLE || !ShouldToggle(type)) return;
  // A use in mid-transition reverses it. With m_iTurnOnTime 3, a use while off or turning off
  // gives STATE_TURN_ON, and the think 3 seconds later reaches STATE_ON.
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
    // No think is set and no target fired on this path. A think still due from an interrupted
    // transition finds a settled state and just sets the pattern again.
    m_iState = reached;
    return;
  }
  m_iState = transition;
  SetNextThink(static_cast<float>(seconds));
}

void CLight::Think() {
  if (m_iState == STATE_TURN_OFF) {
    // The state changes before the target fires, so whatever the target triggers already sees the
    // light as settled.
    m_iState = STATE_OFF;
    FireTargets(STRING(pev->target), this, this, USE_OFF, 0);
  } else if (m_iState == STATE_TURN_ON) {
    m_iState = STATE_ON;
    FireTargets(STRING(pev->target), this, this, USE_ON, 0);
  }
  // Comes after the firing and reads m_iState afresh, so the pattern still matches if a target
  // used this light in turn.
  SetCorrectStyle();
}

// --- light_glow -------------------------------------------------------------------

// A point that carries an engine dynamic light.
class CLightDynamic : public CPointEntity {
 public:
  void Spawn() override;
  void Precache() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  // pev->health is the on/off switch here: nonzero means lit.
  STATE GetState() override { return pev->health != 0 ? STATE_ON : STATE_OFF; }
  int ObjectCaps() override { return 0; }
  void SetEffects();
};

LINK_ENTITY_TO_CLASS(light_glow, CLightDynamic)

void CLightDynamic::Precache() { g_engfuncs.precache_model("sprites/null.spr"); }

void CLightDynamic::Spawn() {
  Precache();
  // The engine does not send an entity without a model to clients, so the light needs this sprite
  // for its effects to show.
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
    // Clears all three bits whichever were set, and leaves other effects as they are.
    pev->effects &= ~(EF_BRIGHTLIGHT | EF_DIMLIGHT | EF_LIGHT);
    return;
  }
  // 2 gives the bright light, any other nonzero value the dim one, and 0 neither; the spawn flag
  // below adds EF_LIGHT independently.
  if (pev->frags == 2)
    pev->effects |= EF_BRIGHTLIGHT;
  else if (pev->frags != 0)
    pev->effects |= EF_DIMLIGHT;
  if (pev->spawnflags & SF_GLOW_ADD_LIGHT) pev->effects |= EF_LIGHT;
}
