// The framework's entities that act on the player: the freeze, and the
// status icon on the HUD.
#include <string>
#include <vector>

#include "kx_fixture.h"

extern "C" void player_freeze(entvars_t *pev);
extern "C" void hud_sprite(entvars_t *pev);

namespace {

class KxPlayerEntitiesTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["player_freeze"] = player_freeze;
    factories["hud_sprite"] = hud_sprite;
  }
  CBasePlayer *Ann() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1))); }
  bool Frozen() { return (Ann()->pev->flags & FL_FROZEN) != 0; }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 0.1f) host.runFrame(0.1f);
  }
};

TEST_F(KxPlayerEntitiesTest, TheFreezeTogglesOrHoldsForItsDelay) {
  StartWithPlayer({{{"classname", "player_freeze"}, {"targetname", "ice"}},
                   {{"classname", "player_freeze"}, {"targetname", "timed"}, {"delay", "3"}}});
  CBaseEntity *ice = Named("ice");
  CBaseEntity *timed = Named("timed");
  ASSERT_TRUE(ice && timed);
  CBasePlayer *ann = Ann();
  ann->pev->velocity = Vector(200, 0, 0);

  ice->Use(ann, ann, USE_TOGGLE, 0);
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(ann->pev->velocity, Vector(0, 0, 0));
  ice->Use(ann, ann, USE_ON, 0);
  EXPECT_TRUE(Frozen()) << "on against a frozen player does nothing";
  ice->Use(ann, ann, USE_TOGGLE, 0);
  EXPECT_FALSE(Frozen());
  ice->Use(ann, ann, USE_OFF, 0);
  EXPECT_FALSE(Frozen()) << "off against a free player does nothing";
  EXPECT_EQ(ice->GetState(), STATE_OFF);

  timed->Use(ann, ann, USE_TOGGLE, 0);
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(timed->GetState(), STATE_ON);
  Run(2.5f);
  EXPECT_TRUE(Frozen());
  Run(1.0f);
  EXPECT_FALSE(Frozen()) << "let go after 3 s";
  EXPECT_EQ(timed->GetState(), STATE_OFF);
}

TEST_F(KxPlayerEntitiesTest, TheHudSpriteShowsItselfOrWaitsForItsUse) {
  const std::string longName(100, 'x');
  StartWithPlayer({{{"classname", "hud_sprite"}, {"model", "dmg_rad"}, {"rendercolor", "255 16 0"}},
                   {{"classname", "hud_sprite"}, {"model", longName}, {"targetname", "icon"}}});
  messages.clear();
  Run(1.5f);
  EXPECT_TRUE(messages.decodedNamed("StatusIcon").empty());
  Run(1.0f);
  auto icons = messages.decodedNamed("StatusIcon");
  ASSERT_EQ(icons.size(), 1u) << "the untargeted icon, 2 s after the start";
  EXPECT_EQ(icons[0].integer("state"), 1);
  EXPECT_EQ(icons[0].text("sprite"), "dmg_rad");
  EXPECT_EQ(icons[0].integer("r"), 255);
  EXPECT_EQ(icons[0].integer("g"), 16);

  CBaseEntity *icon = Named("icon");
  ASSERT_NE(icon, nullptr);
  std::vector<int64_t> states;
  for (USE_TYPE type : {USE_ON, USE_ON, USE_TOGGLE, USE_OFF}) {
    messages.clear();
    icon->Use(Ann(), Ann(), type, 0);
    icons = messages.decodedNamed("StatusIcon");
    ASSERT_EQ(icons.size(), 1u) << "whatever the toggle";
    states.push_back(icons[0].integer("state"));
    EXPECT_LT(icons[0].text("sprite").size(), longName.size()) << "the name is bounded";
  }
  EXPECT_EQ(states, (std::vector<int64_t>{1, 1, 0, 0}));
}

}  // namespace
