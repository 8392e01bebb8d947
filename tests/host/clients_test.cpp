// The host's side of clients and levels: info strings, command words, the
// level start with the game mode into the globals.
#include <gtest/gtest.h>

#include "clients.h"
#include "console.h"
#include "host.h"
#include "messages.h"

using vt::host::InfoValue;
using vt::host::SetInfoValue;

TEST(InfoString, SetReplaceRemoveAndRefuse) {
  char info[32] = "";
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "name", "ann"));
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "model", "gina"));
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "name", "bo"));
  EXPECT_STREQ(info, "\\model\\gina\\name\\bo");
  EXPECT_EQ(InfoValue(info, "name"), "bo");
  EXPECT_EQ(InfoValue(info, "nam"), "");

  const struct {
    const char *key, *value;
  } refused[] = {{"name", "a\\b"}, {"name", "say \"x\""}, {"a\\b", "x"}, {"", "x"}, {"name", "0123456789abcdefghij"}};
  for (const auto &r : refused) {
    EXPECT_FALSE(SetInfoValue(info, sizeof(info), r.key, r.value)) << r.key << "=" << r.value;
    EXPECT_STREQ(info, "\\model\\gina\\name\\bo") << "unchanged";
  }
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "model", ""));
  EXPECT_STREQ(info, "\\name\\bo");
  vt::host::RemoveInfoKey(info, "name");
  EXPECT_STREQ(info, "");
}

TEST(CommandLine, WordsAndArguments) {
  const auto words = vt::host::SplitCommandLine("say \"hello there\" you");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[1], "hello there");
  EXPECT_EQ(vt::host::SplitCommandLine("say \"").size(), 2u) << "a lone quote is an empty word";
}

TEST(LevelStart, GameModeIntoGlobalsThenActivate) {
  vt::host::Host host;
  vt::host::Console console;
  console.install(host.engine());
  vt::host::Messages messages;
  messages.install(host.engine());
  std::string error;
  ASSERT_TRUE(host.loadGame(VT_SM_LIBRARY, &error)) << error;
  host.game().GameDLLInit();
  console.set("deathmatch", "1");
  console.set("coop", "0");
  console.set("teamplay", "1");

  host.startLevel("crossfire", {});
  EXPECT_STREQ(host.string(host.globals().map_name), "crossfire");
  EXPECT_EQ(host.globals().deathmatch, 1);
  EXPECT_EQ(host.globals().teamplay, 1);
  EXPECT_EQ(messages.userMessages().size(), 35u) << "activation registers the user messages";
  EXPECT_EQ(messages.userMessageType("SayText"), vt::host::kFirstUserMessageType + 10);
  host.endLevel();
}
