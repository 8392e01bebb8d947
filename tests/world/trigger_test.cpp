// Trigger volumes that fire their targets, count uses, and hurt or heal what
// touches them.
#include "gamerules.h"
#include "player.h"
#include "rule_sets.h"
#include "support/saved_level.h"
#include "triggers.h"
#include "world_fixture.h"

extern "C" {
void trigger_multiple(entvars_t *pev);
void trigger_once(entvars_t *pev);
void trigger_counter(entvars_t *pev);
void trigger_hurt(entvars_t *pev);
}

namespace {

// Something that takes damage and health as the entity base does, with the
// player's and monster's flags as a test gives them.
class CToucher : public CBaseEntity {
 public:
  // The game asks this virtual as well as looking at the flags, so Toucher sets m_player along
  // with them.
  int IsPlayer() override { return m_player; }
  int m_player;
};

class TriggerTest : public WorldFixture {
 protected:
  TriggerTest() : WorldFixture(Config()) {}
  // The client slots must reach past 32 for the multiplayer test, which occupies slot 35.
  static vt::host::HostConfig Config() {
    vt::host::HostConfig config;
    config.max_clients = 40;
    return config;
  }
  void SetUp() override {
    WorldFixture::SetUp();
    host.brushModels["*1"] = {Vector(-64, -64, 0), Vector(64, 64, 128)};
  }
  // The rules object belongs to the test that made it. Resetting the pointer keeps multiplayer
  // rules out of the next test, and deleting null does nothing when none were made.
  void TearDown() override {
    delete g_pGameRules;
    g_pGameRules = nullptr;
  }

  // Slot 0 means an ordinary entity; any other number takes that client's slot, for tests where
  // the player's index matters. Damage must be switched on here, as no spawn function runs to do
  // it. Starting at 100 health makes the losses easy to read.
  CToucher *Toucher(int flags, bool player = false, int slot = 0) {
    edict_t *e = slot ? host.occupyClientSlot(slot) : host.createEntity();
    CToucher *t = GetClassPtr(reinterpret_cast<CToucher *>(&e->v));
    t->pev->classname = host.allocString(player ? "player" : "monster_test");
    t->pev->flags = flags;
    t->pev->takedamage = DAMAGE_YES;
    t->pev->health = t->pev->max_health = 100;
    t->m_player = player;
    return t;
  }
  CToucher *Client(int slot = 0) { return Toucher(FL_CLIENT, true, slot); }
  CToucher *Monster() { return Toucher(FL_MONSTER); }

  edict_t *Volume(EntityFactoryFn factory, const char *classname, Keys keys) {
    keys.push_back({"model", "*1"});
    return Spawn(factory, classname, keys);
  }

  // Calls the touch handler through the game's entry point directly, so where the two entities
  // stand plays no part and the touch happens exactly when a test asks for it.
  void Touch(edict_t *volume, CBaseEntity *other) { host.game().DispatchTouch(volume, other->edict()); }
};

}  // namespace

TEST_F(TriggerTest, VolumeTakesItsBrushAndHidesUnlessTriggersAreShown) {
  // Angles on a trigger give a direction, not a turn: yaw 90 becomes movedir (0, 1, 0) and the
  // angles go back to zero, so the brush itself is not rotated.
  edict_t *e = Volume(trigger_multiple, "trigger_multiple", {{"angles", "0 90 0"}});
  EXPECT_EQ(e->v.solid, SOLID_TRIGGER);
  EXPECT_EQ(e->v.movetype, MOVETYPE_NONE);
  EXPECT_EQ(e->v.size, Vector(128, 128, 128));
  EXPECT_TRUE(e->v.effects & EF_NODRAW);
  EXPECT_EQ(e->v.angles, Vector(0, 0, 0));
  EXPECT_NEAR(e->v.movedir.y, 1, 1e-6);

  // The variable is read when a volume spawns, so it has to be set before the second one is made.
  console.defineEngineVariable("showtriggers", "1");
  EXPECT_FALSE(Volume(trigger_multiple, "trigger_multiple", {})->v.effects & EF_NODRAW);
}

