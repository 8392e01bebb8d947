// The bloater: a floating alien that lives on the monster framework alone. It
// never attacks from range and makes no voice sounds.
#include "basemonster.h"
#include "monsters.h"
#include "util.h"

// Sets up a floating monster and leaves its thinking, movement and dying to CBaseMonster. Damage
// passes through TakeDamage, which calls the PainSound hook, silent here, before the base class
// deals with the hit. Attacks are held back at two points: both range checks answer 0, and
// HandleAnimEvent drops event 1 of the model.
class CBloater : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override { g_engfuncs.precache_model(CreatureModel("models/floater.mdl")); }
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float, float) override { return 0; }
  int CheckRangeAttack2(float, float) override { return 0; }
  void SetYawSpeed() override { pev->yaw_speed = 120; }
  void AlertSound() override {}
  void IdleSound() override {}
  void PainSound() override {}
};

LINK_ENTITY_TO_CLASS(monster_bloater, CBloater)

namespace {

enum { BLOATER_AE_ATTACK_MELEE1 = 1 };

}  // namespace

void CBloater::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/floater.mdl"));
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_FLY;
  // OR-ed in, so flags the map has set on the entity stay.
  pev->spawnflags |= MONSTER_SF_WAIT_UNTIL_SEEN;
  m_bloodColor = LargeAlienBlood(this);
  pev->health = 40;
  pev->view_ofs = Vector(0, 0, 28);
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  // Comes after size, health, view and state are set, so the shared setup starts from this
  // monster's own values.
  MonsterInit();
}

int CBloater::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  PainSound();
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

// Its model's attack event does nothing.
void CBloater::HandleAnimEvent(MonsterEvent_t *event) {
  if (event->event != BLOATER_AE_ATTACK_MELEE1) CBaseMonster::HandleAnimEvent(event);
}
