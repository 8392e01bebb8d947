// The built client libraries loaded into the client host as the engine
// loads them: found by their entry points, started up and driven.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "usercmd.h"

namespace {

// Loads the built client libraries into a host and drives them through their entry points, so what
// is tested is the library itself and not code linked into the test. A test loads a library,
// starts it up, feeds it commands, messages or events, and reads what the host recorded. The
// zombie client and the base game's client are checked alone and then against each other, where
// the start-up lists must agree once the additions are taken out. Loading comes before startUp,
// and HUD_Shutdown is called last while the library is still loaded.
bool Contains(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class LibraryTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE leaves the function with a plain return. The sprite list goes
  // in here, after loading and ahead of the startUp each test calls, with digit sprites for both
  // resolutions, 320 and 640.
  void Load(const char *path) {
    std::string error;
    ASSERT_TRUE(host.loadClient(path, &error)) << error;
    host.files.addFile("sprites/hud.txt", DigitSpriteList({320, 640}));
  }
  // Googletest builds a new fixture for each test, so every test gets a host of its own with
  // nothing left from the last library.
  vt::host::ClientHost host;
};

TEST_F(LibraryTest, ZombieClientStartsUpAndBuildsCommands) {
  Load(VT_GLINT_AMD64);
  // Initialising with 6 gives 0, and the same library must still start up normally afterwards.
  EXPECT_EQ(host.initialize(6), 0);
  std::string error;
  ASSERT_TRUE(host.startUp(&error)) << error;
  EXPECT_STREQ(host.console.find("cl_game_build_branch")->string, "ashgrove");
  EXPECT_TRUE(host.hasMessageHook("HUDColor"));
  EXPECT_TRUE(host.hasMessageHook("PlayMP3"));
  EXPECT_NE(host.console.find("cl_rollangle"), nullptr);
  EXPECT_TRUE(host.console.hasCommand("stopaudio"));
  // These are the two rich presence commands, which this client runs locally; the start-up
  // comparison below spells them out.
  EXPECT_EQ(host.localCommands.size(), 2u);

  // The entry point is checked before it is called through, as a null pointer here would end the
  // whole test run.
  ASSERT_NE(host.entries().KB_Find, nullptr);
  EXPECT_NE(host.entries().KB_Find("in_jlook"), nullptr);
  host.command("+forward 30");
  host.command("impulse 100");
  usercmd_s cmd{};
  host.entries().CL_CreateMove(0.1f, &cmd, 1);
  // The key was pressed this frame, so it counts half of 400. The same press sets the forward bit,
  // 8, in the buttons.
  EXPECT_EQ(cmd.forward_move, 200.0f);
  EXPECT_EQ(cmd.impulse, 100);
  EXPECT_EQ(cmd.buttons, 8);
  EXPECT_EQ(host.entries().HUD_Redraw(1.0f, 0), 1);
  host.entries().HUD_Shutdown();
}

TEST_F(LibraryTest, ZombieClientDrawsStudioModelsThroughTheEnginesServices) {
  Load(VT_GLINT_AMD64);
  std::string error;
  ASSERT_TRUE(host.startUp(&error)) << error;
  ASSERT_EQ(host.getStudioModelInterface(), 1);
  // The smallest model that shows the draw loop: one bone and one sequence to pose it, and two
  // body parts so that one draw per part can be told from one draw per model.
  vt::host::StudioModelDesc desc;
  desc.name = "crate";
  desc.bones.resize(1);
  desc.bones[0].name = "root";
  desc.sequences.resize(1);
  desc.body_parts.resize(2);
  cl_entity_s *crate = host.entity(3);
  crate->model = host.model(host.addStudioModel("models/crate.mdl", desc));
  crate->origin = Vector(0, 0, 64);
  // The renderer asks the host which entity to draw, so this has to be set before draw_model.
  host.currentEntity = crate;
  host.clearLogs();
  EXPECT_EQ(host.studioInterface->draw_model(3), 1);
  EXPECT_EQ(host.callsOf(25, vt::host::ClientCall::Studio).size(), 2u) << "one draw per body part";
  // Row 2, column 3 of the bone matrix is the z translation. The root bone has no offset of its
  // own, so it equals the entity's height of 64.
  EXPECT_EQ(host.boneTransforms[0][2][3], 64.0f);
  host.entries().HUD_Shutdown();
}

TEST_F(LibraryTest, BaseGameClientLeavesTheModificationsAdditionsOut) {
  Load(VT_GLINT_PPC);
  std::string error;
  ASSERT_TRUE(host.startUp(&error)) << error;
  EXPECT_STREQ(host.console.find("cl_game_build_commit")->string, "28380b10");
  EXPECT_STREQ(host.console.find("cl_game_build_branch")->string, "HEAD");
  // The first loop names hooks that only the modification has, the second some that must remain,
  // so a client that hooked nothing would not pass.
  for (const char *message : {"HUDColor", "SetFog", "KeyedDLight", "AddShine", "SetSky", "PlayMP3", "BumpLight"})
    EXPECT_FALSE(host.hasMessageHook(message)) << message;
  for (const char *message : {"Logo", "SetFOV", "Concuss", "VGUIMenu"})
    EXPECT_TRUE(host.hasMessageHook(message)) << message;
  EXPECT_EQ(host.console.find("cl_rollangle"), nullptr);
  EXPECT_FALSE(host.console.hasCommand("stopaudio"));
  EXPECT_TRUE(Contains(host.serverCommands, "richpresence_gamemode\n"));
  EXPECT_TRUE(host.localCommands.empty());
  host.entries().HUD_Shutdown();
}

// The base game's client starts as the zombie modification's does, less the
// modification's additions: the same messages hooked, variables registered
// and commands added, in the same order (the engine's peers count on it), and
// its rich presence commands sent to the server instead.
TEST_F(LibraryTest, BaseGameClientStartsInTheModificationsOrderLessItsAdditions) {
  // What a start leaves behind, in order. A variable becomes one string of name, value and flags,
  // such as cl_rollspeed=300/17, so one list comparison covers all three.
  struct Start {
    std::vector<std::string> hooks, variables, commands, sent;
  };
  // The sent commands are passed in because the two clients record them in different logs: the
  // base game's under serverCommands, the modification's under localCommands.
  const auto started = [](vt::host::ClientHost &client, const std::vector<std::string> &sent) {
    Start start{client.hookOrder(), {}, client.console.commandOrder(), sent};
    for (const std::string &name : client.console.registrationOrder()) {
      const cvar_t *variable = client.console.find(name.c_str());
      // rfind with position 0 is a prefix test. The build variables differ in value between the
      // libraries, so the value is left blank while name, place and flags are still compared.
      const bool identity = name.rfind("cl_game_build_", 0) == 0;  // each library's own
      start.variables.push_back(name + "=" + (identity ? "" : variable->string) + "/" +
                                std::to_string(variable->flags));
    }
    return start;
  };
  std::string error;
  Load(VT_GLINT_PPC);
  ASSERT_TRUE(host.startUp(&error)) << error;
  EXPECT_TRUE(host.localCommands.empty());
  // Copied before shutdown, so the comparison does not depend on what shutting down does to the
  // host.
  const Start base = started(host, host.serverCommands);
  host.entries().HUD_Shutdown();

  vt::host::ClientHost zombie;
  ASSERT_TRUE(zombie.loadClient(VT_GLINT_AMD64, &error)) << error;
  zombie.files.addFile("sprites/hud.txt", DigitSpriteList({320, 640}));
  ASSERT_TRUE(zombie.startUp(&error)) << error;
  EXPECT_TRUE(zombie.serverCommands.empty());
  Start expected = started(zombie, zombie.localCommands);
  zombie.entries().HUD_Shutdown();
  // Variables have to be written in the same name=value/flags form as the lists, or they would not
  // be found and removed.
  const std::vector<std::string> additions = {"HUDColor", "SetFog", "KeyedDLight", "AddShine", "SetSky", "PlayMP3",
                                              "BumpLight", "Particle", "cl_rollangle=0.65/17",
                                              "cl_rollspeed=300/17", "stopaudio"};
  for (std::vector<std::string> *names : {&expected.hooks, &expected.variables, &expected.commands}) {
    const size_t before = names->size();
    // remove_if keeps the remaining names in their order, which the comparisons below rely on.
    names->erase(std::remove_if(names->begin(), names->end(),
                                [&](const std::string &name) {
                                  return std::find(additions.begin(), additions.end(), name) != additions.end();
                                }),
                 names->end());
    EXPECT_LT(names->size(), before) << "each list has additions to leave out";
  }
  EXPECT_EQ(base.hooks, expected.hooks);
  EXPECT_EQ(base.variables, expected.variables);
  EXPECT_EQ(base.commands, expected.commands);
  EXPECT_EQ(base.sent, expected.sent);
  // Two empty lists would pass the line above, so the commands are also named here.
  EXPECT_EQ(base.sent, (std::vector<std::string>{"richpresence_gamemode\n", "richpresence_update\n"}));
}

// The base game's client hooks the base game's twenty weapon events; its
// crossbow and pistol sound and eject as the base game's, and another
// player's bullets leave their marks and sounds where they hit.
TEST_F(LibraryTest, BaseGameClientPlaysTheBaseGamesWeaponEvents) {
  Load(VT_GLINT_PPC);
  std::string error;
  ASSERT_TRUE(host.startUp(&error)) << error;
  host.console.defineEngineVariable("r_decals", "1");
  const std::vector<std::string> expected = {
      "events/glock1.sc",    "events/glock2.sc",    "events/shotgun1.sc",  "events/shotgun2.sc",
      "events/mp5.sc",       "events/mp52.sc",      "events/python.sc",    "events/gauss.sc",
      "events/gaussspin.sc", "events/train.sc",     "events/crowbar.sc",   "events/crossbow1.sc",
      "events/crossbow2.sc", "events/rpg.sc",       "events/egon_fire.sc", "events/egon_stop.sc",
      "events/firehornet.sc", "events/tripfire.sc", "events/snarkfire.sc", "events/vehicle.sc"};
  std::vector<std::string> hooked;
  for (const auto &hook : host.eventHooks) hooked.push_back(hook.first);
  // The hooks are walked in name order, so a sorted copy is compared and the list above can stay
  // grouped by weapon.
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(hooked, sorted);

  // Origin and angles stay zero, so the shot starts at the world's origin and flies along +x,
  // straight at the wall set up below.
  event_args_s other{};
  other.entindex = 2;  // another player
  ASSERT_TRUE(host.playEvent("events/crossbow1.sc", other));
  ASSERT_EQ(host.sounds.size(), 2u);
  EXPECT_EQ(host.sounds[0].sample, "weapons/xbow_fire1.wav");
  EXPECT_EQ(host.sounds[1].sample, "weapons/xbow_reload1.wav");

  // Empty bytes will do: the model only needs an index that the ejected shell can be compared
  // with.
  const int shell = host.addStudioModelBytes("models/shell.mdl", {});
  vt::host::WorldBox wall;  // 100 units ahead along +x
  wall.mins = Vector(100, -100, -100);
  wall.maxs = Vector(116, 100, 100);
  wall.entity = 5;
  wall.texture = "metalwall";
  host.worldBoxes.push_back(wall);
  physent_s brush{};
  brush.solid = 4;
  // The index has to match the wall's entity number, 5, the same number the decal is expected on.
  host.physents[5] = brush;
  host.clearLogs();
  // The crossbow's two sounds would otherwise satisfy the check for at least two on their own.
  host.sounds.clear();
  ASSERT_TRUE(host.playEvent("events/glock1.sc", other));
  const auto shells = host.effectsOf(48);
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0]->model, shell);
  const auto decals = host.effectsOf(53);
  ASSERT_EQ(decals.size(), 1u) << "the other player's bullet marks the wall";
  EXPECT_EQ(decals[0]->entity, 5);
  EXPECT_GE(host.sounds.size(), 2u) << "the shot and the bullet's hit";
  EXPECT_TRUE(host.effectsOf(50).empty()) << "no smoke where it struck";
  host.entries().HUD_Shutdown();
}

