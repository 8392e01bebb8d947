// The choice of a rule set, the skill data it reads and the interface's slots.
#include <gtest/gtest.h>

#include "support/vtable_slot.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "console.h"
#include "game.h"
#include "gamerules.h"
#include "host.h"
#include "rule_sets.h"

// Runs the linked game code against an in-process host and console, sets console variables and the
// deathmatch global, then installs a rule set and checks what came out. The state under test is
// global: g_pGameRules, g_teamplay, gSkillData and g_iSkillLevel are written by the game and read
// back by the tests. Variables must therefore be set before Install, which replaces the previous
// rules, and a test that loops over cases installs anew for each one.
extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

class RulesTest : public ::testing::Test {
 protected:
  // The console is installed in the engine table before the game attaches and initialises, so the
  // variables registered by then appear in its registrationOrder. The directory carries the test's
  // name, which keeps one test's game.cfg out of another's.
  void SetUp() override {
    game_dir = std::filesystem::temp_directory_path() /
               ("vt-rules-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(game_dir);
    console = std::make_unique<vt::host::Console>(game_dir.string());
    console->install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    host.game().GameDLLInit();
    console->execute();
  }
  // The rules and the deathmatch value are globals that outlive the fixture. The spawn test counts
  // on finding no rules at its start, hence the reset to null after the delete.
  void TearDown() override {
    delete g_pGameRules;
    g_pGameRules = nullptr;
    gpGlobals->deathmatch = 0;
    std::filesystem::remove_all(game_dir);
  }
  void Install() {
    delete g_pGameRules;
    g_pGameRules = InstallGameRules();
  }

  // Members are destroyed in reverse order, so the console goes before the host whose engine table
  // it was installed in.
  vt::host::Host host;
  std::filesystem::path game_dir;
  std::unique_ptr<vt::host::Console> console;
};


}  // namespace

TEST_F(RulesTest, InstallationFollowsDeathmatchTeamplayAndBusters) {
  struct Case {
    float deathmatch;
    const char *teamplay, *busters;
    const char *expected;
    int g_teamplay;
  } cases[] = {
      {0, "0", "0", "single", 0},   {0, "1", "1", "single", 0},    {1, "0", "0", "deathmatch", 0},
      {1, "1", "0", "teamplay", 1}, {1, "1", "1", "teamplay", 1},  {1, "0", "1", "busters", 0},
      {2, "0.5", "0", "teamplay", 1}, {1, "-1", "-1", "deathmatch", 0},
  };
  for (const Case &c : cases) {
    gpGlobals->deathmatch = c.deathmatch;
    console->set("mp_teamplay", c.teamplay);
    console->set("sv_busters", c.busters);
    // A value no case expects, so a stale result from the previous round cannot pass for one that
    // Install wrote.
    g_teamplay = -1;
    Install();
    // The first cast that succeeds names the kind, so a class derived from another in this chain
    // has to be tested before its base.
    const char *kind = dynamic_cast<CMultiplayBusters *>(g_pGameRules)  ? "busters"
                       : dynamic_cast<CVeltaneTeamplay *>(g_pGameRules) ? "teamplay"
                       : dynamic_cast<CVeltaneMultiplay *>(g_pGameRules) ? "deathmatch"
                       : dynamic_cast<CVeltaneRules *>(g_pGameRules)     ? "single"
                                                                         : "?";
    EXPECT_STREQ(kind, c.expected) << c.deathmatch << " " << c.teamplay << " " << c.busters;
    EXPECT_EQ(g_teamplay, c.g_teamplay) << c.expected;
    EXPECT_EQ(g_pGameRules->IsMultiplayer(), c.deathmatch != 0);
    EXPECT_EQ(g_pGameRules->IsTeamplay(), c.g_teamplay);
    EXPECT_STREQ(g_pGameRules->GetGameDescription(), c.g_teamplay ? "VT Teamplay" : "Veltane");
  }
}

TEST_F(RulesTest, GameConfigurationRunsBeforeTheChoice) {
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before Install reads it.
  std::ofstream(game_dir / "game.cfg") << "mp_teamplay 1\n";
  gpGlobals->deathmatch = 1;
  Install();
  EXPECT_TRUE(g_pGameRules->IsTeamplay());
  const auto &log = console->log();
  EXPECT_NE(std::find(log.begin(), log.end(), "execing game.cfg"), log.end());
  // The single-player rules queue their own configuration for later.
  gpGlobals->deathmatch = 0;
  Install();
  // No spserver.cfg exists in the test's directory, so the failure message is the sign that the
  // command ran: absent after Install, present once the queue is executed.
  EXPECT_EQ(std::find(log.begin(), log.end(), "couldn't exec spserver.cfg"), log.end());
  console->execute();
  EXPECT_NE(std::find(log.begin(), log.end(), "couldn't exec spserver.cfg"), log.end());
}

