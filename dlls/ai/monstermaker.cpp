// Makers of monsters: one class, made at the maker's own place on a timer or
// per trigger, up to a total and a number alive at once.
#include "monstermaker.h"

#include <cstdlib>

#include "monsters.h"
#include "game_entry.h"
#include "profile_hooks.h"
#include "util.h"
#include "library_data.h"

namespace {

constexpr float kGroundSearch = 2048;
constexpr float kClearance = 34;  // half the width kept free around the maker
constexpr int kBlockers = FL_CLIENT | FL_MONSTER;

}  // namespace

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
      if (MakersPlaceByLocus()) SetNextThink(0);
    } else {
      m_fActive = 0;
      SetThink(&CBaseEntity::SUB_DoNothing);
    }
  } else {
    m_fActive = 1;
    SetThink(&CMonsterMaker::MakerThink);
    SetNextThink(m_flDelay);
  }
  // A single monster is the map's to keep; many fade when they die, unless
  // the map keeps them.
  m_fFadeChildren = m_cNumMonsters != 1 && !MapKeepsChildren();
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
  if (MakersPlaceByLocus()) return {m_vecChildOrigin, m_vecChildAngles, m_vecChildVelocity};
  return {pev->origin, pev->angles, Vector(0, 0, 0)};
}

void CMonsterMaker::TakeActivatorPlace(CBaseEntity *activator) {
  if (!MakersPlaceByLocus() || !activator) return;
  m_vecChildOrigin = activator->pev->origin;
  m_vecChildAngles = activator->pev->angles;
  m_vecChildVelocity = activator->pev->velocity;
}

// The stock maker's map never keeps its many children.
VT_REPLACEABLE bool CMonsterMaker::MapKeepsChildren() const { return false; }

// The stock maker makes its child where it stands, tells its target before
// the child exists and hands it nothing of its own.
VT_REPLACEABLE void CMonsterMaker::FindChildPlace() {}

VT_REPLACEABLE void CMonsterMaker::TellTargetFirst() {
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), this, this, USE_TOGGLE, 0);
}

VT_REPLACEABLE void CMonsterMaker::HandOnFlags(entvars_t *) {}
VT_REPLACEABLE void CMonsterMaker::HandOnToMonster(CBaseEntity *) {}
VT_REPLACEABLE void CMonsterMaker::RestartInterval() {}
VT_REPLACEABLE bool CMonsterMaker::DelaysChild() { return false; }
VT_REPLACEABLE void CMonsterMaker::TellTargetMade(CBaseEntity *) {}

// Makers place their children where they stand.
VT_REPLACEABLE bool MakersPlaceByLocus() { return false; }

// Something that would stand inside the new monster: a client or a monster
// between the floor and the place, within the clearance on x and y.
bool CMonsterMaker::PlaceOccupied(const Vector &place) {
  if (MakersPlaceByLocus() && (pev->spawnflags & SF_MONSTERMAKER_CROWDED)) return false;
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
  if (PlaceOccupied(place) || DelaysChild()) return;
  TellTargetMade(MakeMonster());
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
  if (MakersPlaceByLocus()) child->velocity = placement.velocity;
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
  if (MakersPlaceByLocus() && monster && !monster->MyMonsterPointer()) return nullptr;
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