// The base game's client keeps the weapon menu to five slots of five
// positions; the weapon list still takes the spare sixth row and column.
TEST_F(LibraryTest, BaseGameClientHasTheSmallerWeaponGrid) {
  Load(VT_GLINT_PPC);
  std::string error;
  ASSERT_TRUE(host.startUp(&error)) << error;
  const struct {
    const char *name;
    int slot, position, id, accepted;
  } weapons[] = {
      {"weapon_a", 0, 0, 1, 1},  {"weapon_b", 4, 4, 2, 1}, {"weapon_c", 5, 0, 3, 1}, {"weapon_d", 1, 0, 4, 1},
      {"weapon_e", 1, 5, 5, 1},  {"weapon_f", 6, 0, 6, 0}, {"weapon_g", 2, 6, 7, 0},
  };
  // Unsigned, so that shifting a one into bit 31 is well defined.
  unsigned bits = 1u << 31;
  for (const auto &w : weapons) {
    // The message starts with the name as a C string, so the copy runs one past its size to take
    // in the terminating zero.
    std::vector<uint8_t> payload(w.name, w.name + std::string(w.name).size() + 1);
    for (int field : {-1, 255, -1, 255, w.slot, w.position, w.id, 0}) payload.push_back(static_cast<uint8_t>(field));
    EXPECT_EQ(host.deliverMessage("WeaponList", payload), w.accepted) << w.name;
    // Refused weapons are marked as owned too. So what keeps weapon_f and weapon_g out of the menu
    // is the refusal and not a clear bit.
    bits |= 1u << w.id;
  }
  client_data_t data{};
  data.weapon_bits = static_cast<int>(bits);
  auto frame = [&] { host.entries().HUD_UpdateClientData(&data, 1.0f); };
  frame();

  // With fast switching a column of one weapon is chosen at once.
  host.console.set("hud_fastswitch", "1");
  const struct {
    const char *keys;
    const char *chosen;  // null: nothing sent
  } cases[] = {
      {"slot6", "weapon_c"},  // the spare slot answers its key
      {"slot5", "weapon_b"},
      {"slot2", "weapon_d"},  // alone: position 5 lies beyond the menu
      {"slot7", nullptr},
  };
  for (const auto &c : cases) {
    // Emptied for each key, so the case without a weapon proves that nothing was sent.
    host.serverCommands.clear();
    host.command(c.keys);
    if (c.chosen) {
      EXPECT_EQ(host.serverCommands, std::vector<std::string>{c.chosen}) << c.keys;
    } else {
      EXPECT_TRUE(host.serverCommands.empty()) << c.keys;
    }
  }

  // Next and previous weapon cycle through slots 0 to 4 only.
  auto confirm = [&] {
    host.serverCommands.clear();
    host.command("+attack");
    frame();
    host.command("-attack");
    frame();
    return host.serverCommands.empty() ? std::string() : host.serverCommands.back();
  };
  const struct {
    int presses;
    const char *key, *chosen;
  } cycles[] = {
      {1, "invnext", "weapon_a"}, {2, "invnext", "weapon_d"}, {3, "invnext", "weapon_b"},
      {4, "invnext", "weapon_a"},  // round again, past the spare slot and position
      {1, "invprev", "weapon_b"},  // from the last cell of the grid
  };
  // Confirming ends the selection, so each case counts from the start: two presses after weapon_a
  // was taken give weapon_d, not weapon_b. Forward the order is a, d, b and round again, with
  // weapon_c in slot 5 and weapon_e at position 5 passed over.
  for (const auto &c : cycles) {
    for (int i = 0; i < c.presses; ++i) host.command(c.key);
    EXPECT_EQ(confirm(), c.chosen) << c.presses << " x " << c.key;
  }
  host.entries().HUD_Shutdown();
}

}  // namespace
