// The zombie modification's own creatures in the creatures' test level: its
// zombies, helicopter, torch soldier, guards and scientist.
#include <string>
#include <vector>

#include "creature_fixture.h"

extern "C" {
void monster_zombie_zazezu(entvars_t *pev);
void monster_zombie_gus(entvars_t *pev);
void monster_zombie_soldier(entvars_t *pev);
}

namespace {

class KxModCreatureTest : public KxCreatureTest {
 protected:
  void SetUp() override {
    KxCreatureTest::SetUp();
    factories.insert({{"monster_zombie_zazezu", monster_zombie_zazezu},
                      {"monster_zombie_gus", monster_zombie_gus},
                      {"monster_zombie_soldier", monster_zombie_soldier}});
    static const std::vector<creature_level::Sequence> kRisen = {
        {"idle", ACT_IDLE, 10, true},       {"walk", ACT_WALK, 10, true, 40},
        {"attack1", ACT_MELEE_ATTACK1, 10}, {"flinch", ACT_SMALL_FLINCH, 5},
        {"die", ACT_DIESIMPLE, 5},
    };
    for (const char *model : {"models/zombie_zazezu.mdl", "models/zombie_gus.mdl", "models/zombie_soldier.mdl"})
      creature_level::AddModel(host, model, Vector(0, 0, 64), kRisen, {});
  }
};

// Each zombie by its own model and skill values.
struct RisenRow {
  const char *classname;
  const char *model;
  const char *skill;  // the prefix of its skill variables
};

const RisenRow kRisenZombies[] = {
    {"monster_zombie_zazezu", "models/zombie_zazezu.mdl", "sk_zombie_zazezu"},
    {"monster_zombie_gus", "models/zombie_gus.mdl", "sk_zombie_gus"},
    {"monster_zombie_soldier", "models/zombie_soldier.mdl", "sk_zombie_soldier"},
};

// Its model, health, class and claws are its own, or the map's; it bleeds
// red; a claw deals its skill value cut to a whole number.
TEST_F(KxModCreatureTest, EachZombieByItsOwnModelSkillValuesAndTheMap) {
  for (const RisenRow &row : kRisenZombies) {
    SCOPED_TRACE(row.classname);
    const std::string skill = row.skill;
    console.set((skill + "_health1").c_str(), "77");
    console.set((skill + "_dmg_one_slash1").c_str(), "12.9");
    console.set((skill + "_dmg_both_slash1").c_str(), "30");
    Level({At(row.classname, Vector(0, 0, 8)), At("monster_headcrab", Vector(50, 0, 8))});
    CBaseMonster *zombie = First(row.classname);
    ASSERT_NE(zombie, nullptr);
    EXPECT_STREQ(STRING(zombie->pev->model), row.model);
    EXPECT_TRUE(WasPrecached(row.model));
    EXPECT_FLOAT_EQ(zombie->pev->health, 77);
    EXPECT_EQ(zombie->Classify(), CLASS_ALIEN_MONSTER);
    EXPECT_EQ(zombie->BloodColor(), 247);

    CBaseEntity *victim = First("monster_headcrab");
    victim->pev->health = 100;
    zombie->pev->angles = Vector(0, 0, 0);
    Event(zombie, 1);
    EXPECT_FLOAT_EQ(victim->pev->health, 88) << "12.9 deals 12";
    Event(zombie, 3);
    EXPECT_FLOAT_EQ(victim->pev->health, 58);

    Level({At(row.classname, Vector(0, 0, 8), {{"model", "models/custom.mdl"}, {"health", "500"}, {"m_iClass", "2"}})});
    zombie = First(row.classname);
    EXPECT_STREQ(STRING(zombie->pev->model), "models/custom.mdl");
    EXPECT_FALSE(WasPrecached(row.model));
    EXPECT_FLOAT_EQ(zombie->pev->health, 500);
    EXPECT_EQ(zombie->Classify(), 2);
  }
}

// A pure bullet does 0.3 of its damage and pushes the zombie away from the
// shooter; a bullet with another bit does all of it and pushes nothing.
TEST_F(KxModCreatureTest, AZombieShrugsOffAPureBulletWithAPush) {
  console.set("sk_zombie_gus_health1", "100");
  Level({At("monster_zombie_gus", Vector(0, 0, 8)), At("monster_headcrab", Vector(-200, 0, 8))});
  CBaseMonster *zombie = First("monster_zombie_gus");
  CBaseEntity *shooter = First("monster_headcrab");
  zombie->pev->velocity = Vector(0, 0, 0);
  zombie->TakeDamage(shooter->pev, shooter->pev, 20, DMG_BULLET);
  EXPECT_FLOAT_EQ(zombie->pev->health, 94);
  EXPECT_GT(zombie->pev->velocity.x, 0) << "pushed away from the shooter";

  zombie->pev->velocity = Vector(0, 0, 0);
  zombie->TakeDamage(shooter->pev, shooter->pev, 20, DMG_BULLET | DMG_SLASH);
  EXPECT_FLOAT_EQ(zombie->pev->health, 74);
  EXPECT_EQ(zombie->pev->velocity.x, 0);
}

}  // namespace
