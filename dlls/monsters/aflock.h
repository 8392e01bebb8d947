#pragma once
// Flocking flyers: small birds that fly in flocks behind a leader, and the
// spawner that makes a flock.
#include "basemonster.h"

class CFlockingFlyer : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Killed(entvars_t *attacker, int gib) override;

  VT_EXPORT void IdleThink();
  VT_EXPORT void FormFlock();
  VT_EXPORT void Start();
  VT_EXPORT void FlockLeaderThink();
  VT_EXPORT void FlockFollowerThink();
  VT_EXPORT void FallHack();

  void SpawnCommonCode();
  void BoidAdvanceFrame();
  void MakeSound();
  void SpreadFlock();
  void SpreadFlock2();
  int FPathBlocked();
  void SquadAdd(CFlockingFlyer *member);
  void SquadRemove(CFlockingFlyer *member);
  void SquadUnlink();
  int SquadCount();
  void SquadDisband();

  CFlockingFlyer *Leader() const { return Flyer(m_pSquadLeader); }
  CFlockingFlyer *Next() const { return Flyer(m_pSquadNext); }
  bool IsLeader() const { return Leader() == this; }

  // The flock list is held by handles (saved as the pointers they stand
  // for): a flyer removed from the level reads as none, never as freed memory.
  EHANDLE m_pSquadLeader;
  EHANDLE m_pSquadNext;
  int m_fTurning;
  int m_fCourseAdjust;
  int m_fPathBlocked;
  Vector m_vecReferencePoint;
  Vector m_vecAdjustedVelocity;
  float m_flGoalSpeed;
  float m_flLastBlockedTime;
  float m_flFakeBlockedTime;
  float m_flAlertTime;
  float m_flFlockNextSoundTime;

  static TYPEDESCRIPTION m_SaveData[11];

 private:
  static CFlockingFlyer *Flyer(const EHANDLE &handle) {
    return static_cast<CFlockingFlyer *>(static_cast<CBaseEntity *>(handle));
  }
  void TurnFromWall();
  void KeepOffTheGround();
};

class CFlockingFlyerFlock : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  void SpawnFlock();
  static void PrecacheFlockSounds();

  int m_cFlockSize;
  float m_flFlockRadius;

  static TYPEDESCRIPTION m_SaveData[2];
};
