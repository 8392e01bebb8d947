// Plain monsters for scripted scenes: any model the map names, or the
// player's. They run the plain monster AI and hear nothing (Hollowmere's
// generic monster talks).
#include "generic.h"
#include "monsters.h"
#include "util.h"

// Human models stand centred on their origin; any other stands on it.
bool GenericModelCentred(const char *model) {
  return FStrEq(model, kPlayerMonsterModel) || FStrEq(model, "models/holo.mdl");
}

// A plain monster of a model: the human box or the standing one, red blood,
// 8 health, started as a monster.
void SpawnPlainMonster(CBaseMonster *monster, const char *model) {
  entvars_t *pev = monster->pev;
  monster->Precache();
  g_engfuncs.set_model(monster->edict(), model);
  if (GenericModelCentred(model)) {
    UTIL_SetSize(pev, Vector(-16, -16, -36), Vector(16, 16, 36));
  } else {
    UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  }
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  monster->m_bloodColor = BLOOD_COLOR_RED;
  pev->health = 8;
  monster->m_flFieldOfView = 0.5f;
  monster->m_MonsterState = MS_NONE;
  monster->MonsterInit();
}

// Spawn flag 4: neither solid nor hurt; else, where `unhurtFlag` counts, not
// hurt.
void KeepFromHarm(CBaseMonster *monster, bool unhurtFlag) {
  entvars_t *pev = monster->pev;
  if (pev->spawnflags & SF_GENERICMONSTER_NOTSOLID) {
    pev->solid = SOLID_NOT;
    pev->takedamage = DAMAGE_NO;
  } else if (unhurtFlag && (pev->spawnflags & SF_GENERICMONSTER_UNHURT)) {
    pev->takedamage = DAMAGE_NO;
  }
}

#ifndef VT_HOLLOWMERE
class CPlayerMonster : public CGenericMonster {
 public:
  void Spawn() override { SpawnWithModel(kPlayerMonsterModel); }
  void Precache() override { g_engfuncs.precache_model(kPlayerMonsterModel); }
};
#endif

LINK_ENTITY_TO_CLASS(monster_generic, CGenericMonster)
LINK_ENTITY_TO_CLASS(monster_player, CPlayerMonster)

#ifndef VT_HOLLOWMERE
void CGenericMonster::SpawnWithModel(const char *model) {
  SpawnPlainMonster(this, model);
  SetUpHead();
  KeepFromHarm(this, false);
}
#endif

// The stock generic monster keeps its head still and saves no fields of its
// own; a library may turn its head towards whom it speaks to.
#ifndef VT_HOLLOWMERE
VT_REPLACEABLE void CGenericMonster::SetUpHead() {}
#endif

// The framework's generic monster saves its own record (its layer); here
// Save is the stock class's key function.
#ifndef VT_FRAMEWORK
int CGenericMonster::Save(CSave &save) {
  if (!CBaseMonster::Save(save)) return 0;
  return SaveOwnFields(save);
}
int CGenericMonster::Restore(CRestore &restore) {
  if (!CBaseMonster::Restore(restore)) return 0;
  return RestoreOwnFields(restore);
}
VT_REPLACEABLE int CGenericMonster::SaveOwnFields(CSave &) { return 1; }
VT_REPLACEABLE int CGenericMonster::RestoreOwnFields(CRestore &) { return 1; }
#endif
#ifndef VT_HOLLOWMERE
VT_REPLACEABLE void CGenericMonster::PlayScriptedSentence(const char *sentence, float duration, float volume,
                                                          float attenuation, int concurrent, CBaseEntity *listener) {
  CBaseMonster::PlayScriptedSentence(sentence, duration, volume, attenuation, concurrent, listener);
}
VT_REPLACEABLE void CGenericMonster::MonsterThink() { CBaseMonster::MonsterThink(); }
#endif
