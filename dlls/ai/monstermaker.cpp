// Makers of monsters: one class, made at the maker's own place on a timer or
// per trigger, up to a total and a number alive at once.
#include <cstdlib>

#include "basemonster.h"
#include "monsters.h"
#include "game_entry.h"
#include "util.h"
#include "library_data.h"
#ifdef VT_FRAMEWORK
#include "framework_calls.h"

namespace {

// The framework's makers: children that never fade, and a flag handed on.
enum { SF_MONSTERMAKER_NO_FADE = 16, SF_MONSTERMAKER_PASSED_ON = 1024 };
// A maker placing by locus makes its child on an occupied spot too.
enum { SF_MONSTERMAKER_CROWDED = 32 };

// Whether makers place their children by locus: at the place, angles and
// velocity the maker last found for its next child.
bool LocusMaker() { return LibraryLocusMakers(); }

}  // namespace
#else
namespace {
constexpr bool LocusMaker() { return false; }
}  // namespace
#endif

namespace {

enum { SF_MONSTERMAKER_START_ON = 1, SF_MONSTERMAKER_CYCLIC = 4, SF_MONSTERMAKER_MONSTERCLIP = 8 };
constexpr float kGroundSearch = 2048;
constexpr float kClearance = 34;  // half the width kept free around the maker
constexpr int kBlockers = FL_CLIENT | FL_MONSTER;

}  // namespace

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
  // What each line's maker does of its own as it makes a child: the target
  // told before the child exists, what the child is handed before and after
  // its spawn, and the interval started again after a spawn delay.
  void TellTargetFirst();
  void HandOnFlags(entvars_t *child);
  void HandOnToMonster(CBaseEntity *made);
  void RestartInterval();
};

LINK_ENTITY_TO_CLASS(monstermaker, CMonsterMaker)

TYPEDESCRIPTION CMonsterMaker::m_SaveData[] = {
    DEFINE_FIELD(CMonsterMaker, m_iszMonsterClassname, ftString),
    DEFINE_FIELD(CMonsterMaker, m_cNumMonsters, ftInteger),
    DEFINE_FIELD(CMonsterMaker, m_cLiveChildren, ftInteger),
    DEFINE_FIELD(CMonsterMaker, m_flGround, ftFloat),
    DEFINE_FIELD(CMonsterMaker, m_iMaxLiveChildren, ftInteger),
    DEFINE_FIELD(CMonsterMaker, m_fActive, ftBoolean),
    DEFINE_FIELD(CMonsterMaker, m_fFadeChildren, ftBoolean),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CMonsterMaker, m_fSpawnDelay, ftFloat),
#endif
};

IMPLEMENT_SAVERESTORE(CMonsterMaker, CBaseMonster)

