#pragma once
// The driveable vehicle: a brush car a player steers freely over the ground,
// and the controls that mark where its driver stands.

#include "basemonster.h"
#include "movers.h"
#include "pathcorner.h"

class CBasePlayer;

// Spawn flags of func_vehicle.
enum { SF_VEHICLE_NOPITCH = 1, SF_VEHICLE_NOCONTROL = 2, SF_VEHICLE_PASSABLE = 8 };

// The relationship class of a vehicle: the stock 14, or the library's own.
int VehicleClass();
// What a player hears on taking the controls of a train that is no vehicle
// (trains.cpp).
const char *TrainUseSound(CBaseEntity *train);

class CFuncVehicle : public CBaseEntity {
 public:
  THandle<CPathTrack> m_ppath;
  float m_length;
  float m_vehicleWidth;
  float m_height;
  float m_speed;
  float m_dir;
  float m_startSpeed;
  Vector m_controlMins;
  Vector m_controlMaxs;
  int m_soundActive;
  int m_sounds;
  int m_accelLevel;
  float m_flVolume;
  float m_flBank;
  float m_oldSpeed;
  int m_turnSteps;
  float m_steerDecayTime;
  float m_accelDecayTime;
  float m_turnHoldStart;
  float m_airborneSince;
  float m_nextSteerTime;
  float m_nextSoundUpdate;
  Vector m_probeFrontRight;
  Vector m_probeFront;
  Vector m_probeFrontLeft;
  Vector m_probeBackLeft;
  Vector m_probeBack;
  Vector m_probeBackRight;
  Vector m_groundNormal;
  Vector m_travelDir;
  // The player who took the wheel: a handle, so a driver who leaves the level
  // reads as none.
  EHANDLE m_driver;
  unsigned short m_usVehicleEvent;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return FCAP_DIRECTIONAL_USE; }  // never across a level change, parent or not
  int Classify() override { return VehicleClass(); }
  void OverrideReset() override;
  int OnControls(entvars_t *pevTest) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Blocked(CBaseEntity *other) override;
  virtual void Restart();

  VT_EXPORT void Next();
  VT_EXPORT void Find();
  VT_EXPORT void NearestPath();

  void CheckTurning();
  void CollisionDetection();
  void UpdateSound();
  void SetControls(entvars_t *pevControls);
  // The player driving it now: one who has let go of the controls, or has
  // left the level, drives nothing.
  CBasePlayer *Driver();

  static CFuncVehicle *Instance(edict_t *e);

 private:
  void PlaceProbes();
  void SteerAlongGround();
  void Fall(float *fall);
  void Throttle(float value);
  void Steer(float value);
  void StopSound();
  void PlayVehicleEvent(int stop, int flags);
  int EnginePitch() const;
};

class CFuncVehicleControls : public CBaseEntity {
 public:
  void Spawn() override;
  int ObjectCaps() override { return 0; }

  VT_EXPORT void Find();
};
