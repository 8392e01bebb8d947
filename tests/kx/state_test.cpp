// Entities that keep states for masters and watchers: env_state with its
// delays, multisource with its members, watchers that combine states and the
// counter of named entities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_fixture.h"

// Plays small sets of entities in the test host and checks how those that hold a state change it,
// answer for it through GetState and fire others when it changes. A test starts a game from lists
// of keys, uses entities or sets states by hand, runs frames where an entity needs time to notice,
// and compares the result. Recorders work in both directions: the state set on them feeds the
// watchers, and the uses they receive land in one shared list, CKxRecorder::sUses, in firing
// order. Frame counts are therefore part of the expectations, since they decide which changes an
// entity sees separately.
extern "C" void env_state(entvars_t *pev);
extern "C" void multisource(entvars_t *pev);
extern "C" void watcher(entvars_t *pev);
extern "C" void watcher_count(entvars_t *pev);
extern "C" void multi_manager(entvars_t *pev);

namespace {

using Names = std::vector<std::string>;

class KxStateTest : public KxFixture {
 protected:
  // A class that a test here spawns needs its factory in this table. info_landmark and the
  // recorders are not entered, so they have to come from the fixture.
  void SetUp() override {
    KxFixture::SetUp();
    factories["env_state"] = env_state;
    factories["multisource"] = multisource;
    factories["watcher"] = watcher;
    factories["watcher_count"] = watcher_count;
    factories["multi_manager"] = multi_manager;
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
  }

  // The cast is unchecked: pass only names that belong to a recorder.
  CKxRecorder *Recorded(const char *name) { return static_cast<CKxRecorder *>(Named(name)); }

