// The framework's generic monsters: the map's model, box, blood, health and
// gib model, a saved gib model, and corpses of any model lying in a pose the
// map names (Hollowmere's generic monster is a talker, its player-model one
// the framework's plain one).
#include "generic.h"
#include "monsters.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(monster_generic_dead, CDeadGenericMonster)

namespace {

TYPEDESCRIPTION gGenericMonsterGibs[] = {
    DEFINE_FIELD(CGenericMonster, m_iszGibModel, ftModelName),
};

// The keys both generic monsters read: their gib model and blood colour.
bool ReadGenericKey(KeyValueData *kvd, string_t *gibModel, int *bloodColor) {
  if (FStrEq(kvd->szKeyName, "m_iszGibModel")) {
    *gibModel = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_bloodColor")) {
    *bloodColor = UTIL_TextToInt(kvd->szValue);
  } else {
    return false;
  }
  kvd->fHandled = 1;
  return true;
}

// The framework's generic monster as the map gives it: its model (the
// player's when it names none), its box (the map's size, centred with
// `centredFlag`; else the human box or the standing one), its blood and
// health unless the map chose them; started as a monster.
void SpawnMapMonster(CBaseMonster *monster, int centredFlag) {
  entvars_t *pev = monster->pev;
  const Vector size = pev->size;
  if (FStringNull(pev->model)) {
    if (!FStringNull(pev->targetname)) {
      ALERT(at_error, "No model specified for monster_generic \"%s\"\n", STRING(pev->targetname));
    } else {
      ALERT(at_error, "No model specified for monster_generic at %.2f %.2f %.2f\n", pev->origin.x, pev->origin.y,
            pev->origin.z);
    }
    pev->model = MAKE_STRING(kPlayerMonsterModel);
  }
  monster->Precache();
  g_engfuncs.set_model(monster->edict(), STRING(pev->model));
  if (size != Vector(0, 0, 0)) {
    Vector mins = size * -0.5f;
    Vector maxs = size * 0.5f;
    if (!(pev->spawnflags & centredFlag)) {
      mins.z = 0;
      maxs.z = size.z;
    }
    UTIL_SetSize(pev, mins, maxs);
  } else if ((pev->spawnflags & centredFlag) || GenericModelCentred(STRING(pev->model))) {
    UTIL_SetSize(pev, Vector(-16, -16, -36), Vector(16, 16, 36));
  } else {
    UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  }
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  if (monster->m_bloodColor == 0) monster->m_bloodColor = BLOOD_COLOR_RED;
  if (pev->health == 0) pev->health = 8;
  monster->m_flFieldOfView = 0.5f;
  monster->m_MonsterState = MS_NONE;
  monster->MonsterInit();
}

void PrecacheModels(string_t model, string_t gibModel) {
  g_engfuncs.precache_model(STRING(model));
  if (!FStringNull(gibModel)) g_engfuncs.precache_model(STRING(gibModel));
}

// The generic monsters' record after the monster base's: the gib model.
int SaveGibRecord(CSave &save, CBaseMonster *monster, TYPEDESCRIPTION *fields) {
  if (!monster->CBaseMonster::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(monster->pev), "CGenericMonster", monster, fields, 1);
}
int RestoreGibRecord(CRestore &restore, CBaseMonster *monster, TYPEDESCRIPTION *fields) {
  if (!monster->CBaseMonster::Restore(restore)) return 0;
  return restore.ReadFields("CGenericMonster", monster, fields, 1);
}

}  // namespace

TYPEDESCRIPTION CDeadGenericMonster::m_SaveData[] = {
    DEFINE_FIELD(CDeadGenericMonster, m_iszGibModel, ftModelName),
};

IMPLEMENT_SAVERESTORE(CDeadGenericMonster, CBaseMonster)

void CGenericMonster::KeyValue(KeyValueData *kvd) {
  if (!ReadGenericKey(kvd, &m_iszGibModel, &m_bloodColor)) CBaseMonster::KeyValue(kvd);
}

#ifdef VT_HOLLOWMERE
void CGenericMonster::Precache() {
  CTalkMonster::Precache();
  TalkInit();
  PrecacheModels(pev->model, m_iszGibModel);
}

// The centred box is spawn flag 64 here; flag 8 lets it turn its head as a
// talker does, and nothing else.
void CGenericMonster::Spawn() {
  enum { SF_GENERIC_TURNHEAD = 8, SF_GENERIC_CENTRED = 64 };
  SpawnMapMonster(this, SF_GENERIC_CENTRED);
  if (pev->spawnflags & SF_GENERIC_TURNHEAD) m_afCapability = CAP_TURN_HEAD;
  KeepFromHarm(this, true);
}

namespace {
TYPEDESCRIPTION gPlayerMonsterGibs[] = {
    DEFINE_FIELD(CPlayerMonster, m_iszGibModel, ftModelName),
};
}  // namespace

void CPlayerMonster::Spawn() {
  SpawnPlainMonster(this, kPlayerMonsterModel);
  KeepFromHarm(this, false);
}
void CPlayerMonster::Precache() { g_engfuncs.precache_model(kPlayerMonsterModel); }
void CPlayerMonster::KeyValue(KeyValueData *kvd) {
  if (!ReadGenericKey(kvd, &m_iszGibModel, &m_bloodColor)) CBaseMonster::KeyValue(kvd);
}
int CPlayerMonster::Save(CSave &save) { return SaveGibRecord(save, this, gPlayerMonsterGibs); }
int CPlayerMonster::Restore(CRestore &restore) { return RestoreGibRecord(restore, this, gPlayerMonsterGibs); }
#else
void CGenericMonster::Precache() { PrecacheModels(pev->model, m_iszGibModel); }

// The map chooses its box, blood, health and whether it can be hurt.
void CGenericMonster::Spawn() {
  SpawnMapMonster(this, SF_GENERICMONSTER_CENTRED);
  SetUpHead();
  KeepFromHarm(this, true);
}
#endif

void CDeadGenericMonster::KeyValue(KeyValueData *kvd) {
  if (!ReadGenericKey(kvd, &m_iszGibModel, &m_bloodColor)) CBaseMonster::KeyValue(kvd);
}

void CDeadGenericMonster::Precache() { PrecacheModels(pev->model, m_iszGibModel); }

// A corpse without a model has nothing to show: it reports and goes. A pose
// the model lacks is reported, and the corpse lies in its first sequence.
void CDeadGenericMonster::Spawn() {
  if (FStringNull(pev->model)) {
    ALERT(at_error, "No model specified for monster_generic_dead at %.2f %.2f %.2f\n", pev->origin.x,
          pev->origin.y, pev->origin.z);
    pev->flags |= FL_KILLME;
    return;
  }
  Precache();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->effects = 0;
  pev->yaw_speed = 8;
  pev->sequence = 0;
  int pose;
  if (!FStringNull(pev->netname)) {
    pose = LookupSequence(STRING(pev->netname));
    if (pose == ACTIVITY_NOT_AVAILABLE)
      ALERT(at_console, "Invalid sequence name \"%s\" in monster_generic_dead\n", STRING(pev->netname));
  } else {
    pose = LookupActivity(UTIL_WholeNumber(pev->frags));
  }
  LayCorpse(this, pose);
  pev->health = 8;
  MonsterInitDead();
  ResetSequenceInfo();
  pev->frame = 255;
}

int CGenericMonster::Save(CSave &save) { return SaveGibRecord(save, this, gGenericMonsterGibs); }
int CGenericMonster::Restore(CRestore &restore) {
  return RestoreGibRecord(restore, this, gGenericMonsterGibs);
}
