// Plain monsters for scripted scenes: any model the map names, or the
// player's. They run the plain monster AI and hear nothing.
#include "generic.h"
#include "util.h"

namespace {

enum { SF_GENERICMONSTER_NOTSOLID = 4 };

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

// The stock generic monster keeps its head still and saves no fields of its
// own; a library may turn its head towards whom it speaks to.
VT_REPLACEABLE void CGenericMonster::SetUpHead() {}
VT_REPLACEABLE int CGenericMonster::Save(CSave &save) { return CBaseMonster::Save(save); }
VT_REPLACEABLE int CGenericMonster::Restore(CRestore &restore) { return CBaseMonster::Restore(restore); }
VT_REPLACEABLE void CGenericMonster::PlayScriptedSentence(const char *sentence, float duration, float volume,
                                                          float attenuation, int concurrent, CBaseEntity *listener) {
  CBaseMonster::PlayScriptedSentence(sentence, duration, volume, attenuation, concurrent, listener);
}
VT_REPLACEABLE void CGenericMonster::MonsterThink() { CBaseMonster::MonsterThink(); }
