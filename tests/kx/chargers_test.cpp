// The framework's chargers and batteries: a light style that shows the
// charge, the refusal of a full suit, the state a charger reports, and
// batteries that fill the suit to 200, and the suit a dead player cannot
// put on.
#include <string>
#include <utility>
#include <vector>

#include "chargers.h"
#include "items.h"
#include "kx_fixture.h"
#include "sentences.h"

extern "C" void func_recharge(entvars_t *pev);
extern "C" void item_battery(entvars_t *pev);
extern "C" void item_airtank(entvars_t *pev);
extern "C" void item_suit(entvars_t *pev);

namespace {

constexpr int kSuitBit = static_cast<int>(1u << 31);

class KxChargerTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["func_recharge"] = func_recharge;
    factories["item_battery"] = item_battery;
    factories["item_airtank"] = item_airtank;
    factories["item_suit"] = item_suit;
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
  }

  CBasePlayer *Ann() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1))); }

  // The use key held on the charger for `seconds`, with frames running.
  void Hold(CWallCharger *charger, CBasePlayer *player, float seconds) {
    for (float held = 0; held < seconds; held += 0.05f) {
      charger->Use(player, player, USE_SET, 1);
      host.runFrame(0.05f);
    }
  }
};

TEST_F(KxChargerTest, TheLightStyleShowsTheChargeAndTheStateTheLoop) {
  console.set("deathmatch", "1");
  StartWithPlayer({{{"classname", "func_recharge"}, {"model", "*1"}, {"targetname", "wall"}, {"style", "33"}},
                   {{"classname", "func_recharge"}, {"model", "*1"}, {"targetname", "back"}, {"style", "-34"}}});
  auto *wall = static_cast<CWallCharger *>(Named("wall"));
  auto *back = static_cast<CWallCharger *>(Named("back"));
  ASSERT_TRUE(wall && back);
  EXPECT_EQ(messages.lightStyles[33], "a");
  EXPECT_EQ(messages.lightStyles[34], "z");
  EXPECT_EQ(wall->GetState(), STATE_ON);

  CBasePlayer *ann = Ann();
  ann->pev->weapons |= kSuitBit;
  ann->pev->armorvalue = 0;
  wall->m_iJuice = back->m_iJuice = 10;
  Hold(wall, ann, 0.3f);
  EXPECT_EQ(wall->m_iOn, 1);
  EXPECT_EQ(wall->GetState(), STATE_ON) << "the start sound, no loop yet";
  Hold(wall, ann, 0.4f);
  EXPECT_EQ(wall->m_iOn, 2);
  EXPECT_EQ(wall->GetState(), STATE_IN_USE);
  EXPECT_EQ(messages.lightStyles[33], "a");
  Hold(wall, ann, 1.0f);
  EXPECT_EQ(wall->m_iJuice, 0);
  EXPECT_EQ(wall->GetState(), STATE_OFF);
  EXPECT_EQ(messages.lightStyles[33], "z") << "empty";

  Hold(back, ann, 1.5f);
  EXPECT_EQ(back->m_iJuice, 0);
  EXPECT_EQ(messages.lightStyles[34], "a");

  // Released, the chargers refill after the rules' delay.
  for (int i = 0; i < 40; ++i) host.runFrame(1.0f);
  EXPECT_GT(wall->m_iJuice, 0);
  EXPECT_EQ(wall->GetState(), STATE_ON);
  EXPECT_EQ(messages.lightStyles[33], "a");
  EXPECT_EQ(messages.lightStyles[34], "z");
}

TEST_F(KxChargerTest, TheFixRefusesOnlyAFullSuitOfTwoHundred) {
  console.set("chargerfix", "1");
  StartWithPlayer({{{"classname", "func_recharge"}, {"model", "*1"}, {"targetname", "wall"}}});
  auto *wall = static_cast<CWallCharger *>(Named("wall"));
  ASSERT_NE(wall, nullptr);
  CBasePlayer *ann = Ann();
  ann->pev->weapons |= kSuitBit;
  wall->m_iJuice = 10;
  const int juice = wall->m_iJuice;

  ann->pev->armorvalue = 200;
  Hold(wall, ann, 0.2f);
  EXPECT_EQ(wall->m_iOn, 0) << "refused";

  ann->pev->armorvalue = 150;
  Hold(wall, ann, 0.2f);
  EXPECT_NE(wall->m_iOn, 0) << "served";
  EXPECT_EQ(ann->pev->armorvalue, 150) << "but nothing above 100 is charged";
  EXPECT_EQ(wall->m_iJuice, juice);
}

