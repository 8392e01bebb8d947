// The framework's player life: 120 health, the red of death and its lifting.
#include <vector>

#include "kx_fixture.h"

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
};

TEST_F(KxPlayerLifeTest, SpawnLiftsTheRedThatDeathBrings) {
  console.set("deathmatch", "1");
  console.set("mp_forcerespawn", "0");
  StartWithPlayer();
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

}  // namespace
