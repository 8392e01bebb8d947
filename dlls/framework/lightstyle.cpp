// Changing the pattern of lights from a map: at once or as a fade from the
// letter a light shows to the new pattern's first letter, and back to the
// style of the light's own state after a wait. A fader per light and use
// carries out the fade and the wait.
#include "lights.h"
#include "util.h"

namespace {

constexpr int kSwitchableStyle = 32;
constexpr float kFadeInterval = 0.1f;
constexpr float kFaderRemoveDelay = 0.1f;
constexpr int kWaitForever = -1;

// One-letter patterns that live as long as the library: a light's record of
// what it shows may name one after its fader is gone.
constexpr char kLetters[26][2] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                  "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};

string_t LetterString(const char *letter) {
  if (letter[0] >= 'a' && letter[0] <= 'z') return MAKE_STRING(kLetters[letter[0] - 'a']);
  return ALLOC_STRING(letter);
}

bool IsLight(CBaseEntity *entity) {
  return FClassnameIs(entity->pev, "light") || FClassnameIs(entity->pev, "light_spot") ||
         FClassnameIs(entity->pev, "light_environment");
}

}  // namespace

class CLightFader : public CPointEntity {
 public:
  THandle<CLight> m_pLight;
  char m_cFrom;
  char m_cTo;
  char m_szCurStyle[2];
  string_t m_iszPattern;
  float m_fEndTime;
  float m_fStep;
  int m_iWait;

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  static CLightFader *Make(CLight *light);
  VT_EXPORT void FadeThink();
  VT_EXPORT void WaitThink();
};

LINK_ENTITY_TO_CLASS(lightfader, CLightFader)

TYPEDESCRIPTION CLightFader::m_SaveData[] = {
    DEFINE_FIELD(CLightFader, m_pLight, ftHandle),
    DEFINE_FIELD(CLightFader, m_cFrom, ftCharacter),
    DEFINE_FIELD(CLightFader, m_cTo, ftCharacter),
    DEFINE_ARRAY(CLightFader, m_szCurStyle, ftCharacter, 2),
    DEFINE_FIELD(CLightFader, m_iszPattern, ftString),
    DEFINE_FIELD(CLightFader, m_fEndTime, ftTime),
    DEFINE_FIELD(CLightFader, m_fStep, ftFloat),
    DEFINE_FIELD(CLightFader, m_iWait, ftInteger),
};

IMPLEMENT_SAVERESTORE(CLightFader, CPointEntity)

CLightFader *CLightFader::Make(CLight *light) {
  CLightFader *fader = GetClassPtr(static_cast<CLightFader *>(nullptr));
  if (!fader) return nullptr;
  fader->pev->classname = MAKE_STRING("lightfader");
  fader->m_pLight = light;
  return fader;
}

// The letter moves linearly, ten times a second; the whole pattern shows when
// the fade ends. A light removed meanwhile ends the fader.
void CLightFader::FadeThink() {
  CLight *light = m_pLight;
  if (!light) {
    SUB_Remove();
    return;
  }
  if (gpGlobals->time < m_fEndTime) {
    const float remaining = m_fEndTime - gpGlobals->time;
    m_szCurStyle[0] = static_cast<char>(m_cTo + UTIL_WholeNumber((m_cFrom - m_cTo) * remaining * m_fStep));
    m_szCurStyle[1] = '\0';
    if (light->m_iStyle >= kSwitchableStyle) {
      light->m_iszCurrentStyle = LetterString(m_szCurStyle);
      g_engfuncs.light_style(light->m_iStyle, m_szCurStyle);
    }
    SetNextThink(kFadeInterval);
    return;
  }
  light->SetStyle(m_iszPattern);
  if (m_iWait >= 0) {
    SetThink(&CLightFader::WaitThink);
    SetNextThink(static_cast<float>(m_iWait));
  } else {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(kFaderRemoveDelay);
  }
}

void CLightFader::WaitThink() {
  if (CLight *light = m_pLight) light->SetCorrectStyle();
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kFaderRemoveDelay);
}

// --- trigger_lightstyle -----------------------------------------------------------

class CTriggerLightstyle : public CPointEntity {
 public:
  string_t m_iszPattern;
  int m_iFade;
  int m_iWait;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(trigger_lightstyle, CTriggerLightstyle)

TYPEDESCRIPTION CTriggerLightstyle::m_SaveData[] = {
    DEFINE_FIELD(CTriggerLightstyle, m_iszPattern, ftString),
    DEFINE_FIELD(CTriggerLightstyle, m_iFade, ftInteger),
    DEFINE_FIELD(CTriggerLightstyle, m_iWait, ftInteger),
};

IMPLEMENT_SAVERESTORE(CTriggerLightstyle, CPointEntity)

void CTriggerLightstyle::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "pattern")) {
    m_iszPattern = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iFade")) {
    m_iFade = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iWait")) {
    m_iWait = UTIL_TextToInt(kvd->szValue);
  } else {
    CPointEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

// Lights change (or start to fade); any other entity with a switchable style
// only has its engine style set.
void CTriggerLightstyle::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (FStringNull(pev->target)) return;
  const char *name = STRING(pev->target);
  const bool ownPattern = !FStringNull(m_iszPattern) && STRING(m_iszPattern)[0];
  const string_t pattern = ownPattern ? m_iszPattern : GetStdLightStyle(m_iStyle);
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name, activator); e && e->entindex() != 0;
       e = UTIL_FindEntityByTargetname(e, name, activator)) {
    if (!IsLight(e)) {
      if (e->m_iStyle >= kSwitchableStyle) g_engfuncs.light_style(e->m_iStyle, STRING(pattern));
      continue;
    }
    CLight *light = static_cast<CLight *>(e);
    if (m_iFade == 0) {
      light->SetStyle(pattern);
      if (m_iWait == kWaitForever) continue;
      if (CLightFader *fader = CLightFader::Make(light)) {
        fader->SetThink(&CLightFader::WaitThink);
        fader->SetNextThink(static_cast<float>(m_iWait));
      }
      continue;
    }
    CLightFader *fader = CLightFader::Make(light);
    if (!fader) continue;
    // A light that has recorded nothing yet fades from normal brightness.
    const char *shown = STRING(light->m_iszCurrentStyle);
    fader->m_cFrom = shown[0] ? shown[0] : 'm';
    fader->m_cTo = STRING(pattern)[0];
    fader->m_iszPattern = pattern;
    fader->m_fEndTime = gpGlobals->time + m_iFade;
    fader->m_fStep = 1.0f / m_iFade;
    fader->m_iWait = m_iWait;
    fader->SetThink(&CLightFader::FadeThink);
    fader->SetNextThink(kFadeInterval);
  }
}
