// Levels started through the host with the world first: what the world sets
// up, the map's decals, the corpse queue, and the global entity states kept
// across a level change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "client.h"
#include "gamerules.h"
#include "globalstate.h"
#include "nodes.h"
#include "player.h"
#include "save_game.h"
#include "soundent.h"
#include "support/test_graph.h"
#include "world.h"
#include "world_fixture.h"

extern "C" void worldspawn(entvars_t *pev);
extern "C" void infodecal(entvars_t *pev);
extern "C" void bodyque(entvars_t *pev);
extern "C" void env_message(entvars_t *pev);
extern "C" void info_landmark(entvars_t *pev);
extern "C" void info_player_start(entvars_t *pev);
extern "C" void func_door(entvars_t *pev);

namespace {

using vt::host::MapEntity;

// Starts whole levels through the host, whereas the other world fixtures spawn single entities.
// SetUp tells the host which factories exist and initialises the game, Start builds a level from a
// list of entities with the world first, and Reset puts the game's globals back before and after
// each test, since they outlive the host.
class WorldTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    // The host asks for a factory by classname while it starts a level. A name outside this table
    // gets null, so a test that puts a new class in its map has to add it here.
    host.linkedSymbols = [](const std::string &name) -> void * {
      static const std::pair<const char *, void (*)(entvars_t *)> kFactories[] = {
          {"worldspawn", worldspawn},   {"infodecal", infodecal},         {"bodyque", bodyque},
          {"env_message", env_message}, {"info_landmark", info_landmark},
          {"info_player_start", info_player_start}, {"func_door", func_door},
      };
      for (const auto &[classname, factory] : kFactories)
        if (name == classname) return reinterpret_cast<void *>(factory);
      return nullptr;
    };
    host.game().GameDLLInit();
    console.execute();
    Reset();
  }
  void TearDown() override { Reset(); }

  // Only the rules object is deleted. The sound entity, the corpse queue and the last spawn spot
  // point into a host's entities, so they are merely forgotten. It is static and uses no fixture
  // state, and a test that starts several levels calls it between them.
  static void Reset() {
    delete g_pGameRules;
    g_pGameRules = nullptr;
    pSoundEnt = nullptr;
    g_pBodyQueueHead = nullptr;
    g_pLastSpawn = nullptr;
    gDisplayTitle = 0;
    gInitHUD = 1;
    SENTENCEG_Clear();
    gGlobalState.ClearStates();
    WorldGraph.InitGraph();
  }

  static MapEntity Entity(std::vector<std::pair<std::string, std::string>> keys) { return MapEntity{keys}; }

  vt::host::SpawnReport Start(const std::string &map, const std::vector<MapEntity> &entities) {
    return host.startLevel(map, entities);
  }
  // Takes a slot number and hides the fixture's Object that takes an edict, so an edict has to go
  // through host.indexOf first.
  CBaseEntity *Object(int slot) { return CBaseEntity::Instance(host.edict(slot)); }
  // Searches from the start of the entity list and gives the first match, or null when there is
  // none.
  edict_t *Named(const char *field, const char *value) {
    return g_engfuncs.find_entity_by_string(nullptr, field, value);
  }
};

// Whether `wanted` appears in `list` in this order (other entries between).
bool InOrder(const std::vector<std::string> &list, const std::vector<std::string> &wanted) {
  // Counts how many of the wanted names have been met, in one pass. For {a, b} the list {a, x, b}
  // brings it to 2 and passes, while {b, a} stops at 1. An empty wanted list is always in order.
  size_t at = 0;
  for (const std::string &item : list)
    if (at < wanted.size() && item == wanted[at]) ++at;
  return at == wanted.size();
}

