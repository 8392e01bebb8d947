// The level change volume, the list of connected levels and the entity
// table flags that say what travels.
#include "client.h"
#include "gamerules.h"
#include "messages.h"
#include "rule_sets.h"
#include "triggers.h"
#include "world_fixture.h"

extern "C" {
void trigger_changelevel(entvars_t *pev);
void trigger_transition(entvars_t *pev);
void info_landmark(entvars_t *pev);
}

namespace {

// An entity with the capabilities a test gives it.
class CCapsEntity : public CBaseEntity {
 public:
  // Thing sets m_caps straight after making the entity, so a test decides through one number
  // whether the thing may cross, is forced across or stays out of the save.
  int ObjectCaps() override { return m_caps; }
  int m_caps;
};

// Tests build a small map from the helpers and then either ask CChangeLevel::ChangeList for the
// connections or fire the volume through Use, touch or NextLevel. The outcome is read from
// host.levelChange, the alerts, the recorded messages or the flags in the entity table. The table
// and its save block are members because the game reaches them through a global pointer for as
// long as the test runs.
class ChangeLevelTest : public WorldFixture {
 protected:
  void SetUp() override {
    messages.install(host.engine());
    WorldFixture::SetUp();
    // A volume given this model without an origin covers x and y from -64 to 64 and z from 0 to
    // 128. Tests choose positions by it: x = 500 is well outside, while (0, 0, 40) is inside.
    host.brushModels["*1"] = {Vector(-64, -64, 0), Vector(64, 64, 128)};
    g_fGameOver = 0;
  }
  // These three globals outlive a test. save_data may point at this fixture's own block, which is
  // about to be destroyed, and rules left behind would change how the next test's volumes answer.
  // Deleting null rules does nothing, so tests that set none need no special case.
  void TearDown() override {
    delete g_pGameRules;
    g_pGameRules = nullptr;
    gpGlobals->save_data = nullptr;
    g_fGameOver = 0;
  }

  edict_t *Landmark(const char *name, const Vector &origin) {
    edict_t *e = Spawn(info_landmark, "info_landmark", {{"targetname", name}});
    UTIL_SetOrigin(&e->v, origin);
    return e;
  }
  // The extra keys are taken by value, so appending the common three does not touch the caller's
  // list. They go in after the test's own keys.
  edict_t *Change(const char *map, const char *landmark, Keys more = {}) {
    more.push_back({"map", map});
    more.push_back({"landmark", landmark});
    more.push_back({"model", "*1"});
    return Spawn(trigger_changelevel, "trigger_changelevel", more);
  }
  CCapsEntity *Thing(int caps, const Vector &origin, const char *name = "thing") {
    CCapsEntity *thing = Make<CCapsEntity>(name);
    thing->m_caps = caps;
    UTIL_SetSize(thing->pev, Vector(-8, -8, 0), Vector(8, 8, 16));
    UTIL_SetOrigin(thing->pev, origin);
    return thing;
  }
  // There is a single player here, as client slot 1 is the one used for each call. With the origin
  // at z = 40 the box reaches from z = 4 to z = 76, which lies within the height of the "*1"
  // volume.
  CFakePlayer *PlayerAt(const Vector &origin) {
    CFakePlayer *player = GetClassPtr(reinterpret_cast<CFakePlayer *>(&host.occupyClientSlot(1)->v));
    player->pev->classname = host.allocString("player");
    player->pev->flags = FL_CLIENT;
    UTIL_SetSize(player->pev, Vector(-16, -16, -36), Vector(16, 16, 36));
    UTIL_SetOrigin(player->pev, origin);
    return player;
  }