TEST_F(KxChargerTest, BatteriesFillTheSuitToTwoHundredWithTheMapsAmount) {
  host.worldBoxes.push_back({Vector(-512, -512, -1100), Vector(512, 512, -1000)});
  StartWithPlayer({{{"classname", "item_battery"}, {"targetname", "cell"}, {"armorvalue", "75"}, {"origin", "0 0 -990"}},
                   {{"classname", "item_battery"}, {"targetname", "plain"}, {"origin", "40 0 -990"}}});
  CBasePlayer *ann = Ann();
  gSkillData.sk_battery = 15;
  struct Case {
    const char *battery;
    bool suit;
    float before, after;
  };
  for (const Case c : {Case{"cell", true, 150, 200}, Case{"cell", true, 200, 200}, Case{"cell", false, 0, 0},
                       Case{"cell", true, 10, 85}, Case{"plain", true, 190, 200}}) {
    SCOPED_TRACE(std::string(c.battery) + " " + std::to_string(c.before));
    auto *battery = static_cast<CItem *>(Named(c.battery));
    ASSERT_NE(battery, nullptr);
    if (c.suit)
      ann->pev->weapons |= kSuitBit;
    else
      ann->pev->weapons &= ~kSuitBit;
    ann->pev->armorvalue = c.before;
    const int taken = battery->MyTouch(ann);
    EXPECT_EQ(ann->pev->armorvalue, c.after);
    EXPECT_EQ(taken != 0, c.after != c.before);
  }
}

// The suit lying in the world is put on by the living only.
TEST_F(KxChargerTest, TheSuitIsNotPutOnByADeadPlayer) {
  host.worldBoxes.push_back({Vector(-512, -512, -1100), Vector(512, 512, -1000)});
  StartWithPlayer({{{"classname", "item_suit"}, {"targetname", "suit"}, {"origin", "0 0 -990"}}});
  CBasePlayer *ann = Ann();
  auto *suit = static_cast<CItem *>(Named("suit"));
  ASSERT_NE(suit, nullptr);
  ann->pev->weapons &= ~kSuitBit;
  ann->pev->deadflag = DEAD_DYING;
  EXPECT_EQ(suit->MyTouch(ann), 0);
  EXPECT_FALSE(ann->pev->weapons & kSuitBit);
  ann->pev->deadflag = DEAD_NO;
  EXPECT_NE(suit->MyTouch(ann), 0);
  EXPECT_TRUE(ann->pev->weapons & kSuitBit);
}

// The suit tells the charge a battery leaves in steps of five per cent of
// its 200: 100 is half, step 9; the whole is step 19. (The fixture runs no
// player think: the report stays queued.)
TEST_F(KxChargerTest, TheSuitTellsTheChargeOfItsTwoHundred) {
  // The first sentence is never queued: its number 0 marks an empty place.
  host.files.addFile("sound/sentences.txt", "HEV_AAx a\nHEV_9P a\nHEV_19P a\n");
  host.worldBoxes.push_back({Vector(-512, -512, -1100), Vector(512, 512, -1000)});
  StartWithPlayer({{{"classname", "item_battery"}, {"targetname", "plain"}, {"origin", "40 0 -990"}}});
  auto *battery = static_cast<CItem *>(Named("plain"));
  ASSERT_NE(battery, nullptr);
  CBasePlayer *ann = Ann();
  ann->pev->weapons |= kSuitBit;
  gSkillData.sk_battery = 15;
  for (const auto &[before, sentence] : {std::pair<float, const char *>{85, "!HEV_9P"}, {185, "!HEV_19P"}}) {
    SCOPED_TRACE(before);
    ann->SetSuitUpdate(nullptr, 0, 0);  // nothing queued
    ann->pev->armorvalue = before;
    ASSERT_NE(battery->MyTouch(ann), 0);
    std::vector<int> queued;
    for (int entry : ann->m_rgSuitPlayList)
      if (entry) queued.push_back(entry);
    EXPECT_EQ(queued, std::vector<int>{SENTENCEG_Lookup(sentence, nullptr)});
  }
}

// An air tank gives a player 12 s of air and fires its targets (toggle, 1);
// empty, it only hisses; 30 s later it is full again and fires them (toggle,
// 0).
TEST_F(KxChargerTest, AnAirTankGivesAirAndRefillsAfterThirtySeconds) {
  StartWithPlayer({{{"classname", "item_airtank"}, {"targetname", "tank"}, {"target", "pump"}, {"origin", "0 0 0"}},
                   Recorder("pump")});
  CBaseEntity *tank = Named("tank");
  CBasePlayer *ann = Ann();
  ASSERT_NE(tank, nullptr);
  const float now = gpGlobals->time;
  tank->Touch(ann);
  EXPECT_FLOAT_EQ(ann->pev->air_finished, now + 12);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].type, USE_TOGGLE);
  EXPECT_FLOAT_EQ(CKxRecorder::sUses[0].value, 1);
  EXPECT_EQ(static_cast<CAirtank *>(tank)->m_state, 0);

  ann->pev->air_finished = 0;
  messages.sounds.clear();
  tank->Touch(ann);
  EXPECT_FLOAT_EQ(ann->pev->air_finished, 0) << "empty";
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sample, "player/pl_swim2.wav");

  while (gpGlobals->time < now + 29.9f) RunFrame();
  EXPECT_EQ(CKxRecorder::sUses.size(), 1u) << "not yet";
  for (int i = 0; i < 3; ++i) RunFrame();
  ASSERT_EQ(CKxRecorder::sUses.size(), 2u);
  EXPECT_FLOAT_EQ(CKxRecorder::sUses[1].value, 0);
  tank->Touch(ann);
  EXPECT_FLOAT_EQ(ann->pev->air_finished, gpGlobals->time + 12) << "full again";
}

}  // namespace
