// Automatic triggers, relays, multi managers, target changes and render
// copies.
#include "globalstate.h"
#include "world_fixture.h"

extern "C" {
void trigger_auto(entvars_t *pev);
void trigger_relay(entvars_t *pev);
void multi_manager(entvars_t *pev);
void trigger_changetarget(entvars_t *pev);
void env_render(entvars_t *pev);
}

namespace {

// The table of global states is a single object shared by the whole process, so a state set in one
// case would still be there in the next. Clearing it after each case lets the auto trigger test
// start from known states.
class RelayTest : public WorldFixture {
 protected:
  void TearDown() override { gGlobalState.ClearStates(); }
};

}  // namespace

// A relay replaces both the use type and the activator. It is used here with USE_ON by a player,
// yet the recorder must see the type chosen by "triggerstate" and the relay itself as activator
// and caller. "0" gives USE_OFF and "2" gives USE_TOGGLE, while "5" ends up as USE_ON just as "1"
// does.
TEST_F(RelayTest, TriggerStateChoosesTheUseTypeAndTheRelayIsTheActivator) {
  const struct {
    const char *state;  // null: no key
    USE_TYPE type;
  } kCases[] = {{nullptr, USE_OFF}, {"0", USE_OFF}, {"1", USE_ON}, {"2", USE_TOGGLE}, {"5", USE_ON}};
  for (const auto &c : kCases) {
    gUses.clear();
    Keys keys = {{"targetname", "relay"}, {"target", "door"}};
    // A missing key is a case of its own: the relay must fall back to USE_OFF without being given
    // any value.
    if (c.state) keys.push_back({"triggerstate", c.state});
    CUseRecorder *door = Make<CUseRecorder>("info_target", "door");
    edict_t *relay = Spawn(trigger_relay, "trigger_relay", keys);
    CFakePlayer *player = Make<CFakePlayer>("player");
    Object(relay)->Use(player, player, USE_ON, 1);
    ASSERT_EQ(gUses.size(), 1u) << (c.state ? c.state : "none");
    EXPECT_EQ(gUses[0].type, c.type) << (c.state ? c.state : "none");
    EXPECT_EQ(gUses[0].activator, Object(relay));
    EXPECT_EQ(gUses[0].caller, Object(relay));
    // The next round makes another "door". If this one stayed, both would record the use and the
    // size check would see 2 instead of 1.
    host.freeEntity(relay);
    host.freeEntity(door->edict());
  }
}

TEST_F(RelayTest, RelayFiringOnceRemovesItself) {
  Make<CUseRecorder>("info_target", "door");
  // Spawn flag 1 makes the relay remove itself after firing, so the use has to reach the target
  // before the entity goes.
  edict_t *relay = Spawn(trigger_relay, "trigger_relay", {{"target", "door"}, {"spawnflags", "1"}});
  Object(relay)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(gUses.size(), 1u);
  EXPECT_TRUE(Gone(relay));
}

// A relay ignores a use that arrives while it is still firing, which is what ends a loop. Without
// that, a and b would call each other until the stack ran out.
TEST_F(RelayTest, LoopedRelayChainsEndAfterOneRound) {
  // a -> b -> a, and a relay that names itself.
  edict_t *a = Spawn(trigger_relay, "trigger_relay", {{"targetname", "a"}, {"target", "b"}});
  Spawn(trigger_relay, "trigger_relay", {{"targetname", "b"}, {"target", "a"}});
  // The recorders are made after the relays, so a search for "b" meets the relay first. Using a
  // runs b's relay, which reaches a's relay (busy, so ignored) and then a's recorder. Only after
  // that does b's recorder get its use, hence the order a, b.
  Make<CUseRecorder>("info_target", "b");
  Make<CUseRecorder>("info_target", "a");
  Object(a)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"a", "b"}));  // b's relay comes first

  gUses.clear();
  // Here the second use comes from the relay's own search for "self". It is dropped, and the
  // search goes on to the recorder, which sees one use.
  edict_t *self = Spawn(trigger_relay, "trigger_relay", {{"targetname", "self"}, {"target", "self"}});
  Make<CUseRecorder>("info_target", "self");
  Object(self)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(gUses.size(), 1u);
  // The relay fires again once its own round is over.
  Object(self)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(gUses.size(), 2u);
}