  // The array must have room for MAX_LEVEL_CONNECTIONS entries, since that is the limit passed on
  // whatever the caller really allocated.
  int Connections(LEVELLIST *levels) { return CChangeLevel::ChangeList(levels, MAX_LEVEL_CONNECTIONS); }
  // The same while a save's entity table, a row for every entity, is open.
  int ConnectionsWhileSaving(LEVELLIST *levels) {
    // Free edicts are skipped, so a row's number is its place in the table and can differ from the
    // edict's index. Rows start with flags 0, which makes any flag found later the work of
    // ChangeList. The table is not emptied first, so a second call in one test would list each
    // entity twice.
    for (int i = 0; i < host.globals().max_entities; ++i)
      if (!host.edict(i)->free) table.push_back({static_cast<int32_t>(table.size()), host.edict(i), 0, 0, 0, 0});
    // The pointer is taken only after the last push_back, as a growing vector may move its rows
    // and leave an earlier pointer dangling.
    block.table = table.data();
    block.table_count = static_cast<int32_t>(table.size());
    // Setting save_data is what opens the save for the game code, so it has to come before the
    // list is built. The flags are written into the rows in place and can be read from the table
    // afterwards.
    gpGlobals->save_data = &block;
    return Connections(levels);
  }

  vt::host::Messages messages;
  std::vector<ENTITYTABLE> table;
  SAVERESTOREDATA block{};
};

}  // namespace

TEST_F(ChangeLevelTest, NamesLongerThanTheirFieldsAreCutWithAnError) {
  const std::string longMap(40, 'm');
  // This is the shortest name that has to be cut: 32 characters plus the closing zero need 33
  // places, one more than the field has. The map name of 40 is cut to the same 31 characters.
  const std::string longMark(32, 'l');
  edict_t *e = Change(longMap.c_str(), longMark.c_str());
  auto *change = Object<CChangeLevel>(e);
  EXPECT_EQ(std::string(change->m_szMapName), longMap.substr(0, 31));
  EXPECT_EQ(std::string(change->m_szLandmarkName), longMark.substr(0, 31));
  EXPECT_EQ(AlertCount("Map name '" + longMap + "' too long (32 chars)\n"), 1);
  EXPECT_EQ(AlertCount("Landmark name '" + longMark + "' too long (32 chars)\n"), 1);

  // 31 characters fit.
  host.clearAlerts();
  const std::string fits(31, 'x');
  // No info_landmark called "l" exists, yet no alert is expected, because spawning a volume does
  // not look its landmark up. That happens when the connections are listed or the level changes.
  EXPECT_EQ(std::string(Object<CChangeLevel>(Change(fits.c_str(), "l"))->m_szMapName), fits);
  EXPECT_TRUE(host.alerts().empty());

  Spawn(trigger_changelevel, "trigger_changelevel", {{"model", "*1"}});
  EXPECT_EQ(AlertCount("a trigger_changelevel doesn't have a map\n"), 1);
  // The map name printed in this alert is empty as well, which is why two spaces follow "to".
  EXPECT_EQ(AlertCount("trigger_changelevel to  doesn't have a landmark\n"), 1);
}

// Five volumes give three connections. The second next/a repeats a pair already listed, and
// next/nowhere is dropped because its landmark is not there. The pairs next/b and other/a each
// share one half with next/a and still count, so neither the map nor the landmark alone decides.
// The entries keep the order in which the volumes were spawned.
TEST_F(ChangeLevelTest, ConnectionsCountOncePerMapAndLandmark) {
  edict_t *a = Landmark("a", Vector(10, 20, 30));
  Landmark("b", Vector(0, 0, 0));
  Change("next", "a");
  Change("next", "a");
  Change("next", "b");
  Change("other", "a");
  Change("next", "nowhere");
  LEVELLIST levels[MAX_LEVEL_CONNECTIONS] = {};
  ASSERT_EQ(Connections(levels), 3);
  EXPECT_STREQ(levels[0].map_name, "next");
  EXPECT_STREQ(levels[0].landmark_name, "a");
  EXPECT_EQ(levels[0].landmark, a);
  EXPECT_EQ(levels[0].landmark_origin, Vector(10, 20, 30));
  EXPECT_STREQ(levels[1].landmark_name, "b");
  EXPECT_STREQ(levels[2].map_name, "other");
  EXPECT_EQ(AlertCount("Can't find landmark nowhere\n"), 1);
}