void CMonsterMaker::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "monstercount")) {
    m_cNumMonsters = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_imaxlivechildren")) {
    m_iMaxLiveChildren = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "monstertype")) {
    if (UTIL_EngineMakesClass(kvd->szValue))
      ALERT(at_error, "monstermaker \"%s\" cannot make \"%s\"\n", STRING(pev->targetname), kvd->szValue);
    else
      m_iszMonsterClassname = ALLOC_STRING(kvd->szValue);
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "spawndelay")) {
    m_fSpawnDelay = UTIL_TextToFloat(kvd->szValue);
#endif
  } else {
    CBaseMonster::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CMonsterMaker::Spawn() {
  pev->solid = SOLID_NOT;
  m_cLiveChildren = 0;
  Precache();
  if (!FStringNull(pev->targetname)) {
    const bool cyclic = (pev->spawnflags & SF_MONSTERMAKER_CYCLIC) != 0;
    if (cyclic) {
      SetUse(&CMonsterMaker::CyclicUse);
    } else {
      SetUse(&CMonsterMaker::ToggleUse);
    }
    if (pev->spawnflags & (cyclic ? kCyclicMakerStartFlags : SF_MONSTERMAKER_START_ON)) {
      m_fActive = 1;
      SetThink(&CMonsterMaker::MakerThink);
      if (LocusMaker()) SetNextThink(0);
    } else {
      m_fActive = 0;
      SetThink(&CBaseEntity::SUB_DoNothing);
    }
  } else {
    m_fActive = 1;
    SetThink(&CMonsterMaker::MakerThink);
    SetNextThink(m_flDelay);
  }
  // A single monster is the map's to keep; many fade when they die.
  m_fFadeChildren = m_cNumMonsters != 1;
#ifdef VT_FRAMEWORK
  // ... unless the map keeps them, which it cannot for an endless supply.
  if (m_cNumMonsters != -1 && (pev->spawnflags & SF_MONSTERMAKER_NO_FADE)) m_fFadeChildren = 0;
#endif
  m_flGround = 0;
}

// Gnawfield's maker hands its message (a sound set) to the precache too.
void CMonsterMaker::Precache() {
#ifdef VT_GNAWFIELD
  UTIL_PrecacheOtherWith(STRING(m_iszMonsterClassname), pev->message);
#else
  UTIL_PrecacheOther(STRING(m_iszMonsterClassname));
#endif
}

CMonsterMaker::Placement CMonsterMaker::ChildPlacement() const {
  if (LocusMaker()) return {m_vecChildOrigin, m_vecChildAngles, m_vecChildVelocity};
  return {pev->origin, pev->angles, Vector(0, 0, 0)};
}

void CMonsterMaker::TakeActivatorPlace(CBaseEntity *activator) {
  if (!LocusMaker() || !activator) return;
  m_vecChildOrigin = activator->pev->origin;
  m_vecChildAngles = activator->pev->angles;
  m_vecChildVelocity = activator->pev->velocity;
}

// A name that finds nothing leaves what the last use or search gave.
#ifdef VT_FRAMEWORK
void CMonsterMaker::FindChildPlace() {
  if (!LocusMaker()) return;
  if (FStringNull(pev->noise)) {
    m_vecChildOrigin = pev->origin;
  } else if (CBaseEntity *spot = UTIL_FindEntityByTargetname(nullptr, STRING(pev->noise), this)) {
    m_vecChildOrigin = spot->pev->origin;
  }
  if (!FStringNull(pev->noise1))
    m_vecChildOrigin = m_vecChildOrigin + CalcLocus_Position(this, nullptr, STRING(pev->noise1));
  if (FStringNull(pev->noise2)) {
    m_vecChildAngles = pev->angles;
  } else if (CBaseEntity *facing = UTIL_FindEntityByTargetname(nullptr, STRING(pev->noise2), this)) {
    m_vecChildAngles = facing->pev->angles;
  }
  if (!FStringNull(pev->noise3)) {
    if (CBaseEntity *mover = UTIL_FindEntityByTargetname(nullptr, STRING(pev->noise3), this))
      m_vecChildVelocity = mover->pev->velocity;
  }
}

void CMonsterMaker::MakeMonsterThink() { MakeMonster(); }

// The target hears of the child as it is decided or made (TryMakeMonster).
void CMonsterMaker::TellTargetFirst() {}

void CMonsterMaker::HandOnFlags(entvars_t *child) {
  if (pev->spawnflags & SF_MONSTERMAKER_PASSED_ON) child->spawnflags |= SF_MONSTERMAKER_PASSED_ON;
}

// The child takes the maker's class and reaction to players, and from a
// locus maker its trigger condition and target.
void CMonsterMaker::HandOnToMonster(CBaseEntity *made) {
  CBaseMonster *monster = made ? made->MyMonsterPointer() : nullptr;
  if (!monster) return;
  monster->m_iClass = m_iClass;
  monster->m_iPlayerReact = m_iPlayerReact;
  if (LocusMaker()) {
    monster->m_iTriggerCondition = m_iTriggerCondition;
    monster->m_iszTriggerTarget = m_iszTriggerTarget;
  }
}

// After a spawn delay the maker's interval starts again.
void CMonsterMaker::RestartInterval() {
  if (m_cNumMonsters == 0 || !m_fActive) return;
  SetThink(&CMonsterMaker::MakerThink);
  SetNextThink(m_flDelay);
}
#else
void CMonsterMaker::FindChildPlace() {}

void CMonsterMaker::TellTargetFirst() {
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), this, this, USE_TOGGLE, 0);
}

void CMonsterMaker::HandOnFlags(entvars_t *) {}
void CMonsterMaker::HandOnToMonster(CBaseEntity *) {}
void CMonsterMaker::RestartInterval() {}
#endif

// Something that would stand inside the new monster: a client or a monster
// between the floor and the place, within the clearance on x and y.
bool CMonsterMaker::PlaceOccupied(const Vector &place) {
#ifdef VT_FRAMEWORK
  if (LocusMaker() && (pev->spawnflags & SF_MONSTERMAKER_CROWDED)) return false;
#endif
  const Vector mins(place.x - kClearance, place.y - kClearance, m_flGround);
  const Vector maxs(place.x + kClearance, place.y + kClearance, place.z);
  CBaseEntity *list[2];
  return UTIL_EntitiesInBox(list, 2, mins, maxs, kBlockers) > 0;
}