TEST_F(TriggerTest, MultipleFiresForItsTouchersOnly) {
  // Flag 1 lets monsters in, 2 keeps clients out and 4 lets pushables in. The last row shows that
  // flag 4 goes by classname: a func_wall with the same empty flags is still turned away.
  const struct {
    int spawnflags;
    int toucher_flags;
    const char *classname;
    bool fires;
  } kCases[] = {
      {0, FL_CLIENT, "player", true},           {2, FL_CLIENT, "player", false},
      {0, FL_MONSTER, "monster_test", false},   {1, FL_MONSTER, "monster_test", true},
      {0, 0, "func_pushable", false},           {4, 0, "func_pushable", true},
      {4, 0, "func_wall", false},
  };
  Make<CUseRecorder>("info_target", "door");
  for (const auto &c : kCases) {
    gUses.clear();
    // Each case gets a new volume, since one that has fired would still be waiting to re-arm and
    // would ignore the next toucher.
    edict_t *volume =
        Volume(trigger_multiple, "trigger_multiple", {{"target", "door"}, {"spawnflags", std::to_string(c.spawnflags)}});
    CToucher *toucher = Toucher(c.toucher_flags, c.toucher_flags & FL_CLIENT);
    // Toucher knows just two classnames, so the name of the case replaces the one it gave.
    toucher->pev->classname = host.allocString(c.classname);
    Touch(volume, toucher);
    EXPECT_EQ(gUses.size(), c.fires ? 1u : 0u) << c.spawnflags << " " << c.classname;
    if (c.fires) {
      EXPECT_EQ(gUses[0].activator, toucher);
    }
    host.freeEntity(volume);
    host.freeEntity(toucher->edict());
  }
}

TEST_F(TriggerTest, MultipleRearmsAfterItsWaitAndOnceRemovesItself) {
  Make<CUseRecorder>("info_target", "door");
  CToucher *player = Client();
  edict_t *multiple = Volume(trigger_multiple, "trigger_multiple", {{"target", "door"}, {"noise", "buttons/bell1.wav"}});
  Touch(multiple, player);
  Touch(multiple, player);  // re-arming
  EXPECT_EQ(gUses.size(), 1u);
  ASSERT_EQ(host.emittedSounds.size(), 1u);
  EXPECT_EQ(host.emittedSounds[0].sample, "buttons/bell1.wav");
  EXPECT_EQ(host.emittedSounds[0].channel, CHAN_VOICE);
  // Three frames of 0.1 s go past the 0.2 s delay.
  RunSeconds(0.3f);  // "wait" 0 re-arms after 0.2 s
  Touch(multiple, player);
  EXPECT_EQ(gUses.size(), 2u);

  // The two rows must behave alike: trigger_once disregards the 5 s it is given, and a wait of -1
  // turns a trigger_multiple into the same thing.
  const struct {
    EntityFactoryFn factory;
    const char *classname;
    const char *wait;
  } kOnce[] = {{trigger_once, "trigger_once", "5"}, {trigger_multiple, "trigger_multiple", "-1"}};
  for (const auto &[factory, classname, wait] : kOnce) {
    gUses.clear();
    edict_t *once = Volume(factory, classname, {{"target", "door"}, {"wait", wait}});
    Touch(once, player);
    // The second touch comes before any frame has run, while the entity still exists, so it checks
    // that firing disarms the volume at once. The removal itself waits for a later frame.
    Touch(once, player);
    EXPECT_EQ(gUses.size(), 1u) << classname;
    RunSeconds(0.1f);
    EXPECT_TRUE(once->free) << classname;
  }
}

