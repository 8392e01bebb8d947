// Library start-up through the host: the registrations, the build identity
// and the queued skill configuration.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console.h"
#include "host.h"
#include "loaded_library.h"

namespace {

// Each case gets a fresh host, console and game folder. SetUp stops after GameDLLInit without
// executing the console's queue, so a case sees the variables at their registered defaults until
// it runs the queue itself.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_dir = std::filesystem::temp_directory_path() /
               ("vt-startup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(game_dir);
    console = std::make_unique<vt::host::Console>(game_dir.string());
    // The console must be in the engine table before the library loads and initialises, or it
    // would miss the registrations made then.
    console->install(host.engine());
    std::string error;
    ASSERT_TRUE(host.loadGame(Copy().path.string(), &error)) << error;
    host.game().GameDLLInit();
  }
  void TearDown() override { std::filesystem::remove_all(game_dir); }
  // The game is started here with consoles of these cases' own: a copy of the
  // stock library, loaded for the process, keeps that from the level tests'.
  static const LibraryCopy &Copy() {
    // Built on the first call and kept until the process ends, so every case loads the same path.
    static const LibraryCopy copy(VT_SM_LIBRARY, "vt_sm_startup_");
    return copy;
  }

  vt::host::Host host;
  std::filesystem::path game_dir;
  std::unique_ptr<vt::host::Console> console;
};

}  // namespace

TEST_F(StartupTest, RegistersEveryVariableInOrder) {
  const auto &order = console->registrationOrder();
  // An assertion rather than an expectation: the pinned indexes below run up to 280, the last of
  // 281, and a shorter list would be read past its end.
  ASSERT_EQ(order.size(), 281u);
  // A variable added or dropped in between shifts the later pins: one more before index 31 would
  // put sk_agrunt_health1 at 32.
  const std::pair<size_t, const char *> pinned[] = {
      {0, "sv_game_build_commit"}, {1, "sv_game_build_branch"}, {2, "displaysoundlist"},
      {23, "mp_teamlist"},         {30, "sv_busters"},          {31, "sk_agrunt_health1"},
      {32, "sk_agrunt_health2"},   {33, "sk_agrunt_health3"},   {34, "sk_agrunt_dmg_punch1"},
      {279, "sk_player_leg3"},     {280, "sv_pushable_fixed_tick_fudge"},
  };
  for (const auto &[index, name] : pinned) EXPECT_EQ(order[index], name) << index;

  struct Expect {
    const char *name, *text;
    // Compared as a whole number, so one extra bit fails: 260 is 256 + 4.
    int flags;
  } expected[] = {
      {"mp_fragsleft", "0", 260},      {"mp_teamlist", "hgrunt;scientist", 4},
      {"mp_teamoverride", "1", 0},     {"decalfrequency", "30", 4},
      {"sk_bigmomma_health_factor2", "1.0", 0}, {"sk_bigmomma_radius_blast3", "250", 0},
      {"sk_monster_head1", "2", 0},    {"sk_player_leg2", "1", 0},
      {"sk_agrunt_health1", "0", 0},   {"sv_pushable_fixed_tick_fudge", "15", 0},
  };
  for (const Expect &e : expected) {
    const cvar_t *record = console->find(e.name);
    ASSERT_NE(record, nullptr) << e.name;
    EXPECT_STREQ(record->string, e.text) << e.name;
    EXPECT_EQ(record->flags, e.flags) << e.name;
  }
}

TEST_F(StartupTest, PublishesTheBuildIdentity) {
  EXPECT_STREQ(host.engine().cvar_string("sv_game_build_commit"), "f026236-dirty");
  EXPECT_STREQ(host.engine().cvar_string("sv_game_build_branch"), "sweetmaw");
}

TEST_F(StartupTest, SkillConfigurationIsOnlyQueued) {
  {
    // Written after SetUp has run GameDLLInit, so 60 and 90 can only come from a command still
    // waiting in the queue. The inner scope closes the file before execute reads it.
    std::ofstream cfg(game_dir / "skill.cfg");
    cfg << "// skill values\nsk_agrunt_health1 \"60\"\nsk_agrunt_health2 90\n";
  }
  EXPECT_EQ(host.engine().cvar_float("sk_agrunt_health1"), 0);  // not run yet
  console->execute();
  EXPECT_EQ(host.engine().cvar_float("sk_agrunt_health1"), 60);
  EXPECT_EQ(host.engine().cvar_float("sk_agrunt_health2"), 90);
}

TEST_F(StartupTest, ExecStaysInsideTheGameFolder) {
  std::ofstream(game_dir.parent_path() / "outside.cfg") << "sk_agrunt_health1 7\n";
  // In the last path "a/.." cancels out and the second ".." leaves the folder, reaching the same
  // file as the first.
  for (const char *command : {"exec ../outside.cfg\n", "exec /etc/passwd\n", "exec a/../../outside.cfg\n"}) {
    host.engine().server_command(command);
    host.engine().server_execute();
  }
  EXPECT_EQ(host.engine().cvar_float("sk_agrunt_health1"), 0);
  // TearDown removes only game_dir, and this file lies beside it.
  std::filesystem::remove(game_dir.parent_path() / "outside.cfg");
}
