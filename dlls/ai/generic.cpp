// Plain monsters for scripted scenes: any model the map names, or the
// player's. They run the plain monster AI and hear nothing.
#include "generic.h"
#include "monsters.h"
#include "util.h"

namespace {

enum { SF_GENERICMONSTER_NOTSOLID = 4, SF_GENERICMONSTER_CENTRED = 8, SF_GENERICMONSTER_UNHURT = 32 };

constexpr int kRedBlood = 247;
constexpr char kPlayerModel[] = "models/player.mdl";

// Human models stand centred on their origin; any other stands on it.
bool CentredModel(const char *model) { return FStrEq(model, kPlayerModel) || FStrEq(model, "models/holo.mdl"); }

}  // namespace

class CPlayerMonster : public CGenericMonster {
 public:
  void Spawn() override { SpawnWithModel(kPlayerModel); }
  void Precache() override { g_engfuncs.precache_model(kPlayerModel); }
};

LINK_ENTITY_TO_CLASS(monster_generic, CGenericMonster)
LINK_ENTITY_TO_CLASS(monster_player, CPlayerMonster)

void CGenericMonster::SpawnWithModel(const char *model) {
  Precache();
  g_engfuncs.set_model(edict(), model);
  if (CentredModel(model)) {
    UTIL_SetSize(pev, Vector(-16, -16, -36), Vector(16, 16, 36));
  } else {
    UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  }
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kRedBlood;
  pev->health = 8;
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  MonsterInit();
  SetUpHead();
  if (pev->spawnflags & SF_GENERICMONSTER_NOTSOLID) {
    pev->solid = SOLID_NOT;
    pev->takedamage = DAMAGE_NO;
  }
}

#ifdef VT_FRAMEWORK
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

}  // namespace

TYPEDESCRIPTION CDeadGenericMonster::m_SaveData[] = {
    DEFINE_FIELD(CDeadGenericMonster, m_iszGibModel, ftModelName),
};

IMPLEMENT_SAVERESTORE(CDeadGenericMonster, CBaseMonster)

void CGenericMonster::KeyValue(KeyValueData *kvd) {
  if (!ReadGenericKey(kvd, &m_iszGibModel, &m_bloodColor)) CBaseMonster::KeyValue(kvd);
}

void CGenericMonster::Precache() {
  g_engfuncs.precache_model(STRING(pev->model));
  if (!FStringNull(m_iszGibModel)) g_engfuncs.precache_model(STRING(m_iszGibModel));
}

// The map chooses its box, blood, health and whether it can be hurt.
void CGenericMonster::Spawn() {
  const Vector size = pev->size;
  if (FStringNull(pev->model)) {
    if (!FStringNull(pev->targetname)) {
      ALERT(at_error, "No model specified for monster_generic \"%s\"\n", STRING(pev->targetname));
    } else {
      ALERT(at_error, "No model specified for monster_generic at %.2f %.2f %.2f\n", pev->origin.x, pev->origin.y,
            pev->origin.z);
    }
    pev->model = MAKE_STRING(kPlayerModel);
  }
  Precache();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (size != Vector(0, 0, 0)) {
    Vector mins = size * -0.5f;
    Vector maxs = size * 0.5f;
    if (!(pev->spawnflags & SF_GENERICMONSTER_CENTRED)) {
      mins.z = 0;
      maxs.z = size.z;
    }
    UTIL_SetSize(pev, mins, maxs);
  } else if ((pev->spawnflags & SF_GENERICMONSTER_CENTRED) || CentredModel(STRING(pev->model))) {
    UTIL_SetSize(pev, Vector(-16, -16, -36), Vector(16, 16, 36));
  } else {
    UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  }
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  if (m_bloodColor == 0) m_bloodColor = kRedBlood;
  if (pev->health == 0) pev->health = 8;
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  MonsterInit();
  SetUpHead();
  if (pev->spawnflags & SF_GENERICMONSTER_NOTSOLID) {
    pev->solid = SOLID_NOT;
    pev->takedamage = DAMAGE_NO;
  } else if (pev->spawnflags & SF_GENERICMONSTER_UNHURT) {
    pev->takedamage = DAMAGE_NO;
  }
}

void CDeadGenericMonster::KeyValue(KeyValueData *kvd) {
  if (!ReadGenericKey(kvd, &m_iszGibModel, &m_bloodColor)) CBaseMonster::KeyValue(kvd);
}

void CDeadGenericMonster::Precache() {
  g_engfuncs.precache_model(STRING(pev->model));
  if (!FStringNull(m_iszGibModel)) g_engfuncs.precache_model(STRING(m_iszGibModel));
}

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
#endif

// The stock generic monster keeps its head still and saves no fields of its
// own; a library may turn its head towards whom it speaks to.
VT_REPLACEABLE void CGenericMonster::SetUpHead() {}
#ifdef VT_FRAMEWORK
VT_REPLACEABLE int CGenericMonster::Save(CSave &save) {
  if (!CBaseMonster::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), "CGenericMonster", this, gGenericMonsterGibs,
                          ARRAYSIZE(gGenericMonsterGibs));
}
VT_REPLACEABLE int CGenericMonster::Restore(CRestore &restore) {
  if (!CBaseMonster::Restore(restore)) return 0;
  return restore.ReadFields("CGenericMonster", this, gGenericMonsterGibs, ARRAYSIZE(gGenericMonsterGibs));
}
#else
VT_REPLACEABLE int CGenericMonster::Save(CSave &save) { return CBaseMonster::Save(save); }
VT_REPLACEABLE int CGenericMonster::Restore(CRestore &restore) { return CBaseMonster::Restore(restore); }
#endif
VT_REPLACEABLE void CGenericMonster::PlayScriptedSentence(const char *sentence, float duration, float volume,
                                                          float attenuation, int concurrent, CBaseEntity *listener) {
  CBaseMonster::PlayScriptedSentence(sentence, duration, volume, attenuation, concurrent, listener);
}
VT_REPLACEABLE void CGenericMonster::MonsterThink() { CBaseMonster::MonsterThink(); }