// A spawned trigger never keeps a wait of 0, but a save may hold one: a
// trigger restored without any wait fires once and goes, as a negative wait
// does, instead of firing again on every touch.
TEST_F(TriggerTest, ATriggerRestoredWithNoWaitFiresOnceAndGoes) {
  // A save refers to a handler by its symbol name and to an entity by its classname. Both must be
  // resolved for the restored trigger to have a touch function again, or touching it would do
  // nothing.
  NameHandlers(host, {{"_ZN12CBaseTrigger10MultiTouchEP11CBaseEntity", HandlerAddress(&CBaseTrigger::MultiTouch)}},
               [](const std::string &name) {
                 return name == "trigger_multiple" ? reinterpret_cast<void *>(trigger_multiple) : nullptr;
               });
  edict_t *e = Volume(trigger_multiple, "trigger_multiple", {{"target", "door"}});
  // Set after the spawn, because the spawn would have replaced a 0 with its default.
  Object<CBaseToggle>(e)->m_flWait = 0;
  ASSERT_NO_FATAL_FAILURE(SaveAndRestore(host));
  // The trigger is looked up again by classname instead of through e, which belongs to the level
  // as it was before the restore.
  CBaseEntity *restored = UTIL_FindEntityByClassname(nullptr, "trigger_multiple");
  ASSERT_NE(restored, nullptr);

  Make<CUseRecorder>("info_target", "door");
  CToucher *player = Client();
  Touch(restored->edict(), player);
  Touch(restored->edict(), player);
  EXPECT_EQ(gUses.size(), 1u);
  // Taken while the entity is still alive: after the frame the edict is asked whether it is free,
  // without going through the removed object.
  edict_t *gone = restored->edict();
  RunSeconds(0.1f);
  EXPECT_TRUE(gone->free);
}

TEST_F(TriggerTest, CounterFiresOnTheCountedUseAndTellsPlayersHowManyAreLeft) {
  Make<CUseRecorder>("info_target", "door");
  CToucher *player = Client();
  // The count is cut to a whole number, so 3.9 means three uses. The first leaves 2 and the player
  // is told so, the second leaves 1 but comes from a monster, and the third fires the target. The
  // fourth finds the counter already finished.
  edict_t *counter = Spawn(trigger_counter, "trigger_counter", {{"target", "door"}, {"count", "3.9"}});
  CBaseEntity *object = Object(counter);
  object->Use(player, player, USE_TOGGLE, 0);
  object->Use(Monster(), nullptr, USE_TOGGLE, 0);  // not told
  EXPECT_TRUE(gUses.empty());
  object->Use(player, player, USE_TOGGLE, 0);
  object->Use(player, player, USE_TOGGLE, 0);  // already fired
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].activator, player);
  std::vector<std::string> told;
  // Other alerts may be logged at other levels, so just the console ones are compared.
  for (const auto &a : host.alerts())
    if (a.level == at_console) told.push_back(a.text);
  EXPECT_EQ(told, (std::vector<std::string>{"Only 2 more to go...\n", "Sequence completed!\n"}));
  RunSeconds(0.1f);
  EXPECT_TRUE(counter->free);

  // Without a count two uses are needed; spawn flag 1 keeps quiet.
  host.clearAlerts();
  // The two recorders' worth of state, uses and alerts, both start empty again, so the quiet
  // counter is judged on its own.
  gUses.clear();
  edict_t *quiet = Spawn(trigger_counter, "trigger_counter", {{"target", "door"}, {"spawnflags", "1"}});
  Object(quiet)->Use(player, player, USE_TOGGLE, 0);
  Object(quiet)->Use(player, player, USE_TOGGLE, 0);
  EXPECT_EQ(gUses.size(), 1u);
  for (const auto &a : host.alerts()) EXPECT_NE(a.level, at_console) << a.text;
}