// Three triggers cover the choices: no global state named, a state that is on, and a state that is
// known but off. The first two fire and the third stays silent.
TEST_F(RelayTest, AutoTriggerFiresShortlyAfterSpawnWhenItsGlobalStateIsOn) {
  gGlobalState.EntityAdd(host.allocString("power"), host.allocString("map"), GLOBAL_ON);
  gGlobalState.EntityAdd(host.allocString("dark"), host.allocString("map"), GLOBAL_OFF);
  Make<CUseRecorder>("info_target", "plain");
  Make<CUseRecorder>("info_target", "powered");
  Make<CUseRecorder>("info_target", "never");
  edict_t *plain = Spawn(trigger_auto, "trigger_auto", {{"target", "plain"}, {"triggerstate", "2"}});
  edict_t *once = Spawn(trigger_auto, "trigger_auto",
                        {{"target", "powered"}, {"globalstate", "power"}, {"spawnflags", "1"}});
  edict_t *off = Spawn(trigger_auto, "trigger_auto", {{"target", "never"}, {"globalstate", "dark"}});
  // Firing is put off to a think 0.1 s after spawn rather than done in the spawn itself, so
  // targets that come later in a map can exist by then.
  EXPECT_FLOAT_EQ(plain->v.nextthink, host.globals().time + 0.1f);

  RunSeconds(1);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"plain", "powered"}));
  EXPECT_EQ(gUses[0].type, USE_TOGGLE);
  EXPECT_EQ(gUses[1].type, USE_OFF);  // without "triggerstate"
  // Spawn flag 1 is what separates these two: the trigger without it stays in the world after
  // firing, while the other one's entity has been freed by the end of the run.
  EXPECT_FALSE(Gone(plain));
  EXPECT_TRUE(once->free);
  EXPECT_EQ(off->v.nextthink, 0);  // the state being off, nothing more is scheduled
}

// Each extra key of a multi manager is a target name and its value the delay in seconds. Targets
// go by delay, and equal delays keep the order of the keys, so a=2, b=0.5, c=0.5 must fire as b,
// c, a.
TEST_F(RelayTest, MultiManagerFiresByDelayInMapOrderAndIgnoresUsesWhileRunning) {
  for (const char *name : {"a", "b", "c"}) Make<CUseRecorder>("info_target", name);
  edict_t *manager =
      Spawn(multi_manager, "multi_manager", {{"targetname", "mm"}, {"a", "2"}, {"b", "0.5"}, {"c", "0.5"}});
  CFakePlayer *player = Make<CFakePlayer>("player");
  Object(manager)->Use(player, player, USE_ON, 0);
  Object(manager)->Use(player, player, USE_ON, 0);  // running: ignored

  RunSeconds(0.6f);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"b", "c"}));
  // Unlike a relay, the manager passes on the player who used it as activator and names itself
  // just as caller. The type is USE_TOGGLE although it was used with USE_ON.
  EXPECT_EQ(gUses[0].activator, player);
  EXPECT_EQ(gUses[0].caller, Object(manager));
  EXPECT_EQ(gUses[0].type, USE_TOGGLE);
  // This brings the clock to 2.1 s after the use, just past a's delay of 2. One entry for a also
  // shows that the second use started no round of its own.
  RunSeconds(1.5f);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"b", "c", "a"}));

  // Done: ready for the next use.
  gUses.clear();
  Object(manager)->Use(player, player, USE_ON, 0);
  RunSeconds(2.1f);
  EXPECT_EQ(gUses.size(), 3u);
}

// With spawn flag 1 a use does not block the next one, because a copy runs the delays and the
// manager itself stays free. The uses come at 0 s and 0.5 s, so their targets are due at about 1 s
// and 1.5 s.
TEST_F(RelayTest, ThreadedMultiManagerRunsOneCopyPerUse) {
  Make<CUseRecorder>("info_target", "a");
  edict_t *manager = Spawn(multi_manager, "multi_manager", {{"a", "1"}, {"spawnflags", "1"}});
  Object(manager)->Use(nullptr, nullptr, USE_ON, 0);
  RunSeconds(0.5f);
  Object(manager)->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(host.entitiesInUse(), 5);  // world, recorder, manager, two copies

  // The clock now stands at 1.1 s, when the first copy has fired and the second has not. At 1.6 s
  // both have.
  RunSeconds(0.6f);
  EXPECT_EQ(gUses.size(), 1u);
  RunSeconds(0.5f);
  EXPECT_EQ(gUses.size(), 2u);
  EXPECT_EQ(host.entitiesInUse(), 3);  // the copies removed themselves
  // Running copies must leave the flags of the manager they came from as the map set them.
  EXPECT_EQ(manager->v.spawnflags, 1);
}