TEST_F(WorldTest, PrecacheSetsTheLevelUpInOrder) {
  // The sentence file and the decal index must be there before the level starts, because the world
  // reads both during its precache.
  host.files.addFile("sound/sentences.txt", "HG_ALERT0 hgrunt/alert\n");
  messages.decals["{shot1"] = 12;
  // The keys are checked further down: sounds becomes the CD track, skyname a console variable,
  // and WaveHeight is divided by 8, so 16 gives a water amplitude of 2.
  const auto report = Start("c1a0", {Entity({{"classname", "worldspawn"}, {"skyname", "night"},
                                             {"sounds", "7"}, {"WaveHeight", "16"}})});
  ASSERT_EQ(report.created, 1);
  EXPECT_NE(dynamic_cast<CWorld *>(Object(0)), nullptr) << "the world is slot 0";

  EXPECT_NE(g_pGameRules, nullptr);
  ASSERT_NE(pSoundEnt, nullptr);
  EXPECT_TRUE(fSentencesInit);
  EXPECT_TRUE(InOrder(host.sounds, {"player/sprayer.wav", "common/null.wav", "items/suitchargeok1.wav",
                                    "items/gunpickup2.wav", "common/bodydrop3.wav", "common/bodydrop4.wav",
                                    "weapons/ric1.wav", "weapons/ric5.wav"}));
  EXPECT_TRUE(InOrder(host.models, {"sprites/bubble.spr", "models/player.mdl", "models/hgibs.mdl",
                                    "models/agibs.mdl"}));
  EXPECT_NE(g_sModelIndexBubbles, 0);

  // Styles are stored by number and the numbers have a gap: 14 are set although the highest is 63.
  ASSERT_EQ(messages.lightStyles.size(), 14u);
  EXPECT_EQ(messages.lightStyles.at(0), "m");
  EXPECT_EQ(messages.lightStyles.at(2), "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba");
  EXPECT_EQ(messages.lightStyles.at(63), "a");
  EXPECT_EQ(gDecals[0].index, 12);
  EXPECT_EQ(gDecals[40].index, gDecals[41].index) << "two positions name one decal";
  // Just one decal was given an index above; the others are still found, because this test leaves
  // unknownDecalsMissing alone.
  for (const DLL_DECALLIST &decal : gDecals) EXPECT_GE(decal.index, 0) << decal.name;

  EXPECT_EQ(console.floatValue("sv_gravity"), 800);
  EXPECT_EQ(console.floatValue("sv_stepsize"), 18);
  EXPECT_STREQ(console.find("sv_skyname")->string, "night");
  EXPECT_EQ(gpGlobals->cd_track, 7);
  EXPECT_EQ(console.floatValue("sv_wateramp"), 2);
  // The range when the map gives no MaxRange; the next test overrides it.
  EXPECT_EQ(console.floatValue("sv_zmax"), 4096);
}

TEST_F(WorldTest, SpawnFlagsAndRangeReachTheEngine) {
  // The keys startdark, gametitle and defaultteam each become a bit of the world's spawnflags,
  // which its precache then turns into the settings checked below.
  Start("c1a0", {Entity({{"classname", "worldspawn"}, {"startdark", "1"}, {"gametitle", "1"},
                         {"defaultteam", "1"}, {"MaxRange", "8192"}, {"newunit", "1"}})});
  EXPECT_EQ(console.floatValue("v_dark"), 1);
  EXPECT_EQ(gDisplayTitle, 1);
  EXPECT_EQ(console.floatValue("mp_defaultteam"), 1);
  EXPECT_EQ(console.floatValue("sv_zmax"), 8192);
  EXPECT_EQ(console.floatValue("sv_newunit"), 1);
  EXPECT_EQ(host.edict(0)->v.spawnflags, SF_WORLD_FORCETEAM) << "bits 0 and 1 are used up, bit 2 stays";

  // fHandled starts at 1, so finding 0 afterwards proves that the world itself turned the key
  // down.
  KeyValueData unknown{"worldspawn", "wad", "x.wad", 1};
  Object(0)->KeyValue(&unknown);
  EXPECT_EQ(unknown.fHandled, 0);
}

TEST_F(WorldTest, ChapterTitleIsShownOnceToTheFirstPlayer) {
  Start("c1a0", {Entity({{"classname", "worldspawn"}, {"chaptertitle", "C1_TITLE"}})});
  EXPECT_TRUE(host.hasAlert("Chapter title: C1_TITLE\n"));
  // The title travels in netname from the key to the spawn, which hands it to an env_message and
  // clears the field.
  EXPECT_EQ(host.edict(0)->v.netname, 0);
  edict_t *title = Named("classname", "env_message");
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(STRING(title->v.message), "C1_TITLE");
  host.runFrame(0.1f);
  EXPECT_NE(Named("classname", "env_message"), nullptr) << "not before 0.3 s";
  // Three more frames bring the time to 0.4 s, past the 0.3 s delay, and the message entity has
  // removed itself after its use. No client is connected here, so the test follows the entity and
  // not the text on a screen.
  for (int i = 0; i < 3; ++i) host.runFrame(0.1f);
  EXPECT_EQ(Named("classname", "env_message"), nullptr);
}