TEST_F(ChangeLevelTest, SeventeenConnectionsListSixteen) {
  Landmark("a", Vector(0, 0, 0));
  for (int i = 0; i < 17; ++i) Change(("map" + std::to_string(i)).c_str(), "a");
  // The extra zeroed entry stands guard behind the list. Volumes map0 to map15 fill the sixteen
  // places, and had map16 been written past the limit, its name would show up here.
  LEVELLIST levels[MAX_LEVEL_CONNECTIONS + 1] = {};
  EXPECT_EQ(CChangeLevel::ChangeList(levels, MAX_LEVEL_CONNECTIONS), 16);
  EXPECT_STREQ(levels[15].map_name, "map15");
  EXPECT_EQ(levels[16].map_name[0], '\0');
}

// One entity is made for each rule, and most differ from "inside" in a single respect, so a wrong
// flag points to the rule that broke. Those that cross by capability end with 0x20000001 and the
// one that crosses by global name with 0x10000001. An entity that stays behind keeps 0.
TEST_F(ChangeLevelTest, TableFlagsMarkWhatTravelsThroughEachConnection) {
  Landmark("a", Vector(0, 0, 0));
  Change("next", "a");
  // The transition volume of "a" holds what stands in x -64..64.
  edict_t *volume = Spawn(trigger_transition, "trigger_transition", {{"targetname", "a"}, {"model", "*1"}});
  // The volume gives up its model and solidity on spawning but must keep the box it got from them,
  // since the checks on what stands inside depend on it.
  EXPECT_EQ(volume->v.model, 0);
  EXPECT_EQ(volume->v.solid, SOLID_NOT);

  CCapsEntity *inside = Thing(FCAP_ACROSS_TRANSITION, Vector(0, 0, 0));
  CCapsEntity *outside = Thing(FCAP_ACROSS_TRANSITION, Vector(500, 0, 0));
  // It stands as far out as the entity before it, but it follows "inside" and is therefore judged
  // by the thing it is attached to.
  CCapsEntity *follower = Thing(FCAP_ACROSS_TRANSITION, Vector(500, 0, 0));
  follower->pev->movetype = MOVETYPE_FOLLOW;
  follower->pev->aiment = inside->edict();
  CCapsEntity *forced = Thing(FCAP_ACROSS_TRANSITION | FCAP_FORCE_TRANSITION, Vector(500, 0, 0));
  // With no capabilities at all, the global name alone has to carry it. The next entity is the
  // same but for FL_DORMANT, which cancels that.
  CCapsEntity *global = Thing(0, Vector(0, 0, 0));
  global->pev->globalname = host.allocString("g");
  CCapsEntity *dormant = Thing(0, Vector(0, 0, 0));
  dormant->pev->globalname = host.allocString("d");
  dormant->pev->flags |= FL_DORMANT;
  CCapsEntity *unsaved = Thing(FCAP_ACROSS_TRANSITION | FCAP_DONT_SAVE, Vector(0, 0, 0));
  CCapsEntity *unseen = Thing(FCAP_ACROSS_TRANSITION, Vector(0, 0, 0));
  // The host reports this one entity as unseen from everywhere and the rest as seen. It has the
  // capability and stands in the volume, so visibility is the only thing that can hold it back.
  host.visibility = [unseen](const Vector &, const edict_t *e) { return e != unseen->edict(); };

  LEVELLIST levels[MAX_LEVEL_CONNECTIONS] = {};
  ASSERT_EQ(ConnectionsWhileSaving(levels), 1);

  auto flags = [&](CBaseEntity *entity) {
    for (const ENTITYTABLE &row : table)
      if (row.edict == entity->edict()) return row.flags;
    // A missing row gives -1, so it cannot be mistaken for an entity that has a row with no flags.
    return -1;
  };
  EXPECT_EQ(flags(inside), 0x20000001);
  EXPECT_EQ(flags(outside), 0);
  EXPECT_EQ(flags(follower), 0x20000001);
  EXPECT_EQ(flags(forced), 0x20000001);
  EXPECT_EQ(flags(global), 0x10000001);
  EXPECT_EQ(flags(dormant), 0);
  EXPECT_EQ(flags(unsaved), 0);
  EXPECT_EQ(flags(unseen), 0);
}

