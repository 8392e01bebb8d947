// kx_amd64 as the engine loads it: its identity, and every factory it exports
// creates its entity.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "loaded_library.h"
#include "messages.h"
#include "save_game.h"

namespace {

std::vector<std::string> ListedNames(const char *list) {
  std::ifstream in(std::string(VT_SOURCE_DIR) + "/variants/exports/" + list);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

// kx_amd64 loaded once for the process, as the other host tests load it: the
// library keeps what its first host gave it (its variables, its messages), so
// no case may load it into a host of its own that dies with the case.
class KxLibraryTest : public LoadedLevelTest {
 protected:
  KxLibraryTest() : LoadedLevelTest(VT_KX_LIBRARY) {}
};

TEST_F(KxLibraryTest, PublishesItsIdentity) {
  const cvar_t *branch = console.find("sv_game_build_branch");
  ASSERT_NE(branch, nullptr);
  EXPECT_STREQ(branch->string, "ashgrove");
}

// The framework's own classes are all there; of the stock list, those the
// framework does not replace.
TEST_F(KxLibraryTest, EveryExportedFactoryCreatesItsEntity) {
  int created = 0;
  for (const char *list : {"framework-factories.txt", "zombie-factories.txt", "stock-factories.txt"}) {
    const bool own = std::string(list).rfind("stock", 0) != 0;
    for (const std::string &name : ListedNames(list)) {
      if (!host.gameSymbol(name.c_str())) {
        EXPECT_FALSE(own) << name << " is not exported";
        continue;
      }
      edict_t *e = host.createNamedEntity(name.c_str());
      ASSERT_NE(e, nullptr) << name;
      EXPECT_NE(e->private_data, nullptr) << name;
      host.freeEntity(e);
      ++created;
    }
  }
  EXPECT_GT(created, 1);
}

// With the entity table full, nothing a player reaches that makes an entity
// brings the server down: the cheats' give, arsenal, soldier and node
// viewer, each weapon's two attacks (a wall ahead for what sticks to one), a
// drop and a death that leaves a pack.
TEST_F(KxLibraryTest, AFullEntityTableRefusesEveryCreatorAPlayerReaches) {
  constexpr int kAttack = 1, kAttack2 = 0x800;  // a user command's attack buttons
  console.set("sv_cheats", "1");
  console.set("deathmatch", "1");
  host.addClosedRoom(512, 256);
  host.startLevel("full", {{{{"classname", "worldspawn"}}},
                           {{{"classname", "info_player_deathmatch"}, {"origin", "440 0 37"}}}});  // a wall ahead
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  usercmd_s cmd{};
  cmd.msec = 100;
  auto frames = [&](int count, int buttons, int impulse = 0) {
    for (int i = 0; i < count; ++i) {
      cmd.buttons = static_cast<unsigned short>(buttons);
      cmd.impulse = static_cast<uint8_t>(i == 0 ? impulse : 0);
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
  };
  frames(5, 0);
  frames(5, 0, 101);  // the whole arsenal, while there is room
  std::vector<std::string> weapons;
  for (const vt::host::DecodedMessage &m : messages.decodedNamed("WeaponList")) weapons.push_back(m.text("weapon"));
  ASSERT_GT(weapons.size(), 10u);

  std::vector<edict_t *> filler;
  while (edict_t *e = host.createEntity()) filler.push_back(e);
  host.clearAlerts();
  for (int impulse : {101, 76, 195}) frames(2, 0, impulse);
  host.clientCommand(1, "give weapon_crowbar");
  for (const std::string &weapon : weapons) {
    host.clientCommand(1, weapon);
    frames(12, kAttack);
    frames(12, kAttack2);
    frames(2, 0);
  }
  host.clientCommand(1, "drop");
  host.clientCommand(1, "kill");
  frames(5, 0);
  EXPECT_TRUE(host.hasAlert("no free entity slot\n"));
  for (edict_t *e : filler) host.freeEntity(e);
  console.set("deathmatch", "0");
  console.set("sv_cheats", "0");
}

// Where the movewith members lie in a game object of kx_amd64 on this build.
const size_t kMoveWithOffset = 4 * sizeof(void *);
const size_t kChildOffset = 6 * sizeof(void *);
const size_t kSiblingOffset = 7 * sizeof(void *);
const size_t kMoveWithVectorOffset = 8 * sizeof(void *);

struct FamilyView {
  void *train, *seat, *lamp;
  void *parentOfSeat, *firstChild, *siblingOfLamp;
  Vector seatOffset;
};

void *ObjectNamed(vt::host::Host &host, const char *name) {
  for (int i = 0; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e->free && e->private_data && std::strcmp(host.string(e->v.targetname), name) == 0) return e->private_data;
  }
  return nullptr;
}

template <class T>
T Member(void *object, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<char *>(object) + offset, sizeof(value));
  return value;
}

FamilyView Family(vt::host::Host &host) {
  FamilyView view{ObjectNamed(host, "train"), ObjectNamed(host, "seat"), ObjectNamed(host, "lamp"), nullptr,
                  nullptr, nullptr, Vector(0, 0, 0)};
  if (!view.train || !view.seat || !view.lamp) return view;
  view.parentOfSeat = Member<void *>(view.seat, kMoveWithOffset);
  view.firstChild = Member<void *>(view.train, kChildOffset);
  view.siblingOfLamp = Member<void *>(view.lamp, kSiblingOffset);
  view.seatOffset = Member<Vector>(view.seat, kMoveWithVectorOffset);
  return view;
}

// A family saved with the level comes back linked, with its offsets, and is
// not linked a second time when the restored level is activated.
TEST_F(KxLibraryTest, ASavedFamilyComesBackLinked) {
  const std::vector<vt::host::MapEntity> map = {
      {{{"classname", "info_landmark"}, {"targetname", "train"}, {"origin", "0 0 0"}}},
      {{{"classname", "info_landmark"}, {"targetname", "seat"}, {"movewith", "train"}, {"origin", "10 0 0"}}},
      {{{"classname", "info_landmark"}, {"targetname", "lamp"}, {"movewith", "train"}, {"origin", "-5 0 0"}}},
  };
  host.globals().time = 10;
  host.startLevel("family", map);
  const FamilyView before = Family(host);
  ASSERT_EQ(before.parentOfSeat, before.train);
  ASSERT_EQ(before.firstChild, before.lamp);  // the later child heads the list
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.endLevel();

  {
    const LibraryCopy copy(VT_KX_LIBRARY, "vt_kx_copy_");
    vt::host::Host fresh;
    vt::host::Console freshConsole;
    vt::host::Messages freshMessages;
    freshConsole.install(fresh.engine());
    freshMessages.install(fresh.engine());
    ASSERT_TRUE(fresh.loadGame(copy.path.string(), &error)) << error;
    fresh.globals().time = 10;
    vt::host::RestoreReport report;
    ASSERT_TRUE(vt::host::RestoreGame(fresh, saved, {}, &report, &error)) << error;
    EXPECT_EQ(report.restored, 3);
    fresh.activateLevel();
    const FamilyView after = Family(fresh);
    EXPECT_EQ(after.parentOfSeat, after.train);
    EXPECT_EQ(after.firstChild, after.lamp);
    EXPECT_EQ(after.siblingOfLamp, after.seat);  // linked once only
    EXPECT_EQ(after.seatOffset, Vector(10, 0, 0));
    EXPECT_FALSE(fresh.hasAlert("Missing movewith entity train\n"));
    fresh.endLevel();
    // The copy leaves the process with this host: the global states the save
    // carried (whatever earlier tests left in the library) go first, as a new
    // game would drop them.
    fresh.game().ResetGlobalState();
  }
}

edict_t *EdictNamed(vt::host::Host &host, const char *field, const char *value) {
  for (int i = 1; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (e->free || !e->private_data) continue;
    const string_t name = std::strcmp(field, "classname") == 0 ? e->v.classname : e->v.targetname;
    if (std::strcmp(host.string(name), value) == 0) return e;
  }
  return nullptr;
}

// Saved with an entity inside and loaded again, the in/out volume still fires
// its leaving targets when the entity walks out.
TEST_F(KxLibraryTest, AnInOutVolumeKeepsWhoIsInsideAcrossASaveAndLoad) {
  host.brushModels["*1"] = {Vector(-128, -128, -128), Vector(128, 128, 128)};
  host.globals().time = 10;
  host.startLevel("inout", {{{{"classname", "worldspawn"}}},
                            {{{"classname", "info_player_start"}, {"origin", "0 0 0"}}},
                            {{{"classname", "trigger_inout"}, {"model", "*1"}, {"target", "entered"},
                              {"m_iszAltTarget", "left"}}}});
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  edict_t *player = host.edict(1);
  host.engine().set_origin(player, Vector(0, 0, 36));
  host.touchTriggers(player);
  host.runFrame(0.1f);
  EXPECT_TRUE(host.hasAlert("Firing: (entered)\n"));

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  host.clearAlerts();
  host.runFrame(0.1f);
  EXPECT_FALSE(host.hasAlert("Firing: (left)\n"));
  host.engine().set_origin(player, Vector(1000, 0, 36));
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  EXPECT_TRUE(host.hasAlert("Firing: (left)\n"));
  EXPECT_FALSE(host.hasAlert("Firing: (entered)\n"));
}

// A motion thread carried through a save keeps driving its target, and ends
// when the target is gone.
TEST_F(KxLibraryTest, AMotionThreadRunsAfterALoadAndEndsWhenItsTargetIsGone) {
  host.globals().time = 10;
  host.startLevel("motion", {{{{"classname", "worldspawn"}}},
                             {{{"classname", "info_target"}, {"targetname", "box"}}},
                             {{{"classname", "motion_manager"}, {"target", "box"}, {"m_iszPosition", "0 0 10"},
                               {"m_iPosMode", "2"}}}});
  host.runFrame(0.1f);
  ASSERT_NE(EdictNamed(host, "classname", "motion_thread"), nullptr);
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  edict_t *box = EdictNamed(host, "targetname", "box");
  ASSERT_NE(box, nullptr);
  box->v.velocity = Vector(0, 0, 0);
  host.runFrame(0.1f);
  EXPECT_EQ(box->v.velocity, Vector(0, 0, 10));
  host.freeEntity(box);
  for (int i = 0; i < 3; ++i) host.runFrame(0.1f);
  EXPECT_EQ(EdictNamed(host, "classname", "motion_thread"), nullptr);
}

// A script that moves with a parent thinks through the framework's passes;
// loaded, it is back on their list and goes on looking for its monster
// every second.
TEST_F(KxLibraryTest, AScriptWithAParentThinksOnAfterALoad) {
  host.globals().time = 10;
  host.startLevel("script", {{{{"classname", "worldspawn"}}},
                             {{{"classname", "info_player_start"}, {"origin", "0 0 -500"}}},
                             {{{"classname", "info_target"}, {"targetname", "lift"}}},
                             {{{"classname", "scripted_sequence"}, {"targetname", "ride"}, {"m_iszEntity", "nobody"},
                               {"m_iszIdle", "idle"}, {"movewith", "lift"}}}});
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  const std::string missing = "script \"ride\" can't find monster \"nobody\"\n";
  auto looks = [&](int frames) {
    host.clearAlerts();
    usercmd_s cmd{};
    cmd.msec = 100;
    for (int i = 0; i < frames; ++i) {
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
    int n = 0;
    for (const auto &alert : host.alerts()) n += alert.text == missing;
    return n;
  };
  ASSERT_GE(looks(25), 2);
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  EXPECT_GE(looks(25), 2);
}

// A path train on a timed corner covers its leg in exactly the corner's time,
// also when the game is saved and loaded halfway: the loaded train starts its
// sound again and still arrives when it was due.
TEST_F(KxLibraryTest, APathTrainArrivesOnTimeAcrossASave) {
  host.brushModels["*1"] = {Vector(-16, -16, -16), Vector(16, 16, 16)};
  const std::vector<vt::host::MapEntity> map = {
      {{{"classname", "worldspawn"}}},
      {{{"classname", "info_player_start"}, {"origin", "0 0 -500"}}},
      {{{"classname", "func_train"}, {"model", "*1"}, {"target", "c1"}, {"spawnflags", "2"}, {"targetname", "t"},
        {"speed", "40"}}},
      {{{"classname", "path_corner"}, {"targetname", "c1"}, {"origin", "0 0 0"}, {"target", "c2"},
        {"speed", "2"}, {"armortype", "2"}}},
      {{{"classname", "path_corner"}, {"targetname", "c2"}, {"origin", "310 0 0"}}},
  };
  host.startLevel("timed", map);
  std::string error;
  ASSERT_TRUE(host.connectClient(1, "ann", &error)) << error;
  usercmd_s cmd{};
  cmd.msec = 100;
  auto frame = [&](vt::host::Host &h) {
    h.runFrame(0.1f);
    h.runCommand(1, cmd);
  };
  edict_t *train = EdictNamed(host, "targetname", "t");
  ASSERT_NE(train, nullptr);
  frame(host);
  host.game().DispatchUse(train, train);  // leaves c1 for c2 in the next frame's desired pass
  frame(host);
  const float left = host.globals().time;
  for (int i = 0; i < 9; ++i) frame(host);
  EXPECT_NEAR(train->v.origin.x, 139.5f, 1e-3);

  vt::host::SavedGame saved;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  for (const std::string &refused : report.refused) ADD_FAILURE() << refused;
  train = EdictNamed(host, "targetname", "t");
  ASSERT_NE(train, nullptr);
  while (host.globals().time < left + 1.85f) frame(host);  // 0.1 s before the leg's 2 seconds are up
  EXPECT_LT(train->v.origin.x, 300);
  frame(host);
  EXPECT_EQ(train->v.origin, Vector(310, 0, 0));
}

// A player at tank controls and a tank sequence on another gun, saved and
// loaded midway: the loaded controls still hold the player and their gun
// fires at his attack button, and the sequence still turns its gun, ends on
// facing and fires its target.
TEST_F(KxLibraryTest, TankControlsAndASequenceGoOnAfterALoad) {
  host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
  host.brushModels["*2"] = {Vector(184, -64, -1000), Vector(216, 64, -900)};
  host.brushModels["*3"] = {Vector(-64, -64, -1000), Vector(64, 64, -900)};
  host.worldBoxes.push_back({Vector(-2048, -2048, -1100), Vector(2048, 2048, -1000)});
  const auto gun = [](const char *name, const char *origin, const char *angles) {
    return vt::host::MapEntity{{{"classname", "func_tank"}, {"targetname", name}, {"model", "*1"},
                                {"origin", origin}, {"angles", angles}, {"yawrate", "1000"}, {"pitchrate", "1000"},
                                {"yawrange", "180"}, {"pitchrange", "60"}, {"bullet", "1"},
                                {"bullet_damage", "1"}, {"firerate", "2"}}};
  };
  host.globals().time = 10;
  host.startLevel("tanks", {{{{"classname", "worldspawn"}}},
                            {{{"classname", "info_player_start"}, {"origin", "0 -100 -964"}}},
                            gun("gun", "0 0 -950", "0 0 0"),
                            gun("other", "0 -40 -950", "0 90 0"),
                            {{{"classname", "func_breakable"}, {"targetname", "wall"}, {"model", "*2"},
                              {"health", "1000"}}},
                            {{{"classname", "func_tankcontrols"}, {"targetname", "controls"}, {"model", "*3"},
                              {"target", "gun"}}},
                            {{{"classname", "scripted_tanksequence"}, {"targetname", "seq"},
                              {"m_iszEntity", "other"}, {"origin", "200 -40 -950"}, {"m_iTurn", "2"},
                              {"m_iUntil", "1"}, {"target", "done"}}}});
  std::string error;
  ASSERT_TRUE(host.connectClient(1, "ann", &error)) << error;
  edict_t *player = host.edict(1);
  host.engine().set_origin(player, Vector(0, -100, -964));
  usercmd_s cmd{};
  cmd.msec = 100;
  auto frame = [&] {
    host.runFrame(0.1f);
    host.runCommand(1, cmd);
  };
  host.game().DispatchUse(EdictNamed(host, "targetname", "controls"), player);
  host.game().DispatchUse(EdictNamed(host, "targetname", "seq"), player);
  frame();

  vt::host::SavedGame saved;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  for (const std::string &refused : report.refused) ADD_FAILURE() << refused;
  host.clearAlerts();
  cmd.buttons = 1;  // attack
  for (int i = 0; i < 30; ++i) frame();
  edict_t *wall = EdictNamed(host, "targetname", "wall");
  ASSERT_NE(wall, nullptr);
  EXPECT_LE(wall->v.health, 1000 - 6);  // two shots a second from the held gun
  EXPECT_NEAR(EdictNamed(host, "targetname", "other")->v.angles.y, 0, 0.1);
  EXPECT_TRUE(host.hasAlert("Firing: (done)\n"));
}

}  // namespace

