// The game's user message registry against the host's decoder: every name
// the game registers has a layout there, of exactly the registered size.
#include "messages_fixture.h"

namespace {

using MessageRegistry = MessagesTest;

TEST_F(MessageRegistry, RegistersEveryMessageOnceInOrder) {
  const auto &registered = messages.userMessages();
  ASSERT_EQ(registered.size(), static_cast<size_t>(gUserMessageCount));
  int expected_type = vt::host::kFirstUserMessageType;
  for (int i = 0; i < gUserMessageCount; ++i, ++expected_type) {
    const UserMessageDefinition &m = gUserMessages[i];
    EXPECT_EQ(*m.type, expected_type) << m.name;
    const auto &entry = registered.at(expected_type);
    EXPECT_EQ(entry.first, m.name);
    EXPECT_EQ(entry.second, m.size) << m.name;
  }
  EXPECT_STREQ(gUserMessages[0].name, "SelAmmo");
  EXPECT_STREQ(gUserMessages[gUserMessageCount - 1].name, "StatusValue");

  // A second player's precache links again: nothing new, same numbers.
  const int health = gmsgHealth;
  LinkUserMessages();
  EXPECT_EQ(messages.userMessages().size(), static_cast<size_t>(gUserMessageCount));
  EXPECT_EQ(gmsgHealth, health);
  EXPECT_EQ(gmsgLogo, 0) << "registered on first use only";
}

TEST_F(MessageRegistry, DecoderLayoutsMatchTheRegisteredSizes) {
  std::vector<UserMessageDefinition> all(gUserMessages, gUserMessages + gUserMessageCount);
  all.push_back({"Logo", 1, &gmsgLogo});
  for (const UserMessageDefinition &m : all) {
    if (std::string(m.name) == "SelAmmo") continue;  // the guard: never sent, no layout fixed
    const std::vector<uint8_t> zeros(m.size > 0 ? static_cast<size_t>(m.size) : 0);
    const auto decoded = vt::host::DecodeUserMessage(m.name, zeros.data(), zeros.size());
    EXPECT_TRUE(decoded.known) << m.name;
    if (m.size < 0) continue;
    EXPECT_TRUE(decoded.complete) << m.name;
    EXPECT_EQ(decoded.unread, 0u) << m.name;
    if (m.size > 0) {
      const auto short_one = vt::host::DecodeUserMessage(m.name, zeros.data(), zeros.size() - 1);
      EXPECT_FALSE(short_one.complete) << m.name << " reads fewer bytes than registered";
    }
  }
}

TEST_F(MessageRegistry, PayloadPastTheHostLimitIsAnError) {
  const std::string text(vt::host::kMaxUserMessagePayload - 1, 'x');  // plus the NUL: exactly the limit
  UTIL_ShowMessage(text.c_str(), near);
  EXPECT_TRUE(messages.protocolErrors.empty());
  UTIL_ShowMessage((text + "x").c_str(), near);
  ASSERT_EQ(messages.protocolErrors.size(), 1u);
  EXPECT_NE(messages.protocolErrors[0].find("more than 192"), std::string::npos);
}

}  // namespace