TEST_F(TriggerTest, HurtDealsHalfItsDamageAtMostTwiceASecond) {
  CToucher *player = Client();
  edict_t *hurt = Volume(trigger_hurt, "trigger_hurt", {{"damage", "20"}});
  // The touches come 0.1 s apart for one second, but a hit closes the volume for half a second.
  // Two of the ten count, at 20 / 2 = 10 each: 100 - 10 - 10 = 80.
  for (int frame = 0; frame < 10; ++frame) {
    Touch(hurt, player);
    host.runFrame(0.1f);
  }
  EXPECT_FLOAT_EQ(player->pev->health, 80);

  CToucher *wounded = Monster();
  wounded->pev->health = 50;
  // Negative damage heals by the same halving: -10 gives 5 back, and 50 becomes 55.
  edict_t *heal = Volume(trigger_hurt, "trigger_hurt", {{"damage", "-10"}});
  Touch(heal, wounded);
  EXPECT_FLOAT_EQ(wounded->pev->health, 55);

  // Spawn flags 8 and 0x20 choose who is hurt; nothing without takedamage.
  CToucher *monster = Monster();
  // Flag 32 (0x20) spares monsters and flag 8 spares players. Each touch has a volume of its own,
  // so a missing hit cannot be due to a window opened earlier.
  Touch(Volume(trigger_hurt, "trigger_hurt", {{"damage", "20"}, {"spawnflags", "32"}}), monster);
  Touch(Volume(trigger_hurt, "trigger_hurt", {{"damage", "20"}, {"spawnflags", "8"}}), player);
  player->pev->takedamage = DAMAGE_NO;
  Touch(Volume(trigger_hurt, "trigger_hurt", {{"damage", "20"}}), player);
  EXPECT_FLOAT_EQ(monster->pev->health, 100);
  EXPECT_FLOAT_EQ(player->pev->health, 80);
}

TEST_F(TriggerTest, HurtInMultiplayerHurtsEveryPlayerOncePerWindow) {
  // The volume takes its multiplayer path because of these rules, so they must be in place before
  // the first touch. TearDown deletes them.
  g_pGameRules = new CVeltaneMultiplay;
  // Client 35 would share client 3's bit if the mask wrapped round.
  CToucher *first = Client(3);
  CToucher *second = Client(35);
  CToucher *third = Client(2);
  CToucher *monster = Monster();
  // In multiplayer one window serves all players: the volume remembers who was hurt in it, so that
  // the first to touch does not shield the others. A hit costs 20 / 2 = 10.
  edict_t *hurt = Volume(trigger_hurt, "trigger_hurt", {{"damage", "20"}});

  Touch(hurt, first);
  Touch(hurt, monster);  // same frame as the window's start: hurt with it
  host.runFrame(0.1f);
  Touch(hurt, monster);  // later in the window: not hurt
  Touch(hurt, second);
  Touch(hurt, third);
  host.runFrame(0.1f);
  // Still the same window, 0.2 s after it opened. All three are already marked, so nobody drops
  // below 90.
  for (CToucher *t : {first, second, third}) Touch(hurt, t);
  EXPECT_EQ(first->pev->health, 90);
  EXPECT_EQ(second->pev->health, 90);
  EXPECT_EQ(third->pev->health, 90);
  EXPECT_EQ(monster->pev->health, 90);

  RunSeconds(0.5f);  // a new window
  // The marks were dropped with the old window, so both players are hurt again, from 90 to 80. The
  // second one touches twice to show that the new window marks him too.
  for (CToucher *t : {second, first, second}) Touch(hurt, t);
  EXPECT_EQ(first->pev->health, 80);
  EXPECT_EQ(second->pev->health, 80);
}