TEST_F(ChangeLevelTest, WithoutATransitionVolumeEverythingSeenTravelsUpToTheListsCapacity) {
  Landmark("a", Vector(0, 0, 0));
  Change("next", "a");
  // Without a transition volume the distance does not matter: the things stand from x = 1000 to x
  // = 1514 and still travel. Of the 515, 512 fit in the list, and each of the three left over
  // raises its own alert.
  for (int i = 0; i < 515; ++i) Thing(FCAP_ACROSS_TRANSITION, Vector(1000.0f + i, 0, 0));
  LEVELLIST levels[MAX_LEVEL_CONNECTIONS] = {};
  ASSERT_EQ(ConnectionsWhileSaving(levels), 1);
  int travelling = 0;
  for (const ENTITYTABLE &row : table) travelling += row.flags == 0x20000001;
  EXPECT_EQ(travelling, 512);
  EXPECT_EQ(AlertCount("Too many entities across a transition!\n"), 3);
}

TEST_F(ChangeLevelTest, UseChangesLevelOnceAFrameAndSendsTheChangeTargetAlong) {
  Landmark("a", Vector(100, 0, 0));
  CFakePlayer *player = PlayerAt(Vector(0, 0, 40));
  CUseRecorder *door = Make<CUseRecorder>("info_target", "door");
  edict_t *change = Change("next", "a",
                           {{"targetname", "exit"}, {"target", "door"}, {"changetarget", "lights"},
                            {"changedelay", "2"}});
  Object(change)->Use(player, player, USE_TOGGLE, 0);
  // The second use has to be swallowed whole. The single alert, the single recorded use of the
  // door and the single "fireanddie" checked below would each be doubled if it got through.
  Object(change)->Use(player, player, USE_TOGGLE, 0);  // the same frame

  EXPECT_TRUE(host.levelChange.pending);
  EXPECT_EQ(host.levelChange.map, "next");
  EXPECT_EQ(host.levelChange.landmark, "a");
  EXPECT_EQ(host.globals().landmark_offset, Vector(100, 0, 0));
  EXPECT_EQ(AlertCount("CHANGE LEVEL: next a\n"), 1);
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].used, door);
  EXPECT_EQ(gUses[0].activator, player);

  // The change target belongs to the next map, so it is not fired here. An entity that crosses
  // with the player carries its name and delay, and it is placed at the player's origin.
  CBaseEntity *fire = UTIL_FindEntityByClassname(nullptr, "fireanddie");
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->ObjectCaps(), 0x82);
  EXPECT_STREQ(STRING(fire->pev->target), "lights");
  EXPECT_EQ(static_cast<CBaseDelay *>(fire)->m_flDelay, 2.0f);
  EXPECT_EQ(fire->pev->origin, Vector(0, 0, 40));
  EXPECT_EQ(fire->pev->nextthink, 0);  // it fires only once restored in the next map
  EXPECT_EQ(UTIL_FindEntityByClassname(fire, "fireanddie"), nullptr);
}