TEST_F(WorldTest, NodeGraphIsLoadedOrLeftForABuild) {
  // A small graph is built and written out to get the bytes of a valid file. It is then emptied,
  // so the 3 nodes found later can only have come from the file.
  MakeTestGraph(WorldGraph, {Vector(0, 0, 0), Vector(100, 0, 0), Vector(0, 100, 0)}, BothWays({{0, 1}, {1, 2}}));
  int64_t length = 0;
  uint8_t *bytes = WorldGraph.BuildGraphFile(&length);
  const std::string good(reinterpret_cast<char *>(bytes), static_cast<size_t>(length));
  // BuildGraphFile hands over a buffer allocated with malloc, so it is freed with free, after the
  // string has copied it.
  std::free(bytes);
  WorldGraph.InitGraph();

  struct Case {
    const char *what;
    std::string nod;  // empty: no graph file
    const char *alert;
    int nodes;
  };
  // The broken file is the valid one cut to 40 bytes. It must leave 0 nodes, not part of a graph.
  const Case cases[] = {
      {"a current file", good, "\n*Graph Loaded!\n", 3},
      {"a broken file", good.substr(0, 40), "*Error opening .NOD file\n", 0},
      {"no file", "", nullptr, 0},
  };
  for (const Case &c : cases) {
    host.clearAlerts();
    host.files.addFile("maps/g1.bsp", "", 1000);
    // The last argument is the file's time: 2000 against the map's 1000 makes the graph newer than
    // its map, so it counts as current.
    if (!c.nod.empty()) host.files.addFile("maps/graphs/g1.nod", c.nod, 2000);
    Start("g1", {Entity({{"classname", "worldspawn"}})});
    EXPECT_EQ(WorldGraph.m_cNodes, c.nodes) << c.what;
    // The node array exists even when no graph was loaded, ready for nodes to be added as the
    // level is built.
    EXPECT_NE(WorldGraph.m_pNodeArray, nullptr) << c.what;
    if (c.alert) {
      EXPECT_TRUE(host.hasAlert(c.alert)) << c.what;
    }
    EXPECT_FALSE(!c.alert && host.hasAlert("\n*Graph Loaded!\n")) << c.what;
    // Drops the files of this case, or the one without a graph would find the previous case's
    // file.
    host.files = vt::host::FileSystem();
    Reset();
  }
}

// A monster of no particular kind: it walks on the floor with a human's hull.
class CWalker : public CBaseMonster {
 public:
  // The base class needs an answer here, and the route does not depend on which one.
  int Classify() override { return CLASS_ALIEN_MONSTER; }
};

