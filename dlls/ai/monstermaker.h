#pragma once
// Makers of monsters: one class, made at the maker's own place on a timer or
// per trigger, up to a total and a number alive at once.
#include "basemonster.h"

// A maker's spawn flags: on from the start, made per use, children kept out
// of monster clips; the framework's children that never fade, a child made
// on an occupied spot by a locus maker, and the flag handed on.
enum {
  SF_MONSTERMAKER_START_ON = 1,
  SF_MONSTERMAKER_CYCLIC = 4,
  SF_MONSTERMAKER_MONSTERCLIP = 8,
  SF_MONSTERMAKER_NO_FADE = 16,
  SF_MONSTERMAKER_CROWDED = 32,
  SF_MONSTERMAKER_PASSED_ON = 1024,
};

class CMonsterMaker : public CBaseMonster {
 public:
  string_t m_iszMonsterClassname;
  int m_cNumMonsters;
  int m_cLiveChildren;
  int m_iMaxLiveChildren;
  float m_flGround;
  int m_fActive;
  int m_fFadeChildren;
#ifdef VT_FRAMEWORK
  float m_fSpawnDelay;  // from the decision to make a monster to making it
#endif
  // A locus maker's place, angles and velocity for its next child; not part
  // of the saved record.
  Vector m_vecChildOrigin, m_vecChildAngles, m_vecChildVelocity;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void DeathNotice(entvars_t *child) override;

  VT_EXPORT void CyclicUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void MakerThink();
#ifdef VT_FRAMEWORK
  VT_EXPORT void MakeMonsterThink();
#endif
  // Makes a monster when there is room, and fires the maker's target.
  void TryMakeMonster();
  // The monster made, or null.
  CBaseEntity *MakeMonster();

 private:
  // Where the next child stands, which way it faces and how it moves.
  struct Placement {
    Vector origin, angles, velocity;
  };
  Placement ChildPlacement() const;
  // A locus maker's next place, angles and velocity from its keys and from
  // the activator of its use.
  void TakeActivatorPlace(CBaseEntity *activator);
  void FindChildPlace();
  bool PlaceOccupied(const Vector &place);
  // Whether the map keeps the children that fade when they die (on the
  // framework by a flag, which an endless supply cannot take).
  bool MapKeepsChildren() const;
  // What each line's maker does of its own as it makes a child: the target
  // told before the child exists, what the child is handed before and after
  // its spawn, and the interval started again after a spawn delay; whether
  // the child is made later (a spawn delay), and what the target hears once
  // it is made.
  void TellTargetFirst();
  void HandOnFlags(entvars_t *child);
  void HandOnToMonster(CBaseEntity *made);
  void RestartInterval();
  bool DelaysChild();
  void TellTargetMade(CBaseEntity *made);
};