  std::vector<std::pair<std::string, USE_TYPE>> Uses() {
    std::vector<std::pair<std::string, USE_TYPE>> uses;
    for (const KxUse &use : CKxRecorder::sUses) uses.push_back({use.name, use.type});
    return uses;
  }
};

TEST_F(KxStateTest, EnvStateSwitchesAtOnceOrAfterItsDelay) {
  StartWithPlayer({Recorder("lamp"), Recorder("on"), Recorder("off"),
                   {{"classname", "env_state"}, {"targetname", "sw"}, {"target", "lamp"}, {"noise1", "on"},
                    {"noise2", "off"}, {"spawnflags", "2"}},
                   {{"classname", "env_state"}, {"targetname", "slow"}, {"target", "lamp"}, {"turnontime", "2"}}});
  CBaseEntity *sw = Named("sw");
  sw->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(sw->GetState(), STATE_ON);
  EXPECT_TRUE(host.hasAlert("DEBUG: env_state \"sw\" triggered, turned on"));
  // The entity is already on, so this use must fire nothing; the list compared below holds no
  // second pair for it.
  sw->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_TRUE(host.hasAlert("ignored trigger USE_ON; already on\n"));
  sw->Use(nullptr, nullptr, USE_TOGGLE, 0);
  using U = std::vector<std::pair<std::string, USE_TYPE>>;
  EXPECT_EQ(Uses(), (U{{"lamp", USE_ON}, {"on", USE_TOGGLE}, {"lamp", USE_OFF}, {"off", USE_TOGGLE}}));

  // The list is shared by all recorders, so the four uses of the first half must go before the
  // delayed one is counted.
  CKxRecorder::sUses.clear();
  CBaseEntity *slow = Named("slow");
  slow->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(slow->GetState(), STATE_TURN_ON);
  // A master passes only when fully on; STATE_TURN_ON still blocks.
  EXPECT_FALSE(UTIL_IsMasterTriggered(host.allocString("slow"), nullptr));
  // The two checks bracket the delay of 2 s: nothing has fired after 19 frames, and exactly one
  // use has by the 21st. Another frame length would need other counts.
  Frames(19);
  EXPECT_TRUE(CKxRecorder::sUses.empty());
  Frames(2);
  EXPECT_EQ(slow->GetState(), STATE_ON);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  // The use that started the delay had no activator, so the late firing names the env_state
  // itself.
  EXPECT_EQ(CKxRecorder::sUses[0].activator, slow);
  EXPECT_TRUE(UTIL_IsMasterTriggered(host.allocString("slow"), nullptr));
  // Without its debug flag it reports nothing of what it does.
  for (const auto &alert : host.alerts()) EXPECT_EQ(alert.text.find("\"slow\""), std::string::npos) << alert.text;
}

// Members are what targets the source and the managers that fire it; it is
// on while every member has pressed it.
TEST_F(KxStateTest, MultisourceFollowsItsMembers) {
  StartWithPlayer({Recorder("done"), Recorder("undone"),
                   {{"classname", "multisource"}, {"targetname", "src"}, {"target", "done"}, {"netname", "undone"}},
                   {{"classname", "multisource"}, {"targetname", "empty"}},
                   {{"classname", "info_landmark"}, {"targetname", "b1"}, {"target", "src"}},
                   {{"classname", "multi_manager"}, {"targetname", "mm"}, {"src", "0"}},
                   {{"classname", "info_landmark"}, {"targetname", "stranger"}}});
  CBaseEntity *src = Named("src");
  EXPECT_EQ(src->GetState(), STATE_OFF);  // not registered yet
  // Members are registered only once frames have run; uses sent earlier would not meet a complete
  // member list.
  Frames(2);
  // With no members there is nothing left to press, so the source counts as on.
  EXPECT_EQ(Named("empty")->GetState(), STATE_ON);
  src->Use(nullptr, Named("stranger"), USE_TOGGLE, 0);
  EXPECT_TRUE(host.hasAlert("multisource \"src\": Used by non-member info_landmark \"stranger\"\n"));
  // One of two members has pressed, b1 but not mm, so the source stays off.
  src->Use(nullptr, Named("b1"), USE_TOGGLE, 0);
  EXPECT_EQ(src->GetState(), STATE_OFF);
  // The manager reaches src through its key "src" with delay 0, so the second press arrives within
  // this call and no frame is needed.
  Named("mm")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(src->GetState(), STATE_ON);
  src->Use(nullptr, Named("b1"), USE_OFF, 0);
  EXPECT_EQ(src->GetState(), STATE_OFF);
  EXPECT_EQ(UsedNames(), (Names{"done", "undone"}));
}

TEST_F(KxStateTest, MultisourceWithThirtyTwoMembersWarns) {
  std::vector<Keys> entities{{{"classname", "multisource"}, {"targetname", "full"}}};
  // The landmarks need no targetname, as their target alone makes them members. Exactly 32 is
  // already enough for the warning.
  for (int i = 0; i < 32; ++i) entities.push_back({{"classname", "info_landmark"}, {"target", "full"}});
  StartWithPlayer(entities);
  Frames(2);
  EXPECT_TRUE(host.hasAlert("WARNING: There are too many entities targetting multisource \"full\". (limit is 32)\n"));
}

// Judging by the rows, 0 asks that all are on, 1 any, 2 not all, 3 none, 4 that the two differ and
// 5 that they agree. Logic 9 gives off even with both on, and a member that is still turning on
// does not count as on.
TEST_F(KxStateTest, WatcherLogicTable) {
  StartWithPlayer({Recorder("a"), Recorder("b")});
  CKxRecorder *a = Recorded("a");
  CKxRecorder *b = Recorded("b");
  struct Case {
    int logic;
    STATE a, b;
    bool result;
  } cases[] = {
      {0, STATE_ON, STATE_ON, true},   {0, STATE_ON, STATE_OFF, false},  {1, STATE_OFF, STATE_ON, true},
      {1, STATE_OFF, STATE_OFF, false}, {2, STATE_ON, STATE_OFF, true},  {2, STATE_ON, STATE_ON, false},
      {3, STATE_OFF, STATE_OFF, true}, {3, STATE_ON, STATE_OFF, false},  {4, STATE_ON, STATE_OFF, true},
      {4, STATE_ON, STATE_ON, false},  {5, STATE_ON, STATE_ON, true},    {5, STATE_OFF, STATE_ON, false},
      {9, STATE_ON, STATE_ON, false},  {0, STATE_TURN_ON, STATE_ON, false},
  };
  for (const Case &c : cases) {
    edict_t *e = host.createNamedEntity("watcher");
    ASSERT_NE(e, nullptr);
    CBaseEntity *w = CBaseEntity::Instance(e);
    // The key repeats to add one name each time. "missing" finds no entity and must be left out of
    // the result: counted as off, it would turn the first row, logic 0 with both on, into false.
    for (const char *key : {"a", "missing", "b"}) {
      KeyValueData kvd{"watcher", "m_iszWatch", key, 0};
      w->KeyValue(&kvd);
    }
    // Kept in a named string because the key data holds only a pointer to its characters.
    const std::string logicText = std::to_string(c.logic);
    KeyValueData logic{"watcher", "m_fLogic", logicText.c_str(), 0};
    w->KeyValue(&logic);
    a->state = c.a;
    b->state = c.b;
    // No frame runs after the states are set, so the watcher has to work out its answer from its
    // members at the moment it is asked.
    EXPECT_EQ(w->GetState() == STATE_ON, c.result) << c.logic << " " << c.a << " " << c.b;
    host.freeEntity(e);
  }
}

// Flags 1 and 4: toggles when the result becomes true, nothing when false.
// Watchers that watch each other answer without end.
TEST_F(KxStateTest, WatchersFireOnChangesAndEndWhenTheyWatchThemselves) {
  StartWithPlayer({Recorder("gen"), Recorder("alarm"),
                   {{"classname", "watcher"}, {"targetname", "w"}, {"target", "alarm"}, {"gen", "1"},
                    {"spawnflags", "5"}},
                   {{"classname", "watcher"}, {"targetname", "w1"}, {"w2", "1"}, {"m_fLogic", "3"}},
                   {{"classname", "watcher"}, {"targetname", "w2"}, {"w1", "1"}, {"w2#1", "1"}}});
  // Lets the watcher settle on "gen" being off, so that the switch below is a change.
  Frames(6);
  Recorded("gen")->state = STATE_ON;
  Frames(2);
  Recorded("gen")->state = STATE_OFF;
  Frames(2);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].type, USE_TOGGLE);
  EXPECT_EQ(CKxRecorder::sUses[0].activator, Named("w"));
  // Either state passes; what counts is that the call returns although w1 and w2 lead back to each
  // other.
  const STATE loop = Named("w1")->GetState();
  EXPECT_TRUE(loop == STATE_ON || loop == STATE_OFF);
}

