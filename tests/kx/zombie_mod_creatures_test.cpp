// The zombie modification's own creatures in the creatures' test level: its
// zombies, helicopter, torch soldier, guards and scientist.
#include <string>
#include <vector>

#include "apache.h"
#include "creature_fixture.h"

extern "C" {
void monster_zombie_zazezu(entvars_t *pev);
void monster_zombie_gus(entvars_t *pev);
void monster_zombie_soldier(entvars_t *pev);
void monster_apache_blackop(entvars_t *pev);
void hvr_rocket_bo(entvars_t *pev);
void path_corner(entvars_t *pev);
void cycler_wreckage(entvars_t *pev);
}

namespace {

class KxModCreatureTest : public KxCreatureTest {
 protected:
  void SetUp() override {
    KxCreatureTest::SetUp();
    factories.insert({{"monster_zombie_zazezu", monster_zombie_zazezu},
                      {"monster_zombie_gus", monster_zombie_gus},
                      {"monster_zombie_soldier", monster_zombie_soldier},
                      {"monster_apache_blackop", monster_apache_blackop},
                      {"hvr_rocket_bo", hvr_rocket_bo},
                      {"path_corner", path_corner},
                      {"cycler_wreckage", cycler_wreckage}});
    static const std::vector<creature_level::Sequence> kRisen = {
        {"idle", ACT_IDLE, 10, true},       {"walk", ACT_WALK, 10, true, 40},
        {"attack1", ACT_MELEE_ATTACK1, 10}, {"flinch", ACT_SMALL_FLINCH, 5},
        {"die", ACT_DIESIMPLE, 5},
    };
    for (const char *model : {"models/zombie_zazezu.mdl", "models/zombie_gus.mdl", "models/zombie_soldier.mdl"})
      creature_level::AddModel(host, model, Vector(0, 0, 64), kRisen, {});
  }

  // A black-ops gunship on the stock gunship's test model (its gun
  // controllers and attachments), flying its chain from "p1".
  static Keys Gunship(const Vector &at) {
    return At("monster_apache_blackop", at, {{"model", "models/apache.mdl"}, {"target", "p1"}});
  }
  static Keys Corner(const char *name, const Vector &at, const char *next) {
    return At("path_corner", at, {{"targetname", name}, {"target", next}});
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

// Rockets leave in pairs while it sees the player, but on the easiest skill
// none once its gun has opened up.
TEST_F(KxModCreatureTest, AGunshipFiresNoSalvoOnTheEasiestSkill) {
  for (const int skill : {2, 1}) {
    SCOPED_TRACE(skill);
    console.set("skill", std::to_string(skill).c_str());
    console.set("sk_apache_blackop_health2", "250");
    console.set("sk_apache_blackop_health1", "250");
    host.forgetLevel();
    // An open field: a floor only.
    host.worldBoxes.push_back({Vector(-8192, -8192, -64), Vector(8192, 8192, 0)});
    StartWithPlayer({Gunship(Vector(-2500, 0, 300)), Corner("p1", Vector(2500, 0, 300), "p2"),
                     Corner("p2", Vector(-2500, 0, 300), "p1")});
    CBaseEntity *player = UTIL_PlayerByIndex(1);
    player->pev->takedamage = DAMAGE_NO;
    UTIL_SetOrigin(player->pev, Vector(0, 0, 37));
    CApache *gunship = First<CApache>("monster_apache_blackop");
    int launches = 0;
    float firstShot = 0;
    for (int i = 0; i < 600; ++i) {
      const int rockets = gunship->m_iRockets;
      const int shots = Heard("turret/tu_fire1.wav");
      RunFrame();
      if (firstShot == 0 && Heard("turret/tu_fire1.wav") > shots) firstShot = gpGlobals->time;
      if (gunship->m_iRockets != rockets && firstShot > 0) ++launches;
    }
    ASSERT_GT(firstShot, 0) << "the gun never fired";
    if (skill == 1) {
      EXPECT_EQ(launches, 0);
    } else {
      EXPECT_GT(launches, 0);
    }
  }
  console.set("skill", "1");
}

// Its own rocket, launched 150 units a second faster than itself after the
// launch smoke, does it no harm; a blast from elsewhere does double.
TEST_F(KxModCreatureTest, AGunshipsOwnRocketDoesItNoHarm) {
  console.set("sk_apache_blackop_health1", "250");
  Start({Gunship(Vector(0, 0, 300))});
  CApache *gunship = First<CApache>("monster_apache_blackop");
  EXPECT_FLOAT_EQ(gunship->pev->health, 250);
  gunship->pev->velocity = Vector(10, 0, 0);
  messages.messages.clear();
  gunship->FireRocket();
  CBaseEntity *rocket = First<CBaseEntity>("hvr_rocket_bo");
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->pev->velocity, Vector(160, 0, 0));
  EXPECT_EQ(Lights(), 0) << "no launch light";
  EXPECT_EQ(gunship->TakeDamage(rocket->pev, rocket->pev, 100, DMG_BLAST), 0);
  EXPECT_FLOAT_EQ(gunship->pev->health, 250);
  gunship->TakeDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)), 40, DMG_BLAST);
  EXPECT_FLOAT_EQ(gunship->pev->health, 170);
}

// Its crash leaves wreckage only where it lies on the ground.
TEST_F(KxModCreatureTest, AGunshipLeavesWreckageOnlyOnTheGround) {
  for (const bool grounded : {true, false}) {
    SCOPED_TRACE(grounded);
    Level({Gunship(Vector(0, 0, 300))});
    CApache *gunship = First<CApache>("monster_apache_blackop");
    gunship->Killed(gunship->pev, GIB_NORMAL);
    gunship->m_flNextRocket = gpGlobals->time;
    if (grounded) gunship->pev->flags |= FL_ONGROUND;
    gunship->DyingThink();
    EXPECT_EQ(Count("cycler_wreckage"), grounded ? 1 : 0);
  }
}

// Past the last corner of its chain it makes for the first one again.
TEST_F(KxModCreatureTest, AGunshipFliesItsChainAgainFromItsEnd) {
  Start({Gunship(Vector(0, 0, 300)), Corner("p1", Vector(600, 0, 300), "p2"), Corner("p2", Vector(0, 0, 300), "")});
  CApache *gunship = First<CApache>("monster_apache_blackop");
  gunship->HuntThink();
  EXPECT_EQ(gunship->m_hGoalEnt.Get(), Named("p1")->edict());
  gunship->m_hGoalEnt = Named("p2");
  gunship->m_posDesired = Named("p2")->pev->origin;
  gunship->HuntThink();
  EXPECT_EQ(gunship->m_hGoalEnt.Get(), nullptr);
  gunship->HuntThink();
  EXPECT_EQ(gunship->m_hGoalEnt.Get(), Named("p1")->edict());
}

}  // namespace
