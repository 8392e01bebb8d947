// Beams of the framework in a running level: trip wires, healing beams,
// steady beams switched on and off, and a strike that comes only once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_fixture.h"

extern "C" void env_beam(entvars_t *pev);
extern "C" void env_laser(entvars_t *pev);

namespace {

constexpr int kTempEntity = 23;
constexpr int kBeamPoints = 0;

// Something that crosses beams and keeps count of the health it was given.
class CKxWalker : public CBaseEntity {
 public:
  float healed;
  int TakeHealth(float amount, int damage_bits) override {
    healed += amount;
    return 1;
  }
};

class KxBeamTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["env_beam"] = env_beam;
    factories["env_laser"] = env_laser;
  }

  static Keys Beam(const char *name, Keys extra) {
    Keys keys{{"classname", "env_beam"}, {"targetname", name}, {"LightningStart", "a"}, {"LightningEnd", "b"},
              {"texture", "sprites/laserbeam.spr"}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }

  std::vector<Keys> Ends() {
    return {{{"classname", "info_landmark"}, {"targetname", "a"}, {"origin", "0 0 0"}},
            {{"classname", "info_landmark"}, {"targetname", "b"}, {"origin", "200 0 0"}}};
  }

  CKxWalker *Walker(const Vector &origin) {
    CKxWalker *walker = Make<CKxWalker>("test_walker", "walker");
    walker->pev->solid = SOLID_BBOX;
    walker->pev->flags |= FL_MONSTER;
    UTIL_SetSize(walker->pev, Vector(-16, -16, -16), Vector(16, 16, 16));
    UTIL_SetOrigin(walker->pev, origin);
    return walker;
  }

  int Strikes() {
    int count = 0;
    for (const auto &m : messages.messages) count += m.type == kTempEntity && !m.payload.empty() && m.payload[0] == kBeamPoints;
    return count;
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
  }
};

// A trip beam fires once per crossing: not again while the walker stays.
TEST_F(KxBeamTest, TripBeamFiresOncePerCrossing) {
  std::vector<Keys> entities = Ends();
  entities.push_back(Beam("wire", {{"target", "alarm"}, {"spawnflags", "1"}}));
  entities.push_back(Recorder("alarm"));
  StartWithPlayer(entities);
  CKxWalker *walker = Walker(Vector(100, 0, 0));
  Frames(5);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"alarm"});
  EXPECT_EQ(CKxRecorder::sUses[0].activator, walker);
  UTIL_SetOrigin(walker->pev, Vector(100, 100, 0));
  Frames(3);
  UTIL_SetOrigin(walker->pev, Vector(100, 0, 0));
  Frames(3);
  EXPECT_EQ(CKxRecorder::sUses.size(), 2u);
  EXPECT_EQ(Named("wire")->pev->rendercolor, Vector(255, 255, 255));
}

// A laser with a target is a trip wire on the line from its start to its aim
// point: projected on past that point, its beam is stopped by what stands
// there, which trips nothing.
TEST_F(KxBeamTest, ALaserTripsOnlyOnTheLineToItsAimPoint) {
  std::vector<Keys> entities = Ends();
  entities.push_back({{"classname", "env_laser"}, {"targetname", "wire"}, {"spawnflags", "1"},
                      {"texture", "sprites/laserbeam.spr"}, {"LaserTarget", "b"}, {"m_iProjection", "1"},
                      {"target", "alarm"}});
  entities.push_back(Recorder("alarm"));
  StartWithPlayer(entities);
  CKxWalker *walker = Walker(Vector(400, 0, 0));
  Frames(3);
  EXPECT_NEAR(Named("wire")->pev->angles.x, 384, 0.5f) << "the beam ends at the walker beyond the aim point";
  EXPECT_TRUE(CKxRecorder::sUses.empty());
  UTIL_SetOrigin(walker->pev, Vector(100, 0, 0));
  Frames(3);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"alarm"}) << "once while it stays";
  EXPECT_EQ(CKxRecorder::sUses[0].activator, walker);
  UTIL_SetOrigin(walker->pev, Vector(100, 100, 0));
  Frames(2);
  UTIL_SetOrigin(walker->pev, Vector(100, 0, 0));
  Frames(2);
  EXPECT_EQ(CKxRecorder::sUses.size(), 2u) << "again after the line was clear";
}

