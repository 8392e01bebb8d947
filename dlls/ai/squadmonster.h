#pragma once
// Monsters that fight together: a leader and at most four members sharing
// enemies and exclusive tactical slots.

#include "basemonster.h"

enum { MAX_SQUAD_MEMBERS = 5 };  // the leader and four members

// The capability bit of creatures that fight in squads, and the spawn flag of
// a named group's leader.
enum { CAP_SQUAD = 0x8, SF_SQUADMONSTER_LEADER = 0x20 };

// Slot bits, claimed one per monster; the last marks a squad split over
// different enemies.
enum { SQUAD_SLOT_FIRST = 0x1, SQUAD_SLOT_LAST = 0x400, SQUAD_SLOT_SPLIT_ENEMY = 0x400 };

class CSquadMonster : public CBaseMonster {
 public:
  EHANDLE m_hSquadLeader;
  EHANDLE m_hSquadMember[MAX_SQUAD_MEMBERS - 1];
  int m_afSquadSlots;
  float m_flLastEnemySightTime;
  int m_fEnemyEluded;
  int m_iMySlot;

  static TYPEDESCRIPTION m_SaveData[5];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Killed(entvars_t *attacker, int gib) override;
  CSquadMonster *MySquadMonsterPointer() override { return this; }
  void StartMonster() override;
  const Schedule_t *GetScheduleOfType(int type) override;
  void ScheduleChange() override { VacateSlot(); }
  MONSTERSTATE GetIdealState() override;
  int CheckEnemy(CBaseEntity *enemy) override;
  int FValidateCover(const Vector &coverLocation) override;

  int InSquad() const { return m_hSquadLeader.Get() != nullptr; }
  int IsLeader() { return static_cast<CBaseEntity *>(m_hSquadLeader) == this; }
  // The leader, or the monster itself when it is in no squad.
  CSquadMonster *MySquadLeader();
  // The squad's members, then its leader; null entries for free places.
  void SquadMates(CSquadMonster *(&mates)[MAX_SQUAD_MEMBERS]);

  int SquadRecruit(int searchRadius, int maxMembers);
  int SquadAdd(CSquadMonster *monster);
  void SquadRemove(CSquadMonster *monster);
  int SquadCount();
  int OccupySlot(int desiredSlots);
  void VacateSlot();
  int SquadEnemySplit();
  void SquadMakeEnemy(CBaseEntity *enemy);
  void SquadPasteEnemyInfo();
  void SquadCopyEnemyInfo();
  // Whether the monster may fire at its enemy: no squad mate, and with the
  // flag no client it can see, stands in its line of fire.
  int NoFriendlyFire() { return NoFriendlyFire(0); }
  int NoFriendlyFire(int protectPlayer);
  int SquadMemberInRange(const Vector &point, float distance);

 private:
  int RecruitByName();
  int RecruitInSight(int searchRadius);
  bool Recruitable(CSquadMonster *candidate);
};
