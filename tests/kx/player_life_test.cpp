// The framework's player life: 120 health, the red of death and its lifting.
#include <vector>

#include "kx_fixture.h"

extern "C" void info_intermission(entvars_t *pev);
extern "C" void info_player_deathmatch(entvars_t *pev);
extern "C" void multisource(entvars_t *pev);

namespace {

struct Fade {
  int64_t duration, hold, flags, r, g, b, alpha;
  bool operator==(const Fade &o) const {
    return duration == o.duration && hold == o.hold && flags == o.flags && r == o.r && g == o.g && b == o.b &&
           alpha == o.alpha;
  }
};

// Seconds on the wire: 4.12 fixed point.
constexpr int64_t Seconds(int s) { return int64_t{s} << 12; }
const Fade kDeathFade{Seconds(10), Seconds(15), 5, 128, 0, 0, 200};
const Fade kClearingFade{Seconds(1), Seconds(15), 5, 128, 0, 0, 0};

class KxPlayerLifeTest : public KxFixture {
 protected:
  std::vector<Fade> Fades() const {
    std::vector<Fade> fades;
    for (const auto &m : messages.decodedNamed("ScreenFade"))
      fades.push_back({m.integer("duration"), m.integer("holdtime"), m.integer("flags"), m.integer("r"),
                       m.integer("g"), m.integer("b"), m.integer("a")});
    return fades;
  }
  CBasePlayer *Ann() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1))); }
  void SetUp() override {
    KxFixture::SetUp();
    factories["info_intermission"] = info_intermission;
    factories["info_player_deathmatch"] = info_player_deathmatch;
    factories["multisource"] = multisource;
  }
  // A deathmatch player killed by the world.
  CBasePlayer *Killed(std::vector<Keys> map) {
    console.set("deathmatch", "1");
    console.set("mp_forcerespawn", "0");
    StartWithPlayer(std::move(map));
    CBasePlayer *ann = Ann();
    if (!ann) return nullptr;
    ann->pev->armorvalue = 0;
    ann->TakeDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)), 125, DMG_GENERIC);
    return ann->pev->deadflag != DEAD_NO ? ann : nullptr;
  }
};

TEST_F(KxPlayerLifeTest, SpawnLiftsTheRedThatDeathBrings) {
  console.set("deathmatch", "1");
  console.set("mp_forcerespawn", "0");
  StartWithPlayer({{{"classname", "info_intermission"}, {"origin", "512 512 512"}}});
  CBasePlayer *ann = Ann();
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->pev->health, 120);
  EXPECT_EQ(ann->pev->max_health, 120);
  EXPECT_EQ(Fades(), std::vector<Fade>{kClearingFade}) << "also on the first spawn";

  messages.clear();
  ann->pev->armorvalue = 0;
  ann->TakeDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)), 125, DMG_GENERIC);
  ASSERT_NE(ann->pev->deadflag, DEAD_NO);
  ASSERT_FALSE(messages.messages.empty());
  EXPECT_EQ(messages.messages.front().name, "ScreenFade") << "the first thing the blow sends";
  // The blow's red flash, then the death's red.
  const Fade kFlash{Seconds(1), Seconds(1), 0, 128, 0, 0, 255};
  EXPECT_EQ(Fades(), (std::vector<Fade>{kFlash, kDeathFade}));

  // The death camera starts once the body has fallen and 6 s more have
  // passed, and lifts the red.
  messages.clear();
  for (int i = 0; i < 300 && Fades().empty(); ++i) RunFrame();
  EXPECT_TRUE(ann->m_afPhysicsFlags & PFLAG_OBSERVER);
  EXPECT_EQ(Fades(), std::vector<Fade>{kClearingFade});
}

// A deathmatch spot whose master is off reports itself off and is passed
// over; the player always spawns at the other.
TEST_F(KxPlayerLifeTest, ASpotThatIsOffIsPassedOver) {
  console.set("deathmatch", "1");
  StartWithPlayer({{{"classname", "multisource"}, {"targetname", "gate"}},
                   {{"classname", "info_player_deathmatch"}, {"origin", "512 0 -1000"}, {"master", "gate"}},
                   {{"classname", "info_player_deathmatch"}, {"origin", "-512 0 -1000"}}});
  CBasePlayer *ann = Ann();
  ASSERT_NE(ann, nullptr);
  for (int spawn = 0; spawn < 8; ++spawn) {
    EXPECT_EQ(ann->pev->origin.x, -512) << spawn;
    ann->Spawn();
  }
}

// The death camera watches from where the player fell: with an intermission
// spot the player becomes an observer of his death in place, unseen and
// untouchable; without one he stays as he is, and each pass of the death
// think lifts the red again.
class KxDeathCameraTest : public KxPlayerLifeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KxDeathCameraTest, StaysWhereThePlayerFell) {
  const bool spot = GetParam();
  std::vector<Keys> map;
  if (spot) map.push_back({{"classname", "info_intermission"}, {"origin", "512 512 512"}});
  CBasePlayer *ann = Killed(map);
  ASSERT_NE(ann, nullptr);
  messages.clear();
  for (int i = 0; i < 300 && Fades().empty(); ++i) {
    messages.clear();
    RunFrame();
  }
  ASSERT_EQ(Fades(), std::vector<Fade>{kClearingFade});
  const Vector fell = ann->pev->origin;
  if (spot) {
    EXPECT_EQ(ann->pev->solid, SOLID_NOT);
    EXPECT_EQ(ann->pev->takedamage, DAMAGE_NO);
    EXPECT_EQ(ann->pev->modelindex, 0);
  }
  messages.clear();
  for (int i = 0; i < 5; ++i) RunFrame();
  if (spot) {
    EXPECT_EQ(ann->pev->origin, fell) << "not moved to the spot";
  }
  EXPECT_EQ((ann->m_afPhysicsFlags & PFLAG_OBSERVER) != 0, spot);
  EXPECT_EQ(Fades().size(), spot ? 0u : 5u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAnIntermissionSpot, KxDeathCameraTest, ::testing::Bool());

}  // namespace
