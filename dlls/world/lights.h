#pragma once
// Switchable lights, the environment light and the patterns of the standard
// light styles.
#include "cbase.h"
#include "profile_values.h"
#include "sky.h"

// The engine string of a standard style's pattern; "m" outside 0 to 19. The
// world sets the styles below kWorldStdLightStyles at every level start, and
// style 63, which is always off.
string_t GetStdLightStyle(int style);

// A light of the map. The level's light is baked in; at run time a named
// light with a style of 32 or more switches its style's pattern. The
// framework's lights switch through four states, with a style and a time for
// each, and fire their target when a timed transition completes.
class CLight : public CPointEntity {
 public:
  string_t m_iszPattern;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

#ifdef VT_FRAMEWORK
  int m_iState;
  string_t m_iszCurrentStyle;  // the pattern shown now
  int m_iOnStyle;
  int m_iOffStyle;
  int m_iTurnOnStyle;
  int m_iTurnOffStyle;
  int m_iTurnOnTime;
  int m_iTurnOffTime;

  STATE GetState() override { return static_cast<STATE>(m_iState); }
  void Think() override;

  void SetCorrectStyle();
  void SetStyle(string_t pattern);

 private:
  bool KeyValueOfFramework(KeyValueData *kvd);
  void BeginTransition(int seconds, STATE transition, STATE reached);
  void ShowFirstStyle() {
    m_iState = (pev->spawnflags & SF_LIGHT_START_OFF) ? STATE_OFF : STATE_ON;
    SetCorrectStyle();
  }
#else
 private:
  int m_iStyle;

  bool KeyValueOfFramework(KeyValueData *) { return false; }
  const char *OnPattern() const { return m_iszPattern ? STRING(m_iszPattern) : "m"; }
  void ShowFirstStyle();
#endif

 public:
  enum { SF_LIGHT_START_OFF = 1, FIRST_SWITCHABLE_STYLE = 32 };
};

// The sun: publishes the sky colour and direction, and switches as a light.
class CEnvLight : public CEnvironmentLight<CLight> {};
