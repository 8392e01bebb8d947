#pragma once
// Creatures that fly or swim: moves checked with a large raised hull, a
// travel direction that carries into each move, wing beats, banking into
// turns, and probes for floor, ceiling and the water's surface.

#include "basemonster.h"

class CFlyingMonster : public CBaseMonster {
 public:
  Vector m_vecTravelDir;
  float m_flFlySpeed;
  float m_flStopTime;
  float m_flMomentum;
  const char *m_pszWingSound;
  float m_flLastRollTime;

  void Killed(entvars_t *attacker, int gib) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  float ChangeYaw(int speed) override;
  int CheckLocalMove(const Vector &start, const Vector &end, CBaseEntity *target, float *distance) override;
  void Move(float interval = 0.1f) override;
  void MoveExecute(CBaseEntity *target, const Vector &direction, float interval) override;
  int ShouldAdvanceRoute(float waypointDistance) override;
  Activity GetStoppedActivity() override;
  void Stop() override;
  int FTriangulate(const Vector &start, const Vector &end, float distance, CBaseEntity *target,
                   Vector *apex) override {
    return CBaseMonster::FTriangulate(start, end, distance, target, apex);
  }

  float CeilingZ(const Vector &position);
  float FloorZ(const Vector &position);
  // Where along p..q the creature's element ends: 1 with the fraction when it
  // ends on the way, 0 (fraction 1) when q lies in it too.
  int ProbeZ(const Vector &position, const Vector &probe, float *fraction);

 private:
  bool FliesHere() const { return pev->movetype == MOVETYPE_FLY; }
  bool Swims() const { return (pev->flags & FL_SWIM) != 0; }
  float BankStep();
};
