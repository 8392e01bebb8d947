// Makers of monsters: one class, made at the maker's own place on a timer or
// per trigger, up to a total and a number alive at once.
#include <cstdlib>

#include "basemonster.h"
#include "game_entry.h"
#include "util.h"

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
  void MakeMonster();

 private:
  bool PlaceOccupied();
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
    if (pev->spawnflags & SF_MONSTERMAKER_CYCLIC) {
      SetUse(&CMonsterMaker::CyclicUse);
    } else {
      SetUse(&CMonsterMaker::ToggleUse);
    }
    if (pev->spawnflags & SF_MONSTERMAKER_START_ON) {
      m_fActive = 1;
      SetThink(&CMonsterMaker::MakerThink);
    } else {
      m_fActive = 0;
      SetThink(&CBaseEntity::SUB_DoNothing);
    }
  } else {
    m_fActive = 1;
    SetThink(&CMonsterMaker::MakerThink);
    pev->nextthink = gpGlobals->time + m_flDelay;
  }
  // A single monster is the map's to keep; many fade when they die.
  m_fFadeChildren = m_cNumMonsters != 1;
  m_flGround = 0;
}

void CMonsterMaker::Precache() { UTIL_PrecacheOther(STRING(m_iszMonsterClassname)); }

// Something that would stand inside the new monster: a client or a monster
// between the floor and the maker, within the clearance on x and y.
bool CMonsterMaker::PlaceOccupied() {
  const Vector mins(pev->origin.x - kClearance, pev->origin.y - kClearance, m_flGround);
  const Vector maxs(pev->origin.x + kClearance, pev->origin.y + kClearance, pev->origin.z);
  CBaseEntity *list[2];
  return UTIL_EntitiesInBox(list, 2, mins, maxs, kBlockers) > 0;
}

void CMonsterMaker::MakeMonster() {
  if (m_iMaxLiveChildren > 0 && m_cLiveChildren >= m_iMaxLiveChildren) return;
  if (m_flGround == 0) {
    TraceResult tr;
    UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, kGroundSearch), ignore_monsters, edict(), &tr);
    m_flGround = tr.end_position.z;
  }
  if (PlaceOccupied()) return;

  edict_t *made = g_engfuncs.create_named_entity(m_iszMonsterClassname);
  if (FNullEnt(made)) {
    ALERT(at_console, "NULL Ent in MonsterMaker!\n");
    return;
  }
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), this, this, USE_TOGGLE, 0);

  entvars_t *child = VARS(made);
  child->origin = pev->origin;
  child->angles = pev->angles;
  child->spawnflags |= MONSTER_SF_NO_DROP;
  if (pev->spawnflags & SF_MONSTERMAKER_MONSTERCLIP) child->spawnflags |= MONSTER_SF_MONSTER_CLIP;
  DispatchSpawn(made);
  child->owner = edict();
  if (!FStringNull(pev->netname)) child->targetname = pev->netname;

  ++m_cLiveChildren;
  if (--m_cNumMonsters == 0) {
    SetThink(nullptr);
    SetUse(nullptr);
  }
}

void CMonsterMaker::CyclicUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) { MakeMonster(); }

void CMonsterMaker::ToggleUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (!ShouldToggle(type, m_fActive)) return;
  if (m_fActive) {
    m_fActive = 0;
    SetThink(nullptr);
  } else {
    m_fActive = 1;
    SetThink(&CMonsterMaker::MakerThink);
  }
  pev->nextthink = gpGlobals->time;
}

void CMonsterMaker::MakerThink() {
  pev->nextthink = gpGlobals->time + m_flDelay;
  MakeMonster();
}

void CMonsterMaker::DeathNotice(entvars_t *child) {
  --m_cLiveChildren;
  if (!m_fFadeChildren) child->owner = nullptr;
}
