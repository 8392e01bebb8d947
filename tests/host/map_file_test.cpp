#include <gtest/gtest.h>

#include "map_file.h"

using vt::host::MapEntity;
using vt::host::ParseMap;

TEST(MapFile, ReadsBlocksInOrderWithComments) {
  std::vector<MapEntity> entities;
  std::string error;
  ASSERT_TRUE(ParseMap("// level\n{\n\"classname\" \"worldspawn\"\n}\n{ \"classname\" \"info_null\" "
                       "\"targetname\" \"a b\" }\n",
                       &entities, &error))
      << error;
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0].classname(), "worldspawn");
  ASSERT_EQ(entities[1].keys.size(), 2u);
  EXPECT_EQ(entities[1].keys[1].second, "a b");
}

TEST(MapFile, MalformedInputNamesTheLine) {
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      {"{\n\"classname\" \"x\"\n", "line 3: missing }"},
      {"{\n\"classname\" \"x\n}", "line 2: unterminated string"},
      {"{\n\"classname\"\n}", "line 3: expected a value"},
      {"{ \"origin\" \"0 0 0\" }", "line 1: entity without a classname"},
      {"\"classname\"", "line 1: expected {"},
  };
  for (const Case &c : cases) {
    std::vector<MapEntity> entities;
    std::string error;
    EXPECT_FALSE(ParseMap(c.text, &entities, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}
