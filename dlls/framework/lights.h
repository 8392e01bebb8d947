#pragma once
// Light entities with four states and the standard light-style patterns.

#include "cbase.h"
#include "sky.h"

// Styles 0 to 13 are the shared ones the world sets at every level start.
constexpr int kWorldStdLightStyles = 14;

// The engine string of a standard style's pattern; "m" outside 0 to 19.
string_t GetStdLightStyle(int style);

// A light whose style switches through four states; a switchable one (style
// 32 or more) fires its target when a timed transition completes.
class CLight : public CPointEntity {
 public:
  int m_iState;
  string_t m_iszPattern;
  string_t m_iszCurrentStyle;  // the pattern shown now
  int m_iOnStyle;
  int m_iOffStyle;
  int m_iTurnOnStyle;
  int m_iTurnOffStyle;
  int m_iTurnOnTime;
  int m_iTurnOffTime;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  STATE GetState() override { return static_cast<STATE>(m_iState); }
  void Think() override;

  void SetCorrectStyle();
  void SetStyle(string_t pattern);

 private:
  void BeginTransition(int seconds, STATE transition, STATE reached);
};

// The sun: publishes the sky colour and direction, and switches as a light.
class CEnvLight : public CEnvironmentLight<CLight> {};

// A point that carries an engine dynamic light.
class CLightDynamic : public CPointEntity {
 public:
  void Spawn() override;
  void Precache() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  STATE GetState() override { return pev->health != 0 ? STATE_ON : STATE_OFF; }
  int ObjectCaps() override { return 0; }
  void SetEffects();
};
