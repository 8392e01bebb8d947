// Target texts with use-type prefixes and a named activator, kill targets,
// delayed firing and masters that are any entity with a state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_fixture.h"

// Starts small levels in the linked game, fires targets through FireTargets or a relay, and
// compares what reached the recorder entities with what was asked. The recorders share one static
// list of uses, which the base fixture empties before a test and the table-driven firing test
// empties again for each row. The masters' test uses a recorder the other way round, through the
// state it reports.
extern "C" void DelayedUse(entvars_t *pev);

namespace {

using Names = std::vector<std::string>;

// Fires its targets with its delay and kill target.
class CKxRelay : public CBaseDelay {};

class KxFiringTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    // Added after the base SetUp, which assigns the whole map and would drop earlier entries. The
    // lookup installed there searches the map at each call, so late names are found too.
    factories["test_relay"] = [](entvars_t *pev) { GetClassPtr(reinterpret_cast<CKxRelay *>(pev)); };
    factories["DelayedUse"] = DelayedUse;
  }
  // The cast is unchecked, so the name must be a test_recorder's; a name not found stays null.
  CKxRecorder *Recorded(const char *name) { return static_cast<CKxRecorder *>(Named(name)); }
};

TEST_F(KxFiringTest, PrefixesAndANamedActivator) {
  StartWithPlayer({Recorder("light1"), Recorder("door1"), Recorder("player1")});
  CBaseEntity *player1 = Named("player1");
  // A prefix outweighs the type asked for: "-door1(player1)" asked with USE_ON arrives as USE_OFF.
  // The name in brackets replaces the null activator passed in, and one that names nobody stops
  // the firing.
  struct Case {
    const char *text;
    USE_TYPE asked;
    const char *used;  // null: nothing fired
    USE_TYPE type;
    CBaseEntity *activator;
  } cases[] = {
      {"-light1", USE_TOGGLE, "light1", USE_OFF, nullptr},
      {"+light1", USE_TOGGLE, "light1", USE_ON, nullptr},
      {"door1(player1)", USE_TOGGLE, "door1", USE_TOGGLE, player1},
      {"-door1(player1)", USE_ON, "door1", USE_OFF, player1},
      {"door1(nobody)", USE_TOGGLE, nullptr, USE_OFF, nullptr},
      {"door1(player1", USE_TOGGLE, nullptr, USE_OFF, nullptr},
      {"light1", USE_NOT, nullptr, USE_OFF, nullptr},
  };
  for (const Case &c : cases) {
    CKxRecorder::sUses.clear();
    FireTargets(c.text, nullptr, nullptr, c.asked, 0.5f);
    if (!c.used) {
      EXPECT_TRUE(CKxRecorder::sUses.empty()) << c.text;
      continue;
    }
    // Ends the test on a wrong count, since the lines below index the first use.
    ASSERT_EQ(CKxRecorder::sUses.size(), 1u) << c.text;
    EXPECT_EQ(CKxRecorder::sUses[0].name, c.used) << c.text;
    EXPECT_EQ(CKxRecorder::sUses[0].type, c.type) << c.text;
    EXPECT_EQ(CKxRecorder::sUses[0].activator, c.activator) << c.text;
    EXPECT_EQ(CKxRecorder::sUses[0].value, 0.5f) << c.text;
  }
  EXPECT_TRUE(host.hasAlert("Missing ')' in target value \"door1(player1\""));
}

TEST_F(KxFiringTest, KillTargetGoesBeforeTheTargetAndUseKillRemoves) {
  StartWithPlayer({Recorder("victim"), Recorder("victim"), Recorder("door"),
                   {{"classname", "test_relay"}, {"targetname", "relay"}, {"target", "door"},
                    {"killtarget", "victim"}}});
  static_cast<CBaseDelay *>(Named("relay"))->SUB_UseTargets(nullptr, USE_ON, 0);
  EXPECT_EQ(Named("victim"), nullptr);  // both removed (their names cleared)
  EXPECT_EQ(UsedNames(), Names{"door"});
  EXPECT_TRUE(host.hasAlert("KillTarget: victim\n"));

  FireTargets("door", nullptr, nullptr, USE_KILL, 0);
  EXPECT_EQ(Named("door"), nullptr);
  // The list still holds the relay's firing; a second "door" would mean that USE_KILL had used it
  // as well.
  EXPECT_EQ(UsedNames(), Names{"door"});  // killed, not used
}

// The delayed firing keeps any activator and delivers value 0.
TEST_F(KxFiringTest, DelayedFiringKeepsItsActivator) {
  StartWithPlayer({Recorder("door"), Recorder("someone"),
                   {{"classname", "test_relay"}, {"targetname", "relay"}, {"target", "door"}, {"delay", "0.2"}}});
  CBaseEntity *someone = Named("someone");
  static_cast<CBaseDelay *>(Named("relay"))->SUB_UseTargets(someone, USE_ON, 0.5f);
  EXPECT_TRUE(CKxRecorder::sUses.empty());
  // Three frames of 0.1 s pass the relay's delay of 0.2 s.
  RunFrame();
  RunFrame();
  RunFrame();
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].activator, someone);
  EXPECT_EQ(CKxRecorder::sUses[0].type, USE_ON);
  EXPECT_EQ(CKxRecorder::sUses[0].value, 0.0f);
}

TEST_F(KxFiringTest, MastersAreEntitiesWithAState) {
  StartWithPlayer({Recorder("gate"), Recorder("who")});
  CKxRecorder *gate = Recorded("gate");
  auto unlocked = [&](const char *text, CBaseEntity *activator = nullptr) {
    return UTIL_IsMasterTriggered(host.allocString(text), activator);
  };
  // Only STATE_ON counts as on, so STATE_TURN_ON locks "gate" and opens "~gate". A master that
  // does not exist leaves things unlocked, with or without "~", while a missing bracket locks
  // them.
  struct Case {
    STATE state;
    const char *text;
    bool unlocked;
  } cases[] = {
      {STATE_ON, "gate", true},       {STATE_OFF, "gate", false},     {STATE_TURN_ON, "gate", false},
      {STATE_ON, "~gate", false},     {STATE_OFF, "~gate", true},     {STATE_TURN_ON, "~gate", true},
      {STATE_OFF, "nothing", true},   {STATE_OFF, "~nothing", true},  {STATE_ON, "gate(who)", true},
      {STATE_OFF, "gate(who", false}, {STATE_OFF, "none(who)", true},
  };
  for (const Case &c : cases) {
    gate->state = c.state;
    EXPECT_EQ(unlocked(c.text), c.unlocked) << c.text << " " << c.state;
  }
  EXPECT_TRUE(host.hasAlert("Master \"nothing\" not found!\n"));
  EXPECT_TRUE(host.hasAlert("Missing ')' in master \"gate(who\"\n"));
}

}  // namespace