TEST_F(RulesTest, SkillRecordFollowsTheVariablesInRecordOrder) {
  // Every level-2 variable gets a value of its own: its position in the list
  // of registrations, which the record must reproduce in its own order.
  std::vector<std::string> bases;
  // Keeps the level-2 names and drops their last digit, so sk_12mm_bullet2 becomes sk_12mm_bullet.
  // The third base found is then set to 1002.
  for (const std::string &name : console->registrationOrder())
    if (name.rfind("sk_", 0) == 0 && name.back() == '2') bases.push_back(name.substr(0, name.size() - 1));
  ASSERT_EQ(bases.size(), 83u);
  for (size_t i = 0; i < bases.size(); ++i) console->set(bases[i] + "2", std::to_string(1000 + i));
  // The fraction is dropped, not rounded: 2.9 must select level 2, the only level given distinct
  // values above.
  console->set("skill", "2.9");

  Install();
  EXPECT_EQ(gSkillData.iSkillLevel, 2);
  EXPECT_EQ(g_iSkillLevel, 2);
  EXPECT_TRUE(host.hasAlert("\nGAME SKILL LEVEL:2\n"));

  auto value_of = [&](const char *base) {
    const auto at = std::find(bases.begin(), bases.end(), base);
    // An unknown base yields -1, which no variable was set to, so a misspelt name fails instead of
    // matching.
    return at == bases.end() ? -1.0f : static_cast<float>(1000 + (at - bases.begin()));
  };
  // Reads the record as a run of floats from its first skill field. Indices 0 to 83 make 84
  // values: 83 from variables and the fixed 7 at index 61. A field added, removed or moved shifts
  // the pinned indices after it.
  const float *values = &gSkillData.sk_agrunt_health;
  const struct {
    int index;
    const char *base;
  } pinned[] = {
      {0, "sk_agrunt_health"},         {4, "sk_bigmomma_health_factor"}, {8, "sk_bullsquid_health"},
      {55, "sk_plr_xbow_bolt_client"}, {56, "sk_plr_xbow_bolt_monster"}, {62, "sk_plr_hand_grenade"},
      {65, "sk_9mm_bullet"},           {67, "sk_12mm_bullet"},           {77, "sk_monster_leg"},
      {78, "sk_monster_arm"},          {83, "sk_player_arm"},
  };
  for (const auto &p : pinned) EXPECT_EQ(values[p.index], value_of(p.base)) << p.base;
  EXPECT_EQ(values[61], 7.0f) << "the player's hornets have no variable";
  EXPECT_EQ(gSkillData.sk_player_leg, value_of("sk_player_leg"));
  // Every value came from a variable of its own.
  std::vector<float> seen(values, values + 84);
  std::sort(seen.begin(), seen.end());
  // Sorting puts equal values side by side, so two fields filled from the same variable would show
  // up here.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_F(RulesTest, SkillLevelIsClampedInTheRecordOnly) {
  const struct {
    const char *skill;
    // The raw number stays in g_iSkillLevel while the record holds it to 1 through 3: "5" reads as
    // 5 but is stored as 3, and "-2" is stored as 1.
    int read, level;
  } cases[] = {{"0", 0, 1}, {"5", 5, 3}, {"-2", -2, 1}, {"3", 3, 3}};
  for (const auto &c : cases) {
    console->set("skill", c.skill);
    Install();
    EXPECT_EQ(g_iSkillLevel, c.read) << c.skill;
    EXPECT_EQ(gSkillData.iSkillLevel, c.level) << c.skill;
  }
}

TEST_F(RulesTest, InterfaceSlotsAndBaseAnswers) {
  // Inserting or reordering a virtual method moves those after it, and these pins, spread from
  // slot 2 to 62, show roughly where the order changed.
  EXPECT_EQ(VtableSlotOf(&CGameRules::RefreshSkillData), 2);
  EXPECT_EQ(VtableSlotOf(&CGameRules::IsTeamplay), 10);
  EXPECT_EQ(VtableSlotOf(&CGameRules::GetPlayerSpawnSpot), 24);
  EXPECT_EQ(VtableSlotOf(&CGameRules::CanHaveAmmo), 42);
  EXPECT_EQ(VtableSlotOf(&CGameRules::FAllowMonsters), 60);
  EXPECT_EQ(VtableSlotOf(&CGameRules::IsBustingGame), 62);

  Install();
  CGameRules &rules = *g_pGameRules;
  EXPECT_EQ(rules.GetTeamIndex("red"), -1);
  EXPECT_STREQ(rules.GetIndexedTeamName(0), "");
  EXPECT_EQ(rules.IsValidTeam("anything"), 1);
  // Null stands in for the player here and in ClientCommand, so these answers must not depend on
  // one.
  EXPECT_STREQ(rules.SetDefaultPlayerTeam(nullptr), "");
  EXPECT_EQ(rules.FlHEVChargerRechargeTime(), 0);
  EXPECT_EQ(rules.ClientCommand(nullptr, "anything"), 0);
  EXPECT_EQ(rules.IsBustingGame(), 0);
}

TEST_F(RulesTest, TeamsMatchOnlyByNameInTeamplay) {
  Install();
  // Outside teamplay any two names match, even an empty one. In teamplay the comparison ignores
  // case, and an empty name does not match even itself.
  EXPECT_TRUE(UTIL_TeamsMatch("", "blue"));
  gpGlobals->deathmatch = 1;
  console->set("mp_teamplay", "1");
  Install();
  EXPECT_TRUE(UTIL_TeamsMatch("Blue", "blue"));
  EXPECT_FALSE(UTIL_TeamsMatch("red", "blue"));
  EXPECT_FALSE(UTIL_TeamsMatch("", ""));
}

namespace {
// Rules that keep every entity out of the level.
class CRefusingRules : public CVeltaneRules {
 public:
  int IsAllowedToSpawn(CBaseEntity *entity) override { return 0; }
};
}  // namespace

TEST_F(RulesTest, SpawnIsRefusedWhenTheRulesSaySo) {
  edict_t *e = host.createEntity();
  // Gives the bare entity a game object, since createEntity was told no class to make.
  GetClassPtr(reinterpret_cast<CPointEntity *>(&e->v));
  EXPECT_EQ(host.game().DispatchSpawn(e), 0) << "no rules: spawned";
  // The same entity is spawned again with only the rules changed, so the move from 0 to -1 is
  // their doing. The global owns this object, and TearDown deletes it.
  g_pGameRules = new CRefusingRules;
  EXPECT_EQ(host.game().DispatchSpawn(e), -1);
}
