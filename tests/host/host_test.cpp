// The stock server library loaded into the host: the boundary handshake,
// factories, name look-ups and strings.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "host.h"

using vt::host::Host;
using vt::host::HostConfig;

namespace {

// Calls across the boundary between the server library and its host, then reads the outcome from
// return values, entities, globals and alerts. LoadedGame builds a Host from a config and loads
// the library at once, so a test holding one can use host.game() for the library's functions and
// host.engine() for the host's. Two boundary tests do without it: one opens the library with
// dlopen, the other expects the load to fail. Slot 0 is the world and the client slots follow, so
// the first entity a test creates sits at max_clients + 1. Walking tests add their world boxes
// before moving anything, since those are the ground, walls and water they measure against.
struct LoadedGame {
  explicit LoadedGame(HostConfig config = {}) : host(config) {
    std::string error;
    loaded = host.loadGame(VT_SM_LIBRARY, &error);
    // A constructor cannot use the ASSERT_ macros, which return early, so the failure is only
    // recorded here and `loaded` lets a test stop itself.
    EXPECT_TRUE(loaded) << error;
  }
  Host host;
  bool loaded = false;
};

}  // namespace

// No Host is made here: both functions are fetched with dlsym and called directly, so the answers
// are the library's own.
TEST(Boundary, TableFunctionsAnswerOnlyVersion140) {
  void *library = dlopen(VT_SM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto api = reinterpret_cast<GetEntityAPIFn>(dlsym(library, "GetEntityAPI"));
  auto api2 = reinterpret_cast<GetEntityAPI2Fn>(dlsym(library, "GetEntityAPI2"));
  ASSERT_TRUE(api && api2);

  DLL_FUNCTIONS table;
  // A non-zero pattern makes a stray write visible: after a refused call the table must still
  // equal the untouched copy byte for byte.
  std::memset(&table, 0xAB, sizeof(table));
  const DLL_FUNCTIONS untouched = table;
  EXPECT_EQ(api(nullptr, 140), 0);
  for (int version : {139, 141}) {
    EXPECT_EQ(api(&table, version), 0);
    EXPECT_EQ(std::memcmp(&table, &untouched, sizeof(table)), 0) << version;
  }

  int version = 140;
  EXPECT_EQ(api2(nullptr, &version), 0);
  EXPECT_EQ(version, 140);
  for (int asked : {139, 141}) {
    // Set again on each round because the call writes its own version back: 139 goes in, 0 is
    // returned and 140 is left in the variable.
    version = asked;
    EXPECT_EQ(api2(&table, &version), 0);
    EXPECT_EQ(version, 140);
    EXPECT_EQ(std::memcmp(&table, &untouched, sizeof(table)), 0);
  }

  version = 140;
  ASSERT_EQ(api2(&table, &version), 1);
  // Left unset on purpose of the comparison: `table` began as 0xAB bytes, so an entry that either
  // call skipped would be expected to differ.
  DLL_FUNCTIONS first;
  ASSERT_EQ(api(&first, 140), 1);
  EXPECT_EQ(std::memcmp(&table, &first, sizeof(table)), 0);
  // The structure is read as a plain array of pointers, which holds only while its first
  // GAME_ENTRY_COUNT members are all function pointers.
  const auto *slots = reinterpret_cast<void *const *>(&table);
  for (int i = 0; i < GAME_ENTRY_COUNT; ++i) EXPECT_NE(slots[i], nullptr) << "entry " << i;
  dlclose(library);
}

TEST(Boundary, LoadingGivesFunctionsAndTakesTheTable) {
  LoadedGame g;
  ASSERT_TRUE(g.loaded);
  EXPECT_STREQ(g.host.game().GetGameDescription(), "Veltane");
  float mins[3], maxs[3];
  EXPECT_EQ(g.host.game().GetHullBounds(1, mins, maxs), 1);
  EXPECT_EQ(maxs[2], 18);
  EXPECT_EQ(g.host.game().GetHullBounds(3, mins, maxs), 0);
  EXPECT_EQ(g.host.game().AllowLagCompensation(), 1);
}

// A string region the machine cannot give refuses the game: the load fails
// and says why.
TEST(Boundary, AStringRegionThatCannotBeMappedRefusesTheGame) {
  HostConfig config;
  // Clearing the low 16 bits leaves a multiple of 65536, so rounding the size up to a page cannot
  // wrap it round to a small one that would map.
  config.string_region_bytes = std::numeric_limits<size_t>::max() & ~size_t{0xFFFF};  // the whole address space
  Host host(config);
  std::string error;
  EXPECT_FALSE(host.loadGame(VT_SM_LIBRARY, &error));
  EXPECT_NE(error.find("cannot map the string region"), std::string::npos) << error;
}

TEST(Factories, NullArgumentCreatesAnEntityWithAnObject) {
  LoadedGame g;
  auto factory = reinterpret_cast<EntityFactoryFn>(g.host.gameSymbol("info_landmark"));
  ASSERT_NE(factory, nullptr);
  const int before = g.host.entitiesInUse();
  factory(nullptr);
  ASSERT_EQ(g.host.entitiesInUse(), before + 1);
  // The entity was made without being returned, so it is found by its place: the first slot after
  // the world and the clients.
  edict_t *e = g.host.edict(g.host.globals().max_clients + 1);
  ASSERT_NE(e->private_data, nullptr);

  // A second call on the same entity keeps the first object.
  void *object = e->private_data;
  factory(&e->v);
  EXPECT_EQ(e->private_data, object);
}

TEST(Factories, NoFreeSlotCreatesNothing) {
  HostConfig config;
  config.max_entities = 3;  // the world and one client leave a single slot
  LoadedGame g(config);
  auto factory = reinterpret_cast<EntityFactoryFn>(g.host.gameSymbol("info_landmark"));
  factory(nullptr);
  // The world and the new entity. The client's slot is kept back from the factory but does not
  // count as in use while nobody has joined.
  EXPECT_EQ(g.host.entitiesInUse(), 2);
  factory(nullptr);  // no slot left: nothing happens, nothing crashes
  EXPECT_EQ(g.host.entitiesInUse(), 2);
}

// A class name is looked up as an exported function and called as a factory. These four names
// exist elsewhere in the process, so a look-up that searched beyond the library would find them
// and creation would call them.
TEST(Names, OnlyTheGameLibrarysOwnSymbolsResolve) {
  LoadedGame g;
  EXPECT_NE(g.host.gameSymbol("GiveFnptrsToDll"), nullptr);
  enginefuncs_t &engine = g.host.engine();
  for (const char *foreign : {"abort", "exit", "system", "malloc"}) {
    EXPECT_EQ(engine.function_from_name(foreign), nullptr) << foreign;
    EXPECT_EQ(engine.create_named_entity(g.host.allocString(foreign)), nullptr) << foreign;
  }
  // Only the world is left: a refused creation must not leave a half-made entity in a slot.
  EXPECT_EQ(g.host.entitiesInUse(), 1);

  // Member functions are exported under their mangled C++ names, so this is the form in which a
  // handler is looked up, and the same text must come back from its address.
  void *handler = engine.function_from_name("_ZN11CBaseEntity10SUB_RemoveEv");
  ASSERT_NE(handler, nullptr);
  EXPECT_STREQ(engine.name_of_function(handler), "_ZN11CBaseEntity10SUB_RemoveEv");
  // Only exact addresses have names.
  EXPECT_EQ(engine.name_of_function(static_cast<char *>(handler) + 1), nullptr);
  // The way from address to name is confined to the library too: abort has a name in the process,
  // but not in the game.
  EXPECT_EQ(engine.name_of_function(reinterpret_cast<void *>(&std::abort)), nullptr);
}

TEST(EngineTable, UnprovidedSlotsReportTheirNumber) {
  LoadedGame g;
  std::vector<int> called;
  g.host.onUnusedSlot = [&](int slot) { called.push_back(slot); };
  // The engine table is viewed as an array of functions without arguments. Calling out of order
  // (7, 158, 62) shows that each slot reports its own index and not a running count.
  auto *slots = reinterpret_cast<pfnUnusedSlot *>(&g.host.engine());
  slots[7]();
  slots[158]();
  slots[62]();
  EXPECT_EQ(called, (std::vector<int>{7, 158, 62}));
}

TEST(Strings, RunTimeTextSurvivesItsBuffer) {
  LoadedGame g;
  edict_t *e = g.host.createNamedEntity("info_landmark");
  ASSERT_NE(e, nullptr);
  char key[] = "targetname";
  char value[] = "landmark_a";
  KeyValueData kvd{"info_landmark", key, value, 0};
  g.host.game().DispatchKeyValue(e, &kvd);
  EXPECT_EQ(kvd.fHandled, 1);
  // Overwrites the ten letters and keeps the final zero. Had the library stored a pointer to this
  // buffer, the name would now read as ten x's.
  std::memset(value, 'x', sizeof(value) - 1);
  EXPECT_STREQ(g.host.string(e->v.targetname), "landmark_a");
}

TEST(Strings, OffsetZeroIsEmptyAndRegionCanLieNearTheLibrary) {
  HostConfig config;
  config.strings = HostConfig::StringPlacement::NearLibrary;
  LoadedGame g(config);
  EXPECT_STREQ(g.host.string(0), "");
  // A text of the library itself, stored as a plain difference, reads back.
  void *symbol = g.host.gameSymbol("GiveFnptrsToDll");
  const char *name = g.host.gameSymbolName(symbol);
  // A string_t is an offset from the string base, and it is negative when the text lies below the
  // base. The range check must come before the narrowing cast, or a distant text would be cut to a
  // wrong offset.
  const intptr_t diff = name - g.host.stringBase();
  ASSERT_TRUE(diff >= INT32_MIN && diff <= INT32_MAX);
  EXPECT_STREQ(g.host.string(static_cast<string_t>(diff)), "GiveFnptrsToDll");
}

TEST(KeyValues, VariableBlockFieldsByNameWithoutCase) {
  LoadedGame g;
  edict_t *e = g.host.createNamedEntity("info_landmark");
  // Answers fHandled: 1 when the key was taken, 0 when neither the variable block nor the entity's
  // object knew it.
  auto give = [&](const char *key, const char *value) {
    KeyValueData kvd{"info_landmark", key, value, 0};
    g.host.game().DispatchKeyValue(e, &kvd);
    return kvd.fHandled;
  };
  EXPECT_EQ(give("ORIGIN", "1 2.5 -3"), 1);
  EXPECT_EQ(e->v.origin, Vector(1, 2.5f, -3));
  EXPECT_EQ(give("movedir", "0 0 1"), 1);
  EXPECT_EQ(e->v.movedir, Vector(0, 0, 1));
  EXPECT_EQ(give("renderamt", "128"), 1);
  EXPECT_EQ(e->v.renderamt, 128);
  EXPECT_EQ(give("skin", "-1"), 1);
  EXPECT_EQ(e->v.skin, -1);
  // Digits beyond the int range hold at its ends, as other integer texts do.
  EXPECT_EQ(give("skin", "99999999999"), 1);
  EXPECT_EQ(e->v.skin, INT32_MAX);
  EXPECT_EQ(give("skin", "-99999999999"), 1);
  EXPECT_EQ(e->v.skin, INT32_MIN);
  // Two numbers for a vector of three: the missing last one reads as 0.
  EXPECT_EQ(give("angles", "0 90"), 1);
  EXPECT_EQ(e->v.angles, Vector(0, 90, 0));

  // Cleared first, so the alert found below can only come from the "owner" key.
  g.host.clearAlerts();
  EXPECT_EQ(give("owner", "1"), 1);  // taken, so the object never sees it
  EXPECT_TRUE(g.host.hasAlert("Bad field in entity!!\n"));
  EXPECT_EQ(e->v.owner, nullptr);

  EXPECT_EQ(give("no_such_key", "1"), 0);
}

TEST(Spawning, AnEntityThatRemovesItselfIsGoneAndNotRefused) {
  LoadedGame g;
  vt::host::MapEntity null_entity;
  null_entity.keys = {{"classname", "info_null"}};
  const auto report = g.host.spawnMap({null_entity});
  // An entity that is gone after its own spawn still counts as created; `refused` is kept for
  // spawns the library turned down.
  EXPECT_EQ(report.created, 1);
  EXPECT_TRUE(report.refused.empty());
  EXPECT_EQ(g.host.entitiesInUse(), 1);
}

TEST(Spawning, GlobalEntitiesExistOnceAcrossLevels) {
  LoadedGame g;
  // The library records a global name together with the current map, so map_name has to be set
  // before each spawn.
  g.host.globals().map_name = g.host.allocString("c1a0");
  vt::host::MapEntity door;
  door.keys = {{"classname", "info_landmark"}, {"globalname", "door_g"}};

  // The first copy records the name for this map and spawns normally.
  auto report = g.host.spawnMap({door});
  ASSERT_EQ(report.created, 1);
  edict_t *first = g.host.edict(g.host.globals().max_clients + 1);
  // The first copy must lack the top bit of flags, which marks the sleeping copy below.
  EXPECT_EQ(first->v.flags & static_cast<int>(0x80000000), 0);

  // Entering another level: the copy there sleeps.
  g.host.globals().map_name = g.host.allocString("c1a1");
  report = g.host.spawnMap({door});
  ASSERT_EQ(report.created, 1);
  // The first copy was not cleared between the two spawns, so the second takes the next slot.
  edict_t *second = g.host.edict(g.host.globals().max_clients + 2);
  EXPECT_NE(second->v.flags & static_cast<int>(0x80000000), 0);
  EXPECT_NE(second->v.effects & 0x80, 0);
  EXPECT_EQ(second->v.solid, 0);

  // Once removed, the global name is dead and no copy spawns again.
  const auto sub_remove = g.host.engine().function_from_name("_ZN11CBaseEntity10SUB_RemoveEv");
  ASSERT_NE(sub_remove, nullptr);
  using Handler = void (*)(void *);
  // Calls a member function as a plain one with the object as its first argument. This relies on
  // the platform's calling convention passing `this` that way, and the handler takes no other
  // argument.
  reinterpret_cast<Handler>(sub_remove)(first->private_data);
  report = g.host.spawnMap({door});
  EXPECT_EQ(report.created, 0);
  ASSERT_EQ(report.refused.size(), 1u);
  EXPECT_EQ(report.refused[0], "info_landmark: spawn refused");
  g.host.game().ResetGlobalState();  // the list lives in the library until a new game
}

// Dropping to the floor and walking, as monsters ask the engine to.
TEST(Walking, DropToFloorAnswersStuckNothingOrLanded) {
  LoadedGame g;
  ASSERT_TRUE(g.loaded);
  Host &host = g.host;
  // The first box is a floor with its top at z = 0; the second is a solid block 100 high over x
  // 200 to 300.
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  host.worldBoxes.push_back({Vector(200, -32, 0), Vector(300, 32, 100)});
  auto walker = [&](const Vector &origin) {
    edict_t *e = host.createEntity();
    e->v.mins = Vector(-16, -16, 0);
    e->v.maxs = Vector(16, 16, 72);
    host.engine().set_origin(e, origin);
    return e;
  };
  edict_t *e = walker(Vector(0, 0, 40));
  EXPECT_EQ(host.engine().drop_to_floor(e), 1);
  EXPECT_EQ(e->v.origin, Vector(0, 0, 0));
  EXPECT_TRUE(e->v.flags & 512);
  // From 40 up the floor is within the drop's reach and the entity lands; from 300 up it is not,
  // and the answer is 0. The last walker starts inside the block, which gives -1.
  EXPECT_EQ(host.engine().drop_to_floor(walker(Vector(0, 0, 300))), 0);
  EXPECT_EQ(host.engine().drop_to_floor(walker(Vector(250, 0, 50))), -1);
}

TEST(Walking, MoveToOriginStepsTowardTheGoalAndStopsAtWalls) {
  LoadedGame g;
  ASSERT_TRUE(g.loaded);
  Host &host = g.host;
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  host.worldBoxes.push_back({Vector(100, -64, 0), Vector(120, 64, 200)});  // a wall across +x
  host.worldBoxes.push_back({Vector(-100, -64, 0), Vector(-40, 64, 16)});  // a stair along -x
  // Each case starts at the origin with a box 16 to either side. A step of 90 would bring the
  // front to x = 106, past the wall at 100, and the walker stays at 0 rather than stopping at 84.
  // At x = -40 the box reaches over the stair's edge, so it rises to 16. The flyer's goal (30, 0,
  // 40) is 50 away, within its 100, and is reached exactly.
  struct Case {
    int movetype;
    Vector goal;
    float dist;
    Vector expected;
  } const cases[] = {
      {4, Vector(60, 0, 50), 30, Vector(30, 0, 0)},      // walkers stay on the floor
      {4, Vector(10, 0, 0), 30, Vector(10, 0, 0)},       // never past the goal
      {4, Vector(300, 0, 0), 90, Vector(0, 0, 0)},       // into the wall: no step at all
      {4, Vector(-60, 0, 0), 40, Vector(-40, 0, 16)},    // up the stair
      {5, Vector(30, 0, 40), 100, Vector(30, 0, 40)},    // flyers climb
      {5, Vector(300, 0, 40), 100, Vector(0, 0, 0)},     // and stop at walls too
  };
  for (const Case &c : cases) {
    edict_t *e = host.createEntity();
    e->v.mins = Vector(-16, -16, 0);
    e->v.maxs = Vector(16, 16, 72);
    e->v.movetype = c.movetype;
    // 512 is the flag drop_to_floor sets on landing, so walkers begin as standing on the floor;
    // flyers get 1 instead.
    e->v.flags = c.movetype == 5 ? 1 : 512;
    host.engine().set_origin(e, Vector(0, 0, 0));
    host.engine().move_to_origin(e, c.goal, c.dist, 0);
    EXPECT_LT((e->v.origin - c.expected).Length(), 0.01f) << c.movetype << " to " << c.goal.x << "," << c.goal.z;
  }
}

// The yaw picks the direction (0 is +x, 90 is +y) and the last argument the kind of walk: 0 moves
// for real, 1 minds the world boxes alone, 2 is a test that moves the origin without linking. The
// answer is 1 when the step was made and 0 when it was stopped.
TEST(Walking, WalkMoveStepsUpStairsStopsAtLedgesAndNamesItsBlocker) {
  LoadedGame g;
  ASSERT_TRUE(g.loaded);
  Host &host = g.host;
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  host.worldBoxes.push_back({Vector(40, -64, 0), Vector(200, 64, 16)});    // a stair up along +x
  host.worldBoxes.push_back({Vector(-300, -64, 0), Vector(-100, 64, 64)});  // a platform
  edict_t *e = host.createEntity();
  e->v.mins = Vector(-16, -16, 0);
  e->v.maxs = Vector(16, 16, 72);
  e->v.flags = 512;
  host.engine().set_origin(e, Vector(0, 0, 0));

  // Known bounds, one unit outside the box at the origin, which a link at the new place would
  // overwrite.
  e->v.absmin = Vector(-17, -17, -1);
  EXPECT_EQ(host.engine().walk_move(e, 0, 30, 2), 1);  // a test walks on, unlinked
  // The front goes from x = 16 to 46, six units past the stair's edge at 40, so the walker ends on
  // top of it at 16.
  EXPECT_EQ(e->v.origin, Vector(30, 0, 16));
  EXPECT_EQ(e->v.absmin, Vector(-17, -17, -1)) << "not linked where the test walked";
  // The test walk left the origin moved, so it is put back before the same step is made for real.
  host.engine().set_origin(e, Vector(0, 0, 0));
  EXPECT_EQ(host.engine().walk_move(e, 0, 30, 0), 1);  // onto the stair
  EXPECT_EQ(e->v.origin, Vector(30, 0, 16));

  edict_t *crate = host.createEntity();
  crate->v.solid = 2;
  crate->v.mins = Vector(-8, -8, 0);
  crate->v.maxs = Vector(8, 8, 40);
  // The crate spans y 32 to 48. A step of 20 would take the walker's side from y = 16 to 36, into
  // it.
  host.engine().set_origin(crate, Vector(30, 40, 16));
  EXPECT_EQ(host.engine().walk_move(e, 90, 20, 2), 0);
  EXPECT_EQ(host.globals().trace_entity, crate);
  EXPECT_EQ(host.engine().walk_move(e, 90, 20, 1), 1);  // the world alone

  edict_t *door = host.createEntity();  // a closed door stops a walker, not the world-only walk
  door->v.solid = 4;
  door->v.mins = Vector(-4, -64, 0);
  door->v.maxs = Vector(4, 64, 128);
  // The door fills x 56 to 64 and the walker's front would go from 46 to 86. Ending at 70 below
  // also shows that the refused test left the walker at 30.
  host.engine().set_origin(door, Vector(60, -40, 16));
  host.engine().set_origin(e, Vector(30, -40, 16));
  EXPECT_EQ(host.engine().walk_move(e, 0, 40, 2), 0);
  EXPECT_EQ(host.globals().trace_entity, door);
  EXPECT_EQ(host.engine().walk_move(e, 0, 40, 1), 1);
  EXPECT_EQ(e->v.origin, Vector(70, -40, 16));

  edict_t *high = host.createEntity();
  high->v.mins = Vector(-16, -16, 0);
  high->v.maxs = Vector(16, 16, 72);
  high->v.flags = 512;
  host.engine().set_origin(high, Vector(-150, 0, 64));
  EXPECT_EQ(host.engine().walk_move(high, 0, 30, 0), 1);
  // The first step ends at x = -120 with the box still wholly on the platform, whose edge is at
  // -100. Another 40 would put it at -80, clear of the edge, so the step is refused and the origin
  // stays.
  EXPECT_EQ(host.engine().walk_move(high, 0, 40, 0), 0);  // off the edge: 64 down
  EXPECT_EQ(high->v.origin, Vector(-120, 0, 64));
}

// The globals tell how the walk's last sweep ended, the contents where it
// stopped among them: against a wall under water, on across the pool.
TEST(Walking, WalkMoveLeavesItsLastSweepInTheGlobals) {
  LoadedGame g;
  ASSERT_TRUE(g.loaded);
  Host &host = g.host;
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  host.worldBoxes.push_back({Vector(40, -64, 0), Vector(60, 64, 128)});        // a wall
  // The third value gives the box contents other than solid: it can be walked through, and at 96
  // high it covers the 72-unit walker completely.
  host.worldBoxes.push_back({Vector(-512, -512, 0), Vector(512, 512, 96), -3});  // the pool
  edict_t *e = host.createEntity();
  e->v.mins = Vector(-16, -16, 0);
  e->v.maxs = Vector(16, 16, 72);
  e->v.flags = 512;
  host.engine().set_origin(e, Vector(0, 0, 0));
  for (const float yaw : {0.0f, 180.0f}) {
    // Both globals are preset to the opposite of what is expected, so a value left from the
    // earlier walk cannot pass for a fresh one.
    host.globals().trace_in_water = 0;
    host.globals().trace_in_open = 1;
    EXPECT_EQ(host.engine().walk_move(e, yaw, 30, 0), yaw == 0 ? 0 : 1) << yaw;
    EXPECT_EQ(host.globals().trace_in_water, 1) << yaw;
    EXPECT_EQ(host.globals().trace_in_open, 0) << yaw;
  }
  // Only the second walk moved it. The direction for 180 degrees comes from rounded sine and
  // cosine, so the place is compared within a tolerance.
  EXPECT_LT((e->v.origin - Vector(-30, 0, 0)).Length(), 0.01f);
}