TEST_F(ChangeLevelTest, ChangeIsRefusedInDeathmatchAndOutsideTheTransitionVolume) {
  Landmark("a", Vector(0, 0, 0));
  CFakePlayer *player = PlayerAt(Vector(500, 0, 40));
  edict_t *change = Change("next", "a", {{"targetname", "exit"}});
  Spawn(trigger_transition, "trigger_transition", {{"targetname", "a"}, {"model", "*1"}});
  Object(change)->Use(player, player, USE_TOGGLE, 0);
  EXPECT_EQ(AlertCount("Player isn't in the transition volume a, aborting\n"), 1);
  EXPECT_FALSE(host.levelChange.pending);

  UTIL_SetOrigin(player->pev, Vector(0, 0, 40));
  g_pGameRules = new CVeltaneMultiplay;
  // A new frame begins here, so the refusal below comes from the deathmatch rules and not from the
  // limit of one change a frame. The last use then succeeds within this same frame, which shows
  // that a refused change does not use the frame up.
  host.runFrame(0.1f);
  Object(change)->Use(player, player, USE_TOGGLE, 0);
  EXPECT_FALSE(host.levelChange.pending);
  delete g_pGameRules;
  // The pointer has to be cleared after the delete, both to end the deathmatch and because
  // TearDown deletes whatever it still holds.
  g_pGameRules = nullptr;
  Object(change)->Use(player, player, USE_TOGGLE, 0);
  EXPECT_TRUE(host.levelChange.pending);
}

TEST_F(ChangeLevelTest, PlayersTouchTheVolumeMonstersDoNot) {
  Landmark("a", Vector(0, 0, 0));
  CFakePlayer *player = PlayerAt(Vector(0, 0, 40));
  CBaseEntity *monster = Make<CBaseEntity>("monster_test");
  monster->pev->flags = FL_MONSTER;
  edict_t *change = Change("next", "a");
  // Spawn flag 2 makes the volume answer to use alone. It names another map, so the last check
  // also tells which of the two volumes changed the level.
  edict_t *useOnly = Change("elsewhere", "a", {{"spawnflags", "2"}});
  host.game().DispatchTouch(useOnly, player->edict());
  host.game().DispatchTouch(change, monster->edict());
  EXPECT_FALSE(host.levelChange.pending);
  host.game().DispatchTouch(change, player->edict());
  EXPECT_EQ(host.levelChange.map, "next");
}

TEST_F(ChangeLevelTest, MissingLandmarkStillChangesWithAnEmptyName) {
  CFakePlayer *player = PlayerAt(Vector(0, 0, 40));
  edict_t *change = Change("next", "gone", {{"targetname", "exit"}});
  Object(change)->Use(player, player, USE_TOGGLE, 0);
  EXPECT_EQ(AlertCount("Can't find landmark gone\n"), 1);
  EXPECT_EQ(AlertCount("CHANGE LEVEL: next \n"), 1);
  EXPECT_TRUE(host.levelChange.pending);
  // The landmark's name is emptied when it can't be found, so the next map is not asked for a
  // landmark that this one lacks. The alert above ends in a space for the same reason.
  EXPECT_EQ(host.levelChange.landmark, "");
}

TEST_F(ChangeLevelTest, NextLevelEndsTheGameAndShowsTheIntermission) {
  // The map has no change level volume yet, so the name of the next map falls back to "start".
  NextLevel();
  EXPECT_EQ(g_fGameOver, 1);
  EXPECT_STREQ(STRING(gpGlobals->map_name), "start");
  RunSeconds(0.1f);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0].destination, MSG_ALL);
  EXPECT_EQ(messages.messages[0].type, 32);
  EXPECT_EQ(messages.messages[0].payload, (std::vector<uint8_t>{3, 3}));
  EXPECT_EQ(messages.messages[1].type, 30);
  EXPECT_TRUE(messages.messages[1].payload.empty());

  // With a change level volume in the map, its map is next; a think already
  // due is left alone.
  g_fGameOver = 0;
  edict_t *change = Change("next", "a");
  // This time is still ahead, so NextLevel must not replace it with an earlier think of its own.
  change->v.nextthink = host.globals().time + 5;
  NextLevel();
  EXPECT_EQ(g_fGameOver, 1);
  EXPECT_EQ(change->v.nextthink, host.globals().time + 5);
}
