// The black-ops soldier: the human soldier in black, with skill values of his
// own, a squad leader who reports a new enemy, and questions only other
// black-ops soldiers answer. He comes down a rope of his own and lies posed
// where a map puts his body.
#include "hgrunt.h"
#include "monsters.h"
#include "skilldata.h"

namespace {

constexpr int kBlackOpsDropGun = 11;     // animation event
constexpr int kBlackOpsKeepsGun = 1024;  // spawn flag

const SoldierKind kBlackOpsSoldier = {&skilldata_t::sk_hgrunt_blackop_health, &skilldata_t::sk_hgrunt_blackop_kick,
                               &skilldata_t::sk_hgrunt_blackop_pellets, &skilldata_t::sk_hgrunt_blackop_gspeed,
                               true};

// Who answers the black-ops soldiers' open question: 0 none, 1 a check, 2 a
// question.
int g_fGrunt_blackopQuestion;

}  // namespace

class CHGrunt_bo : public CHGrunt {
 public:
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void IdleSound() override { IdleChatter(g_fGrunt_blackopQuestion); }
  void HandleAnimEvent(MonsterEvent_t *event) override;
  const SoldierKind &Kind() const override { return kBlackOpsSoldier; }

  static TYPEDESCRIPTION m_SaveData[10];

 protected:
  const char *SoldierModel() override { return CreatureModel("models/blackop.mdl"); }
};

// The rope that lets a black-ops soldier down.
class CHGruntRepel_bo : public CHGruntRepel {
 protected:
  const char *RepelledClass() const override { return "monster_blackop"; }
};

// A black-ops soldier's body lies exactly as the map places it: it is never
// settled as a dead monster, so it neither falls nor takes a hull.
class CDeadHGrunt_ob : public CDeadHGrunt {
 public:
  void Spawn() override { LieAs("models/blackop.mdl"); }
};

LINK_ENTITY_TO_CLASS(monster_blackop, CHGrunt_bo)
LINK_ENTITY_TO_CLASS(monster_grunt_blackop, CHGruntRepel_bo)
LINK_ENTITY_TO_CLASS(monster_blackop_dead, CDeadHGrunt_ob)

TYPEDESCRIPTION CHGrunt_bo::m_SaveData[] = {
    DEFINE_FIELD(CHGrunt_bo, m_flNextGrenadeCheck, ftTime),   DEFINE_FIELD(CHGrunt_bo, m_flNextPainTime, ftTime),
    DEFINE_FIELD(CHGrunt_bo, m_flLastEnemySightTime, ftTime), DEFINE_FIELD(CHGrunt_bo, m_vecTossVelocity, ftVector),
    DEFINE_FIELD(CHGrunt_bo, m_fThrowGrenade, ftBoolean),     DEFINE_FIELD(CHGrunt_bo, m_fStanding, ftBoolean),
    DEFINE_FIELD(CHGrunt_bo, m_fFirstEncounter, ftBoolean),   DEFINE_FIELD(CHGrunt_bo, m_cClipSize, ftInteger),
    DEFINE_FIELD(CHGrunt_bo, m_voicePitch, ftInteger),        DEFINE_FIELD(CHGrunt_bo, m_iSentence, ftInteger),
};

IMPLEMENT_SAVERESTORE(CHGrunt_bo, CSquadMonster)

// With spawn flag 1024 he keeps his gun in hand when he falls.
void CHGrunt_bo::HandleAnimEvent(MonsterEvent_t *event) {
  if (event->event == kBlackOpsDropGun && (pev->spawnflags & kBlackOpsKeepsGun)) return;
  CHGrunt::HandleAnimEvent(event);
}
