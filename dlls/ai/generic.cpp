// Plain monsters for scripted scenes: any model the map names, or the
// player's. They run the plain monster AI and hear nothing.
#include "basemonster.h"
#include "util.h"

namespace {

enum { SF_GENERICMONSTER_NOTSOLID = 4 };

constexpr int kRedBlood = 247;
constexpr char kPlayerModel[] = "models/player.mdl";

// Human models stand centred on their origin; any other stands on it.
bool CentredModel(const char *model) { return FStrEq(model, kPlayerModel) || FStrEq(model, "models/holo.mdl"); }

}  // namespace

class CGenericMonster : public CBaseMonster {
 public:
  void Spawn() override { SpawnWithModel(STRING(pev->model)); }
  void Precache() override { g_engfuncs.precache_model(STRING(pev->model)); }
  int Classify() override { return CLASS_PLAYER_ALLY; }
  void SetYawSpeed() override { pev->yaw_speed = 90; }
  void HandleAnimEvent(MonsterEvent_t *event) override { CBaseMonster::HandleAnimEvent(event); }
  int ISoundMask() override { return 0; }

 protected:
  void SpawnWithModel(const char *model);
};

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
  if (pev->spawnflags & SF_GENERICMONSTER_NOTSOLID) {
    pev->solid = SOLID_NOT;
    pev->takedamage = DAMAGE_NO;
  }
}