// The names are t0, t0#2, t2 and so on up to t16, which makes 17 keys for 16 places. The last must
// be refused, and the part of a name from the hash on is dropped, so that a map can list one
// target twice under different keys.
TEST_F(RelayTest, MultiManagerKeepsSixteenTargetsAndCutsNamesAtTheHash) {
  Keys keys;
  for (int i = 0; i < 17; ++i) keys.push_back({"t" + std::to_string(i), "0"});
  keys[1].first = "t0#2";
  edict_t *e = host.createEntity();
  e->v.classname = host.allocString("multi_manager");
  // The entity is built by hand here to read fHandled after each key. The factory has to run
  // before the keys are dispatched, since they are handled by the object it creates.
  multi_manager(&e->v);
  std::vector<int> handled;
  for (const auto &[key, value] : keys) {
    KeyValueData kvd{"multi_manager", key.c_str(), value.c_str(), 0};
    host.game().DispatchKeyValue(e, &kvd);
    handled.push_back(kvd.fHandled);
  }
  EXPECT_EQ(handled.back(), 0);
  EXPECT_EQ(std::count(handled.begin(), handled.end(), 1), 16);
  host.game().DispatchSpawn(e);

  CBaseEntity *manager = Object(e);
  EXPECT_TRUE(manager->HasTarget(host.allocString("t15")));
  EXPECT_FALSE(manager->HasTarget(host.allocString("t16")));
  Make<CUseRecorder>("info_target", "t0");
  manager->Use(nullptr, nullptr, USE_ON, 0);
  RunSeconds(0.1f);
  // Two uses of one recorder show that "t0" and "t0#2" took separate places but lead to the same
  // name.
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"t0", "t0"}));
}

// Two entities share the name "train", and just the one found first gets the new target. The
// second was never given a target, so an empty one proves it was left alone.
TEST_F(RelayTest, ChangeTargetRewiresOnlyTheFirstNamedEntity) {
  CBaseEntity *first = Make<CBaseEntity>("info_target", "train");
  CBaseEntity *second = Make<CBaseEntity>("info_target", "train");
  edict_t *changer =
      Spawn(trigger_changetarget, "trigger_changetarget", {{"target", "train"}, {"m_iszNewTarget", "path2"}});
  Object(changer)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_STREQ(STRING(first->pev->target), "path2");
  EXPECT_TRUE(FStringNull(second->pev->target));

  edict_t *lost = Spawn(trigger_changetarget, "trigger_changetarget", {{"target", "nobody"}});
  Object(lost)->Use(nullptr, nullptr, USE_TOGGLE, 0);  // nothing to change
}

// Each flag bit keeps one property of the target as it was: 1 the effect, 2 the amount, 4 the mode
// and 8 the color. New lamps hold zeros, so a kept property reads 0. With 1 | 4, for example,
// effect and mode stay 0 while amount 100 and color 1 2 3 are copied.
TEST_F(RelayTest, RenderCopyLeavesWhatItsFlagsKeep) {
  const struct {
    int keep;
    float fx, amt, mode;
    Vector color;
  } kCases[] = {
      {0, 5, 100, 2, {1, 2, 3}},
      {1 | 4, 0, 100, 0, {1, 2, 3}},
      {2 | 8, 5, 0, 2, {0, 0, 0}},
  };
  for (const auto &c : kCases) {
    // Two lamps of one name, because the copy goes to both of them and not just to the first
    // found, as a target change does.
    CBaseEntity *a = Make<CBaseEntity>("info_target", "lamp");
    CBaseEntity *b = Make<CBaseEntity>("info_target", "lamp");
    edict_t *render = Spawn(env_render, "env_render",
                            {{"target", "lamp"}, {"spawnflags", std::to_string(c.keep)}, {"renderfx", "5"},
                             {"renderamt", "100"}, {"rendermode", "2"}, {"rendercolor", "1 2 3"}});
    Object(render)->Use(nullptr, nullptr, USE_TOGGLE, 0);
    for (CBaseEntity *lamp : {a, b}) {
      EXPECT_EQ(lamp->pev->renderfx, c.fx) << c.keep;
      EXPECT_EQ(lamp->pev->renderamt, c.amt) << c.keep;
      EXPECT_EQ(lamp->pev->rendermode, c.mode) << c.keep;
      EXPECT_EQ(lamp->pev->rendercolor, c.color) << c.keep;
    }
    for (CBaseEntity *e : {a, b, Object(render)}) host.freeEntity(e->edict());
  }
}
