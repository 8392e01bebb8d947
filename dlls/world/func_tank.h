#pragma once
// Guns mounted in the level: the gun every kind (bullets, laser, rockets,
// mortar) derives from, as the guns' own file and the framework's controls
// and tank sequences see it.

#include "cbase.h"

class CBasePlayer;
class CLaser;

enum {
  SF_TANK_ACTIVE = 0x0001,
  SF_TANK_LINEOFSIGHT = 0x0010,
  SF_TANK_CANCONTROL = 0x0020,
#ifdef VT_FRAMEWORK
  SF_TANK_LASERSPOT = 0x0040,
  SF_TANK_MATCHTARGET = 0x0080,  // a controlled gun aims at its controller's crosshair point
  SF_TANK_SEQFIRE = 0x10000,     // a sequence lets it fire
#endif
  SF_TANK_SOUNDON = 0x8000
};

class CFuncTank : public CBaseEntity {
 public:
#ifdef VT_FRAMEWORK
  // Handles: controls, a sequence, its enemy, the spot and the proxy the map
  // may remove all read as gone rather than stale.
  EHANDLE m_pControls;
  EHANDLE m_pSequence;
  EHANDLE m_pSequenceEnemy;
  EHANDLE m_pSpot;
  EHANDLE m_pFireProxy;
  string_t m_iszFireMaster;
  int m_iTankClass;
  string_t m_iszLocusFire;
  int m_iActive;  // the state the gun reports; the start of control sets it only for its own span
#else
  EHANDLE m_pController;  // a handle: a controller who leaves the game lets go
  Vector m_vecControllerUsePos;
#endif
  float m_flNextAttack;
  float m_yawCenter;
  float m_yawRate;
  float m_yawRange;
  float m_yawTolerance;
  float m_pitchCenter;
  float m_pitchRate;
  float m_pitchRange;
  float m_pitchTolerance;
  float m_fireLast;
  float m_fireRate;
  float m_lastSightTime;
  float m_persist;
  float m_minRange;
  float m_maxRange;
  Vector m_barrelPos;
  float m_spriteScale;
  string_t m_iszSpriteSmoke;
  string_t m_iszSpriteFlash;
  int m_bulletType;
  int m_iBulletDamage;
  Vector m_sightOrigin;
  int m_spread;
  string_t m_iszMaster;

  static TYPEDESCRIPTION m_SaveData[];
  static const int m_SaveFieldCount;  // the fields of m_SaveData

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
#ifdef VT_FRAMEWORK
  void PostSpawn() override;
  int Classify() override { return m_iTankClass; }
  STATE GetState() override { return m_iActive ? STATE_ON : STATE_OFF; }
#else
  int OnControls(entvars_t *pevTest) override;
#endif
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void UpdateOnRemove() override;
  virtual void Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker);
  virtual Vector UpdateTargetPosition(CBaseEntity *target) { return target->BodyTarget(pev->origin); }
  virtual void StopFire() {}

  void TrackTarget();
  // Fires unless a fire master holds the gun back.
  void TryFire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker);
  // One shot now along the barrel, and the next not before the fire rate allows.
  void FireOnce(CBaseEntity *attacker);
  // Active: the gun turns and fires on its own.
  void SwitchOn();
  void SwitchOff();
#ifdef VT_FRAMEWORK
  // How much the gun hates a target: 2 hate, 1 dislike, 0 none.
  int IRelationship(CBaseEntity *target);
  // The living player or monster near the gun it hates most, the nearer of
  // equals; no line of sight asked.
  CBaseEntity *BestVisibleEnemy();
  // The hand-over to tank controls and sequences.
  bool StartControl(CBasePlayer *player, CBaseEntity *controls);
  void StopControl(CBaseEntity *controls);
  void StartSequence(CBaseEntity *sequence);
  void StopSequence();
#else
  int StartControl(CBasePlayer *player);
  void StopControl();
  void ControllerPostFrame();
#endif
  int InRange(float range) const;
  void AdjustAnglesForBarrel(Vector &angles, float distance) const;
  void StartRotSound();
  void StopRotSound();
  void TankTrace(const Vector &start, const Vector &forward, const Vector &spread, TraceResult &tr);
  Vector BarrelPosition();

 protected:
  int IsActive() const { return pev->spawnflags & SF_TANK_ACTIVE; }
  int CanFire() const { return gpGlobals->time - m_lastSightTime < m_persist; }
  // The spread's cone; a saved index out of the table is the narrowest.
  const Vector &Spread() const;
  // Shots owed since the last one of a firing run; 0 before a run starts.
  int ShotsDue() const;
  // The angles that point the barrel at `point`.
  Vector AimAngles(const Vector &point) const;
  // The target the gun picks by itself, or null.
  CBaseEntity *OwnTarget();
  // On its own: schedules the next look and finds the angles toward the
  // target; false when there is nothing to turn to.
  bool AimOnOwn(Vector &angles, bool &seen, CBaseEntity *&target, Vector &direction);
  // Turns toward `angles` within the arcs; answers the pitch and yaw still to go.
  void TurnToward(Vector angles, bool seen, float &distX, float &distY);
  // Fires on its own while the target was seen lately and the aim is good.
  void FireOnOwn(float distX, float distY, CBaseEntity *target, const Vector &direction);
  // What each line's gun does of its own: what it adds once it stands, a
  // player's use of the gun itself, the centre of its arcs (pitch, yaw), and
  // the targets fired with each shot shown.
  void FinishSpawn();
  void UseControls(CBaseEntity *activator, USE_TYPE type, float value);
  Vector ArcCentre() const;
  void ShotShown();
  // Moves the laser spot to where the barrel points (the framework's guns).
  void UpdateSpot();
  // Shows the laser spot again, or hides it until then.
  void ShowSpot(bool shown);
  // Stops the turn at each think before the aim sets it again; the
  // framework's gun keeps turning while it has nothing new to aim at.
  void StopTurnBeforeAim();
  // What a laser gun's shot along `tr` trips: on the framework, whatever
  // crosses it fires the laser's target.
  void LaserShotTrips(CLaser *laser, TraceResult &tr);
#ifndef VT_FRAMEWORK
  CBasePlayer *Controller() const;
#endif
};

// Whether the entity is a gun of one of the four kinds: the controls, whose
// class name begins alike, are not one.
bool IsMountedGun(const CBaseEntity *entity);