TEST_F(TriggerTest, HurtFiresItsTargetAsSpawnFlagsSay) {
  Make<CUseRecorder>("info_target", "alarm");
  const struct {
    int spawnflags;
    bool monster_fires;
    int player_fires;  // over two windows
  } kCases[] = {{0, true, 2}, {0x10, false, 2}, {1, true, 0}, {0x11, false, 1}};
  for (const auto &c : kCases) {
    gUses.clear();
    edict_t *hurt = Volume(trigger_hurt, "trigger_hurt",
                           {{"damage", "2"}, {"target", "alarm"}, {"spawnflags", std::to_string(c.spawnflags)}});
    Touch(hurt, Monster());
    EXPECT_EQ(gUses.size(), c.monster_fires ? 1u : 0u) << c.spawnflags;
    gUses.clear();
    for (int window = 0; window < 2; ++window) {
      // 0.6 s outlasts the half-second window. The wait comes before the touch because the
      // monster's touch has already opened a window on this volume.
      RunSeconds(0.6f);
      Touch(hurt, Client());
    }
    EXPECT_EQ(static_cast<int>(gUses.size()), c.player_fires) << c.spawnflags;
  }
}

TEST_F(TriggerTest, NamedHurtSwitchesWithUseAndMayStartOff) {
  // Spawn flag 2 starts the volume off, which means it is not solid to triggers' touches until
  // used.
  edict_t *hurt = Volume(trigger_hurt, "trigger_hurt", {{"targetname", "fire"}, {"spawnflags", "2"}});
  EXPECT_EQ(hurt->v.solid, SOLID_NOT);
  // Raising force_retouch makes the engine look for touches again even for entities that do not
  // move, so someone already standing inside is noticed when the volume comes on.
  const float retouch = host.globals().force_retouch;
  Object(hurt)->Use(nullptr, nullptr, USE_OFF, 0);  // the use type does not matter
  EXPECT_EQ(hurt->v.solid, SOLID_TRIGGER);
  EXPECT_EQ(host.globals().force_retouch, retouch + 1);
  Object(hurt)->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(hurt->v.solid, SOLID_NOT);

  // Without a targetname nothing in a map could address it, and a use leaves it on.
  edict_t *unnamed = Volume(trigger_hurt, "trigger_hurt", {});
  Object(unnamed)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(unnamed->v.solid, SOLID_TRIGGER);
}

TEST_F(TriggerTest, RadiationTellsTheSeenPlayerHowNearItIs) {
  edict_t *e = host.occupyClientSlot(1);
  CBasePlayer *player = GetClassPtr(reinterpret_cast<CBasePlayer *>(&e->v));
  player->pev->classname = host.allocString("player");
  player->m_flGeigerRange = 1000;
  UTIL_SetSize(player->pev, Vector(-16, -16, -36), Vector(16, 16, 36));
  // The volume's centre is (0, 0, 64), at the player's height, so the distance is that of a
  // 300-400-500 triangle. Measured from the volume's origin at z 0 it would be about 504, outside
  // the tolerance.
  UTIL_SetOrigin(player->pev, Vector(300, 400, 64));
  // Scripts the next random number, which the spawn uses as its first think delay; it must be
  // queued before the volume is made.
  host.scriptedFloats.push_back(0.25f);
  edict_t *hurt = Volume(trigger_hurt, "trigger_hurt", {{"damagetype", "262144"}});
  EXPECT_FLOAT_EQ(hurt->v.nextthink, host.globals().time + 0.25f);

  // The think is due at 0.25 s and so runs in the third frame. It then asks for another 0.25 s
  // from that frame's time.
  RunSeconds(0.3f);
  EXPECT_NEAR(player->m_flGeigerRange, 500, 1e-3);
  EXPECT_FLOAT_EQ(hurt->v.nextthink, host.globals().time + 0.25f);
  // The volume must end the think where it began, even though the range is taken from its centre.
  EXPECT_EQ(hurt->v.origin, Vector(0, 0, 0));

  // With nobody in sight the think must leave the range alone, so 1000 stays instead of becoming
  // 500.
  host.visibility = [](const Vector &, const edict_t *) { return false; };
  player->m_flGeigerRange = 1000;
  RunSeconds(0.3f);
  EXPECT_EQ(player->m_flGeigerRange, 1000);
}
