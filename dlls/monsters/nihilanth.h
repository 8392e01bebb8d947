#pragma once
// The final boss and its energy balls. The boss floats in its shaft on a
// flight model of its own, keeps a ring of spheres that heal it, recharges at
// map-named points and attacks with zap and teleport balls; it runs its own
// thinks instead of the schedule AI.
#include "basemonster.h"

class CNihilanthHVR;

class CNihilanth : public CBaseMonster {
 public:
  static constexpr int kMaxSpheres = 20;
  static constexpr int kMaxFriends = 3;
  static constexpr int kNameSize = 64;

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void SetObjectCollisionBox() override;
  int Classify() override { return CLASS_ALIEN_MILITARY; }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int BloodColor() override;
  void UpdateOnRemove() override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void GibMonster() override {}
  void DeathSound() override;
  void PainSound() override;

  VT_EXPORT void StartupThink();
  VT_EXPORT void HuntThink();
  VT_EXPORT void DyingThink();
  VT_EXPORT void CommandUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
#ifdef VT_FRAMEWORK
  // Handlers nothing here installs; a saved game of the framework's may name
  // them.
  VT_EXPORT void NullThink();
  VT_EXPORT void StartupUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void CrashTouch(CBaseEntity *other);
#endif

  // It hunts from the next think on, and a use commands it.
  void StartHunting();
  void Flight();
  void NextActivity();
  void FloatSequence();
  void ShootBalls();
  bool EmitSphere();
  bool AbsorbSphere();
  void MakeFriend(const Vector &origin);

  float FullHealth() const;

  float m_flForce;
  float m_flNextPainSound;
  Vector m_velocity;
  Vector m_avelocity;
  Vector m_vecTarget;
  Vector m_posTarget;
  Vector m_vecDesired;
  Vector m_posDesired;
  float m_flMinZ;
  float m_flMaxZ;
  Vector m_vecGoal;
  float m_flLastSeen;
  float m_flPrevSeen;
  int m_irritation;
  int m_iLevel;
  int m_iTeleport;
  EHANDLE m_hRecharger;
  EHANDLE m_hSphere[kMaxSpheres];
  int m_iActiveSpheres;
  float m_flAdj;
  EHANDLE m_hBall;  // the glow of the open phases
  char m_szRechargerTarget[kNameSize];
  char m_szDrawUse[kNameSize];
  char m_szTeleportUse[kNameSize];
  char m_szTeleportTouch[kNameSize];
  char m_szDeadUse[kNameSize];
  char m_szDeadTouch[kNameSize];
  float m_flShootEnd;
  float m_flShootTime;
  EHANDLE m_hFriend[kMaxFriends];

  static TYPEDESCRIPTION m_SaveData[30];

 private:
  CNihilanthHVR *NewBall(const Vector &origin);
  void Play(int channel, const char *sample, float attenuation);
  void LightAttachments();
  void StartVolley();
  void Teleport();
  void ZapOnce();
  void DyingBeam();
  void GreenBall();
  void FadeGlow();
  bool SeekRecharger();
  bool ChooseAttack(float distance, float dot);
};

class CNihilanthHVR : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  void CircleInit(CBaseEntity *target);
  void AbsorbInit();
  void ZapInit(CBaseEntity *enemy);
  void TeleportInit(CNihilanth *owner, CBaseEntity *enemy, CBaseEntity *target, CBaseEntity *touch);
  void GreenBallInit();

  VT_EXPORT void HoverThink();
  VT_EXPORT void ZapThink();
  VT_EXPORT void TeleportThink();
  VT_EXPORT void DissipateThink();
  VT_EXPORT void BounceTouch(CBaseEntity *other);
  VT_EXPORT void ZapTouch(CBaseEntity *other);
  VT_EXPORT void TeleportTouch(CBaseEntity *other);
  VT_EXPORT void RemoveTouch(CBaseEntity *other);

  void CircleTarget(const Vector &target);
  void MovetoTarget(const Vector &target);

  float m_flIdealVel;
  Vector m_vecIdeal;
  EHANDLE m_hNihilanth;
  EHANDLE m_hTouch;
  int m_nFrames;

  static TYPEDESCRIPTION m_SaveData[5];

 private:
  void Strike();
  void Arrive();
  void StopTeleportSound();
  void Light(int radius, int r, int g, int b, int life, int decay);
  void NextFrame(int frames);
  void Vanish();
};