// Limit 3 over counts 2, 3, 4, 2.
TEST_F(KxStateTest, CounterFiresWhenTheCountCrossesItsLimit) {
  StartWithPlayer({Recorder("below"), Recorder("reached"), Recorder("up"), Recorder("down"), Recorder("soldier"),
                   Recorder("soldier"),
                   {{"classname", "watcher_count"}, {"noise", "soldier"}, {"impulse", "3"}, {"netname", "below"},
                    {"message", "reached"}, {"noise1", "up"}, {"noise2", "down"}}});
  Frames(6);
  // The count starts at 2, below the limit, and finding it so is no crossing.
  EXPECT_TRUE(CKxRecorder::sUses.empty());
  std::vector<CBaseEntity *> added;
  for (int i = 0; i < 2; ++i) {
    edict_t *e = host.createNamedEntity("test_recorder");
    e->v.targetname = host.allocString("soldier");
    added.push_back(CBaseEntity::Instance(e));
    // Frames after each soldier make the counter see 3 and then 4. Adding both at once would show
    // a single rise.
    Frames(2);
  }
  // Both go before the next frame, so the count drops from 4 to 2 in one step and gives one
  // "below" and one "down".
  for (CBaseEntity *soldier : added) UTIL_Remove(soldier);
  Frames(2);
  // Count 3 gives "reached" and "up", 4 only "up", and 2 "below" and "down": the crossing fires
  // before the direction.
  EXPECT_EQ(UsedNames(), (Names{"reached", "up", "up", "below", "down"}));
}

}  // namespace