TEST_F(WorldTest, ALoadedGraphIsBoundByThePlayersPrecacheAndLeadsAMonsterRoundAWall) {
  // Round a wall too long to walk round without the graph, from node 0 to
  // node 3; the last link passes a door, which the file names by its model only.
  const std::vector<Vector> nodes = {Vector(0, 0, 0), Vector(0, 900, 0), Vector(400, 900, 0), Vector(400, 0, 0)};
  // The entity pointer given for the last link is the world's. A pointer means nothing in a file,
  // so the door must be found again by its model "*1", and the check on m_pLinkEnt shows that it
  // was.
  MakeTestGraph(WorldGraph, nodes, BothWays({{0, 1}, {1, 2}, {2, 3, 15, &host.edict(0)->v, "*1"}}));
  int64_t length = 0;
  uint8_t *bytes = WorldGraph.BuildGraphFile(&length);
  host.files.addFile("maps/graphs/g1.nod", std::string(reinterpret_cast<char *>(bytes), static_cast<size_t>(length)),
                     2000);
  std::free(bytes);
  WorldGraph.InitGraph();
  host.files.addFile("maps/g1.bsp", "", 1000);
  host.worldBoxes.push_back({Vector(-1024, -1024, -64), Vector(1024, 1024, 0)});
  // The wall, x 150 to 250, crosses the straight line from the walker at x 0 to the goal at x 400.
  host.worldBoxes.push_back({Vector(150, -1024, 0), Vector(250, 800, 200)});
  // The door's box lies across the link from node 2 to node 3, which runs down x 400 from y 900 to
  // y 0.
  host.brushModels["*1"] = {Vector(390, 140, 0), Vector(410, 160, 100)};

  // The player start gives the client who connects later a place to appear, on the walker's side
  // of the wall and away from the route.
  Start("g1", {Entity({{"classname", "worldspawn"}}),
               Entity({{"classname", "info_player_start"}, {"origin", "-300 -300 36"}}),
               Entity({{"classname", "func_door"}, {"model", "*1"}, {"targetname", "gate"}})});
  ASSERT_TRUE(host.hasAlert("\n*Graph Loaded!\n"));
  edict_t *door = Named("targetname", "gate");
  ASSERT_NE(door, nullptr);

  // A null argument makes GetClassPtr create the entity as well. No spawn function runs, so the
  // movement type, flags and hull are filled in by hand.
  CWalker *walker = GetClassPtr(static_cast<CWalker *>(nullptr));
  walker->pev->classname = host.allocString("monster_walker");
  walker->pev->movetype = MOVETYPE_STEP;
  walker->pev->solid = SOLID_SLIDEBOX;
  walker->pev->flags |= FL_ONGROUND | FL_MONSTER;
  UTIL_SetSize(walker->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  UTIL_SetOrigin(walker->pev, Vector(0, 0, 0));
  const Vector goal(400, 0, 0);
  host.clearAlerts();
  EXPECT_FALSE(walker->BuildRoute(goal, 0, nullptr)) << "a loaded graph waits for its doors";
  EXPECT_TRUE(host.hasAlert("Graph not ready!\n"));

  // The player's precache is what binds the links to their entities. By then the whole map has
  // spawned, so the door can be found.
  ASSERT_TRUE(host.connectClient(1, "ann"));
  EXPECT_TRUE(host.hasAlert("**Graph Pointers Set!\n"));
  // Starts at -1 so that a search that finds nothing is told apart from link 0.
  int link = -1;
  WorldGraph.HashSearch(2, 3, link);
  ASSERT_GE(link, 0);
  EXPECT_EQ(WorldGraph.Link(link).m_pLinkEnt, &door->v);
  EXPECT_TRUE(door->v.flags & FL_GRAPHED);

  // Forgets the earlier complaint, so that the last check speaks for this second attempt alone.
  host.clearAlerts();
  ASSERT_TRUE(walker->BuildRoute(goal, 0, nullptr));
  std::vector<Vector> route;
  // The route is a fixed array. A type of 0 marks an unused entry and the goal flag marks the last
  // one; without these stops old or empty points would be collected too.
  for (const WayPoint &point : walker->m_Route) {
    if (!point.iType) break;
    route.push_back(point.vecLocation);
    if (point.iType & WAYPOINT_GOAL) break;
  }
  // Node 0 is missing because the walker already stands on it.
  EXPECT_EQ(route, (std::vector<Vector>{nodes[1], nodes[2], nodes[3], goal})) << "simplified from node 0 on";
  EXPECT_FALSE(host.hasAlert("Graph not ready!\n"));
}

TEST_F(WorldTest, MapDecalsArePlacedOrWaitForTheirTrigger) {
  // The game keeps the decal indices of the last level it started: the
  // missing ones found here would leave later tests without decals.
  struct KeepDecalIndices {
    int index[DECAL_COUNT];
    // Takes a copy before the level starts.
    KeepDecalIndices() {
      for (int i = 0; i < DECAL_COUNT; ++i) index[i] = gDecals[i].index;
    }
    // The destructor puts the indices back when the test ends, including when an ASSERT leaves it
    // early.
    ~KeepDecalIndices() {
      for (int i = 0; i < DECAL_COUNT; ++i) gDecals[i].index = index[i];
    }
  } keep;
  messages.decals["{scorch1"] = 5;
  // Every decal but {scorch1 now counts as missing, so {nosuch can fail.
  messages.unknownDecalsMissing = true;
  // Three ways for a decal to go: a known texture without a name is placed by itself, an unknown
  // one is dropped with an alert, and a named one waits to be used.
  const auto report =
      Start("c1a0", {Entity({{"classname", "worldspawn"}}),
                     Entity({{"classname", "infodecal"}, {"texture", "{scorch1"}, {"origin", "10 20 30"}}),
                     Entity({{"classname", "infodecal"}, {"texture", "{nosuch"}, {"origin", "0 0 0"}}),
                     Entity({{"classname", "infodecal"}, {"texture", "{scorch1"}, {"targetname", "boom"}})});
  EXPECT_TRUE(host.hasAlert("Can't find decal {nosuch\n"));
  edict_t *triggered = Named("targetname", "boom");
  ASSERT_NE(triggered, nullptr);

  // Placing happens in the entity's first think, so one frame is needed after the start.
  host.runFrame();
  ASSERT_EQ(messages.staticDecals.size(), 1u);
  EXPECT_EQ(messages.staticDecals[0].decal, 5);
  EXPECT_EQ(messages.staticDecals[0].position, Vector(10, 20, 30));
  EXPECT_EQ(Named("classname", "infodecal"), triggered) << "the placed one and the unknown one are gone";

  messages.clear();
  // Used without an activator. The named decal sends a message to the clients, where the unnamed
  // one became a static decal.
  host.game().DispatchUse(triggered, nullptr);
  ASSERT_EQ(messages.messages.size(), 1u);
  const auto &payload = messages.messages[0].payload;
  // One byte for the kind, three coordinates of two bytes, the decal index and the entity hit: 11
  // bytes. The index therefore starts at byte 7, low byte first.
  ASSERT_EQ(payload.size(), 1u + 6 + 2 + 2) << "no model index when nothing was hit";
  EXPECT_EQ(payload[0], 13);
  EXPECT_EQ(payload[7], 5);
}

TEST_F(WorldTest, FifthDeathReusesTheFirstCorpse) {
  Start("c1a0", {Entity({{"classname", "worldspawn"}})});
  ASSERT_NE(g_pBodyQueueHead, nullptr);
  edict_t *first = g_pBodyQueueHead;
  edict_t *dead = host.createEntity();
  dead->v.modelindex = 3;
  dead->v.sequence = 9;
  // This effect bit is the one that hides an entity.
  dead->v.effects = 0x80;
  // The copy must return before the queue moves on, or a hidden player would use up a corpse.
  CopyToBodyQue(&dead->v);
  EXPECT_EQ(g_pBodyQueueHead, first) << "a hidden player leaves no corpse";

  dead->v.effects = 0;
  std::vector<edict_t *> used;
  for (int i = 0; i < 5; ++i) {
    // The head is noted before each copy, as copying fills the head and then steps to the next
    // one.
    used.push_back(g_pBodyQueueHead);
    dead->v.origin = Vector(static_cast<float>(i), 0, 0);
    CopyToBodyQue(&dead->v);
  }
  // The queue is a ring of four, so the fifth copy lands on the first corpse again and overwrites
  // its x of 0 with 4.
  EXPECT_EQ(used[4], used[0]);
  EXPECT_EQ(std::set<edict_t *>(used.begin(), used.end()).size(), 4u);
  const entvars_t &corpse = used[0]->v;
  EXPECT_EQ(corpse.origin, Vector(4, 0, 0));
  EXPECT_EQ(corpse.sequence, 9);
  EXPECT_EQ(corpse.movetype, MOVETYPE_TOSS);
  EXPECT_EQ(corpse.renderfx, 17);
  // For a corpse renderamt holds the index of the dead entity, not an opacity.
  EXPECT_EQ(corpse.renderamt, host.indexOf(dead));
  EXPECT_EQ(corpse.effects, 0x20);
  // The flag that keeps an object out of saves is the top bit of an int, so a value below zero
  // means that it is set.
  EXPECT_LT(Object(host.indexOf(used[0]))->ObjectCaps(), 0) << "corpses are never saved";
}

TEST_F(WorldTest, GlobalStatesCrossALevelChange) {
  const MapEntity world = Entity({{"classname", "worldspawn"}});
  // An entity with a globalname is entered in the global table when it spawns, with its state on
  // and the name of its level.
  Start("mapA", {world,
                 Entity({{"classname", "info_landmark"}, {"globalname", "lift"}, {"origin", "10 20 30"}}),
                 Entity({{"classname", "info_landmark"}, {"globalname", "gone"}})});
  UTIL_Remove(CBaseEntity::Instance(Named("globalname", "gone")));
  // The state is dead as soon as the entity is removed, without waiting for a frame to free it.
  EXPECT_EQ(gGlobalState.EntityGetState(MAKE_STRING("gone")), GLOBAL_DEAD);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.endLevel();
  host.clearLevel();

  // Empties the table in memory, so the two entries counted below can only have come from the
  // save.
  gGlobalState.ClearStates();
  ASSERT_TRUE(vt::host::RestoreGlobalStates(host, saved, &error)) << error;
  ASSERT_EQ(gGlobalState.Count(), 2);
  const globalentity_t *lift = gGlobalState.EntityFromTable(MAKE_STRING("lift"));
  ASSERT_NE(lift, nullptr);
  EXPECT_STREQ(lift->levelName, "mapA");
  EXPECT_EQ(lift->state, GLOBAL_ON);

  // The table now decides each spawn: "gone" is dead and is refused, while "lift" is listed under
  // mapA and so spawns dormant in mapB.
  const auto report = Start("mapB", {world, Entity({{"classname", "info_landmark"}, {"globalname", "gone"}}),
                                     Entity({{"classname", "info_landmark"}, {"globalname", "lift"}})});
  EXPECT_EQ(report.refused, std::vector<std::string>{"info_landmark: spawn refused"}) << "the dead stay dead";
  edict_t *live = Named("globalname", "lift");
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->v.flags & FL_DORMANT) << "its state lives in the other level";

  // The lift rides along into the new level over its live copy.
  vt::host::SavedGame carried = saved;
  carried.rows.clear();
  // Copies the row because its flags change, which leaves the first save as it was. Rows without
  // data are passed over, and marking the chosen one global makes the restore look for the live
  // entity with its globalname.
  for (vt::host::SavedRow row : saved.rows)
    if (row.classname == "info_landmark" && row.size > 0) {
      row.flags |= vt::host::kRowGlobal;
      carried.rows.push_back(row);
      break;
    }
  vt::host::SaveOptions options;
  // The table already holds the current states, and reading the saved ones again would replace
  // them.
  options.restore_global_states = false;
  vt::host::RestoreReport restored;
  ASSERT_TRUE(vt::host::RestoreGame(host, carried, options, &restored, &error)) << error;
  // The origin comes from mapA, as the mapB copy was given none. The lift then wakes and its table
  // entry moves to mapB.
  EXPECT_EQ(live->v.origin, Vector(10, 20, 30));
  EXPECT_FALSE(live->v.flags & FL_DORMANT);
  EXPECT_STREQ(gGlobalState.EntityFromTable(MAKE_STRING("lift"))->levelName, "mapB");
}

