#pragma once
// The troop transport: a tilt-rotor that flies a chain of path points on a
// spline, drops soldiers on ropes into the places of the dead ones, and can be
// shot down through its engines.
#include "basemonster.h"

class COsprey : public CBaseMonster {
 public:
  static constexpr int kMaxUnits = 24;
  static constexpr int kRopes = 4;
  static constexpr int kWaitForUse = 64;  // spawn flag: start only when used

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  int Classify() override { return CLASS_MACHINE; }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  int BloodColor() override { return DONT_BLEED; }

  VT_EXPORT void FindAllThink();
  VT_EXPORT void FlyThink();
  VT_EXPORT void DeployThink();
  VT_EXPORT void HoverThink();
  VT_EXPORT void DyingThink();
  VT_EXPORT void CommandUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void CrashTouch(CBaseEntity *other);
#ifdef VT_FRAMEWORK
  // Nothing here installs it; a saved game of the framework's may name it.
  VT_EXPORT void HitTouch(CBaseEntity *other);
#endif

  void UpdateGoal();
  // Its speed at its start from the map's, what stands for a path point that
  // names none found, and the speed of the leg toward a point.
  float StartSpeed(float mapSpeed);
  CBaseEntity *MissingPoint();
  float LegSpeed(CBaseEntity *goal);
  void Flight();
  void ShowDamage();
  CBaseMonster *MakeGrunt(const Vector &at);
  bool HasDead();

  EHANDLE m_hGoalEnt;  // the path point flown to
  Vector m_vel1;
  Vector m_vel2;
  Vector m_pos1;
  Vector m_pos2;
  Vector m_ang1;
  Vector m_ang2;
  float m_startTime;
  float m_dTime;
  Vector m_velocity;
  float m_flIdealtilt;
  float m_flRotortilt;
  float m_flRightHealth;
  float m_flLeftHealth;
  int m_iUnits;
  EHANDLE m_hGrunt[kMaxUnits];
  Vector m_vecOrigin[kMaxUnits];
  EHANDLE m_hRepel[kRopes];
  int m_iDoLeftSmokePuff;
  int m_iDoRightSmokePuff;

  // Not saved: a restored aircraft starts its rotor sound again.
  int m_iSoundState;
  int m_iPitch;
  int m_iSpriteTexture;
  int m_iExplode;
  int m_iTailGibs;
  int m_iBodyGibs;
  int m_iEngineGibs;

  static TYPEDESCRIPTION m_SaveData[20];

 private:
  CBaseEntity *NextPoint(CBaseEntity *point);
  void RotorSound();
  void EngineSmoke(int *puffs, float reserve, float side);
  void Burn();
  void Explode();
};
