// Skill values are read from the copy of the current level.
#include <gtest/gtest.h>

#include "console.h"
#include "game.h"
#include "host.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

TEST(Skill, ReadsTheCurrentLevelAndReportsZeroOrBelow) {
  vt::host::Host host;
  vt::host::Console console;
  console.install(host.engine());
  std::string error;
  ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
  host.game().GameDLLInit();

  console.set("sk_agrunt_health1", "60");
  console.set("sk_agrunt_health2", "90");
  console.set("sk_agrunt_health3", "-4");
  gSkillData.iSkillLevel = 2;
  EXPECT_EQ(GetSkillCvar("sk_agrunt_health"), 90);
  EXPECT_TRUE(host.alerts().empty());

  gSkillData.iSkillLevel = 3;
  EXPECT_EQ(GetSkillCvar("sk_agrunt_health"), -4);
  EXPECT_TRUE(host.hasAlert("\n\n** GetSkillCVar Got a zero for sk_agrunt_health3 **\n\n"));

  // A base name too long for the name buffer is cut, not overrun.
  const std::string long_base(200, 'x');
  EXPECT_EQ(GetSkillCvar(long_base.c_str()), 0);
}
