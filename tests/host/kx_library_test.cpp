// kx_amd64 as the engine loads it: its identity, and every factory it exports
// creates its entity.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "messages.h"

namespace {

std::vector<std::string> ListedNames(const char *list) {
  std::ifstream in(std::string(VT_SOURCE_DIR) + "/variants/exports/" + list);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

class KxLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.install(host.engine());
    messages.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.loadGame(VT_KX_LIBRARY, &error)) << error;
    host.game().GameDLLInit();
  }

  vt::host::Host host;
  vt::host::Console console;
  vt::host::Messages messages;
};

TEST_F(KxLibraryTest, PublishesItsIdentity) {
  const cvar_t *branch = console.find("sv_game_build_branch");
  ASSERT_NE(branch, nullptr);
  EXPECT_STREQ(branch->string, "kx");
}

// The framework's own classes are all there; of the stock list, those the
// framework does not replace.
TEST_F(KxLibraryTest, EveryExportedFactoryCreatesItsEntity) {
  int created = 0;
  for (const char *list : {"framework-factories.txt", "stock-factories.txt"}) {
    const bool own = std::string(list).rfind("framework", 0) == 0;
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

}  // namespace