void CMonsterMaker::TryMakeMonster() {
  if (m_iMaxLiveChildren > 0 && m_cLiveChildren >= m_iMaxLiveChildren) return;
  FindChildPlace();
  const Vector place = ChildPlacement().origin;
  // The floor is measured once, below the first place.
  if (m_flGround == 0) {
    TraceResult tr;
    UTIL_TraceLine(place, place - Vector(0, 0, kGroundSearch), ignore_monsters, edict(), &tr);
    m_flGround = tr.end_position.z;
  }
  if (PlaceOccupied(place)) return;
#ifdef VT_FRAMEWORK
  // The target hears of the monster as it is decided, or meets it made.
  if (m_fSpawnDelay != 0) {
    if (!FStringNull(pev->target)) {
      if (LocusMaker()) ALERT(at_console, "DEBUG: Monstermaker fires target %s locus is child\n", STRING(pev->target));
      FireTargets(STRING(pev->target), this, this, USE_TOGGLE, 0);
    }
    SetThink(&CMonsterMaker::MakeMonsterThink);
    SetNextThink(m_fSpawnDelay);
    return;
  }
  CBaseEntity *made = MakeMonster();
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), made, this, USE_TOGGLE, 0);
#else
  MakeMonster();
#endif
}

CBaseEntity *CMonsterMaker::MakeMonster() {
  edict_t *made = g_engfuncs.create_named_entity(m_iszMonsterClassname);
  if (FNullEnt(made)) {
    ALERT(at_console, "NULL Ent in MonsterMaker!\n");
    return nullptr;
  }
  TellTargetFirst();

  entvars_t *child = VARS(made);
  const Placement placement = ChildPlacement();
  child->origin = placement.origin;
  child->angles = placement.angles;
  if (LocusMaker()) child->velocity = placement.velocity;
  child->spawnflags |= MONSTER_SF_NO_DROP;
  if (pev->spawnflags & SF_MONSTERMAKER_MONSTERCLIP) child->spawnflags |= MONSTER_SF_MONSTER_CLIP;
  HandOnFlags(child);
#ifdef VT_GNAWFIELD
  // Gnawfield's creatures read these of their own keys: the maker hands on
  // the creature flags (red blood, zombie, the biting or melee-only kind,
  // the fast walk), its sound set, model, skin and health.
  constexpr int kCreatureFlags = 32 | 64 | 256 | 1024;
  child->spawnflags |= pev->spawnflags & kCreatureFlags;
  if (!FStringNull(pev->message)) child->message = pev->message;
  if (!FStringNull(pev->model)) child->model = pev->model;
  if (pev->skin != 0) child->skin = pev->skin;
  if (pev->health != 0) child->health = pev->health;
#endif
  // A child refused at its spawn (the rules forbid monsters, the skill leaves
  // it out) never lives to tell the maker of its death: it is removed and
  // not waited for.
  const bool refused = DispatchSpawn(made) < 0;
  CBaseEntity *monster = CBaseEntity::Instance(made);
  if (refused) {
    if (monster) UTIL_Remove(monster);
    monster = nullptr;
  } else {
    child->owner = edict();
    HandOnToMonster(monster);
    if (!FStringNull(pev->netname)) child->targetname = pev->netname;
    ++m_cLiveChildren;
  }

  if (--m_cNumMonsters == 0) {
    SetThink(nullptr);
    SetUse(nullptr);
  }
  RestartInterval();
  // A locus maker's target meets only a monster as its activator.
  if (LocusMaker() && monster && !monster->MyMonsterPointer()) return nullptr;
  return monster;
}

void CMonsterMaker::CyclicUse(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  TakeActivatorPlace(activator);
  TryMakeMonster();
}

void CMonsterMaker::ToggleUse(CBaseEntity *activator, CBaseEntity *, USE_TYPE type, float) {
  TakeActivatorPlace(activator);
  if (!ShouldToggle(type, m_fActive)) return;
  if (m_fActive) {
    m_fActive = 0;
    SetThink(nullptr);
  } else {
    m_fActive = 1;
    SetThink(&CMonsterMaker::MakerThink);
  }
  SetNextThink(0);
}

void CMonsterMaker::MakerThink() {
  SetNextThink(m_flDelay);
  TryMakeMonster();
}

void CMonsterMaker::DeathNotice(entvars_t *child) {
  --m_cLiveChildren;
  if (!m_fFadeChildren) child->owner = nullptr;
}