TEST_F(WorldTest, GlobalRecordsComeBackReversedAndBounded) {
  const char *names[] = {"first", "second", "third"};
  // Each new entry goes to the front of the list, so it now reads third, second, first. Saving
  // writes it in that order, and restoring adds to the front again, which turns it round.
  for (const char *name : names) gGlobalState.EntityAdd(MAKE_STRING(name), MAKE_STRING("m1"), GLOBAL_ON);

  std::vector<char> buffer(4096);
  std::vector<char *> tokens(64, nullptr);
  SAVERESTOREDATA block{};
  block.base_data = block.current_data = buffer.data();
  block.buffer_size = static_cast<int>(buffer.size());
  block.token_count = static_cast<int>(tokens.size());
  block.tokens = tokens.data();
  host.game().SaveGlobalState(&block);
  const int written = block.size;

  // Sets the block back to its start for reading. The token table stays as the save filled it,
  // because the written fields refer to their names through it.
  auto rewind = [&](int size) {
    block.size = 0;
    block.current_data = block.base_data;
    block.buffer_size = size;
  };
  rewind(written);
  host.game().RestoreGlobalState(&block);
  // Still 3 and not 6: a restore replaces the table instead of adding to it.
  ASSERT_EQ(gGlobalState.Count(), 3);
  gGlobalState.DumpGlobals();
  std::vector<std::string> dumped;
  // Picks the lines of the dump out of the other alerts by their common ending.
  for (const auto &a : host.alerts())
    if (a.text.find(": m1 (On)\n") != std::string::npos) dumped.push_back(a.text);
  EXPECT_EQ(dumped, (std::vector<std::string>{"first: m1 (On)\n", "second: m1 (On)\n", "third: m1 (On)\n"}));

  // Names come from the file: one that fills its whole field ends at the
  // field, and a save cut short keeps what it rebuilt.
  const std::string first = "first";
  auto at = std::search(buffer.begin(), buffer.begin() + written, first.begin(), first.end());
  // Also keeps the fill below from writing past the saved bytes when the name is not found.
  ASSERT_NE(at, buffer.begin() + written);
  std::fill(at, at + 64, 'x');
  rewind(written);
  host.game().RestoreGlobalState(&block);
  // The field holds 64 characters with no terminator, so the name read back is 63 of them and the
  // end mark.
  EXPECT_EQ(gGlobalState.EntityGetState(MAKE_STRING(std::string(63, 'x').c_str())), GLOBAL_ON);

  // The file's order is third, second, first. The cut takes all of "first" and the last 5 bytes of
  // "second", so "third" and the shortened "second" make the 2 that remain.
  rewind(written - 125);  // one whole record of 120 bytes and the end of the one before
  host.game().RestoreGlobalState(&block);
  EXPECT_EQ(gGlobalState.Count(), 2) << "the last record was cut off";
}

}  // namespace