// A filter by class name lets only that class trip it; a negative damage
// heals about a point per tenth of a second.
TEST_F(KxBeamTest, FiltersAndHealingBeams) {
  std::vector<Keys> entities = Ends();
  entities.push_back(Beam("picky", {{"target", "alarm"}, {"netname", "monster_zazezu"}, {"spawnflags", "1"}}));
  entities.push_back(Beam("balm", {{"damage", "-10"}, {"spawnflags", "1"}}));
  entities.push_back(Recorder("alarm"));
  StartWithPlayer(entities);
  CKxWalker *walker = Walker(Vector(100, 0, 0));
  Frames(11);
  EXPECT_TRUE(CKxRecorder::sUses.empty());
  EXPECT_NEAR(walker->healed, 10, 1.5f);
}

// Switched on it fires its targets with USE_ON and reports on; off, USE_OFF.
TEST_F(KxBeamTest, SteadyBeamSwitchesAndFiresItsTargets) {
  std::vector<Keys> entities = Ends();
  entities.push_back(Beam("ray", {{"target", "t"}}));
  entities.push_back(Recorder("t"));
  StartWithPlayer(entities);
  CBaseEntity *ray = Named("ray");
  EXPECT_EQ(ray->GetState(), STATE_OFF);
  EXPECT_NE(ray->pev->effects & EF_NODRAW, 0);
  ray->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(ray->GetState(), STATE_ON);
  EXPECT_EQ(ray->pev->effects & EF_NODRAW, 0);
  EXPECT_EQ(ray->pev->origin, Vector(0, 0, 0));
  EXPECT_EQ(ray->pev->angles, Vector(200, 0, 0));
  ray->Use(nullptr, nullptr, USE_TOGGLE, 0);
  ASSERT_EQ(CKxRecorder::sUses.size(), 2u);
  EXPECT_EQ(CKxRecorder::sUses[0].type, USE_ON);
  EXPECT_EQ(CKxRecorder::sUses[1].type, USE_OFF);
}

// A steady beam nobody can switch is on for good.
TEST_F(KxBeamTest, UnnamedSteadyBeamIsOn) {
  std::vector<Keys> entities = Ends();
  entities.push_back({{"classname", "env_beam"}, {"LightningStart", "a"}, {"LightningEnd", "b"},
                      {"texture", "sprites/laserbeam.spr"}});
  StartWithPlayer(entities);
  CBaseEntity *beam = UTIL_FindEntityByClassname(nullptr, "env_beam");
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->GetState(), STATE_ON);
  EXPECT_EQ(beam->pev->effects & EF_NODRAW, 0);
}

// "StrikeTime" -1 strikes once at the start, and once per switch on.
TEST_F(KxBeamTest, StrikeOnceDoesNotRepeat) {
  std::vector<Keys> entities = Ends();
  entities.push_back({{"classname", "env_beam"}, {"LightningStart", "a"}, {"LightningEnd", "b"},
                      {"texture", "sprites/laserbeam.spr"}, {"life", "1"}, {"StrikeTime", "-1"},
                      {"spawnflags", "1"}});
  entities.push_back(Beam("zap", {{"life", "1"}, {"StrikeTime", "-1"}, {"spawnflags", "2"}}));
  StartWithPlayer(entities);
  Frames(40);
  EXPECT_EQ(Strikes(), 1);
  Named("zap")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  Frames(20);
  EXPECT_EQ(Strikes(), 2);
}

}  // namespace
