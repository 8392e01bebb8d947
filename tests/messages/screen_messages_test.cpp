// Shakes, fades, HUD text and printed text as the client receives them.
#include <cmath>
#include <limits>

#include "messages_fixture.h"

namespace {

// A value is multiplied by its scale and the fraction dropped: 0.1 * 4096 = 409.6 gives 409. The
// result must fit an unsigned 16-bit word, so with scale 4096 the first value to clamp is 16
// (65536), and negatives become 0.
TEST(FixedPointTest, UnsignedTruncatesAndClampsAtBothEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value, scale;
    unsigned expected;
  } cases[] = {
      {0, 4096, 0},          {1.5f, 4096, 6144},      {0.1f, 4096, 409},     {15.9999f, 4096, 65535},
      {16, 4096, 65535},     {20, 4096, 65535},       {1e30f, 4096, 65535},  {inf, 256, 65535},
      {-0.0001f, 4096, 0},   {-1, 4096, 0},           {-1e30f, 4096, 0},     {-inf, 256, 0},
      {255.999f, 256, 65535}, {2.99f, 256, 765},
  };
  for (const auto &c : cases) EXPECT_EQ(FixedUnsigned16(c.value, c.scale), c.expected) << c.value;
  // NaN compares false with any bound, so clamping by comparison alone can let it through to an
  // undefined integer conversion. It has to come out as 0.
  EXPECT_EQ(FixedUnsigned16(std::numeric_limits<float>::quiet_NaN(), 4096), 0u);
}

// At scale 8192 the signed word spans -4 to just under 4. 3.99993896484375 gives 32767.5, the last
// half step before the clamp, and -0.99999 gives -8191 where rounding down would give -8192.
TEST(FixedPointTest, SignedTruncatesTowardZeroAndClampsAtBothEnds) {
  const struct {
    float value;
    int expected;
  } cases[] = {
      {-1, -8192},    {5, 32767},        {-5, -32768},   {0.5f, 4096},     {-0.00001f, 0},
      {-0.99999f, -8191}, {3.99993896484375f, 32767}, {-4, -32768}, {1e30f, 32767}, {-1e30f, -32768},
  };
  for (const auto &c : cases) EXPECT_EQ(FixedSigned16(c.value, 8192), c.expected) << c.value;
}

}  // namespace

TEST_F(MessagesTest, ShakeGoesByteForByteToGroundedPlayersInRange) {
  bot->pev->origin = Vector(99.9f, 0, 0);  // in range, not a network client: shakes still reach players
  UTIL_ScreenShake(Vector(0, 0, 0), 2.5f, 30.5f, 1.25f, 100);
  // Slot 2 stands only 20 units away but is off the ground, so slots 1 and 3 are the two
  // receivers.
  ASSERT_EQ(messages.messages.size(), 2u);
  const auto &m = messages.messages[0];
  EXPECT_EQ(m.destination, MSG_ONE);
  EXPECT_EQ(m.type, gmsgShake);
  EXPECT_EQ(m.client, 1);
  // amplitude 2.5 * 4096 = 0x2800, duration 1.25 * 4096 = 0x1400, frequency 30.5 * 256 = 0x1E80
  EXPECT_EQ(m.payload, (Bytes{0x00, 0x28, 0x00, 0x14, 0x80, 0x1E}));
  EXPECT_EQ(messages.messages[1].client, 3);
  EXPECT_TRUE(messages.protocolErrors.empty());
}

// The player at exactly 100 units is outside a radius of 100; only the one at 10 units is shaken.
TEST_F(MessagesTest, ShakeRadiusIsStrictAndZeroRadiusReachesEveryGroundedPlayer) {
  bot->pev->origin = Vector(100, 0, 0);
  UTIL_ScreenShake(Vector(0, 0, 0), 1, 1, 1, 100);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].client, 1);

  messages.clear();
  bot->pev->origin = Vector(1e6f, 0, 0);
  // Amplitude 20 * 4096 = 81920 overflows the word, so the 65535 below shows both the clamp and
  // that distance takes nothing off.
  UTIL_ScreenShakeAll(Vector(0, 0, 0), 20, 1, 1);
  ASSERT_EQ(messages.messages.size(), 2u);  // the airborne player gets nothing
  for (const auto &m : messages.messages) {
    EXPECT_NE(m.client, 2);
    EXPECT_EQ(messages.decode(m).integer("amplitude"), 65535);  // full amplitude however far, clamped
  }

  messages.clear();
  // A shake of zero amplitude sends no message at all, even to grounded players.
  UTIL_ScreenShakeAll(Vector(0, 0, 0), 0, 1, 1);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MessagesTest, FadeGoesByteForByteToNetworkClientsOnly) {
  UTIL_ScreenFade(near, Vector(255.9f, 128, 0.5f), 20, 0.5f, 200, FFADE_OUT | FFADE_MODULATE);
  // Only() fails the test unless exactly one message was recorded. The reference points into the
  // recorder, so it must not be read after clear().
  const auto &m = Only();
  EXPECT_EQ(m.destination, MSG_ONE);
  EXPECT_EQ(m.type, gmsgFade);
  EXPECT_EQ(m.client, 1);
  // 20 s clamps to 65535 rather than wrapping; 0.5 s is 0x0800.
  EXPECT_EQ(m.payload, (Bytes{0xFF, 0xFF, 0x00, 0x08, 0x03, 0x00, 0xFF, 0x80, 0x00, 0xC8}));

  messages.clear();
  UTIL_ScreenFade(bot, Vector(1, 1, 1), 1, 1, 255, 0);
  UTIL_ScreenFade(nullptr, Vector(1, 1, 1), 1, 1, 255, 0);
  EXPECT_TRUE(messages.messages.empty());

  // The airborne client is included: unlike a shake, a fade does not depend on standing on the
  // ground.
  UTIL_ScreenFadeAll(Vector(0, 0, 0), 1, 0, 255, FFADE_IN);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0].client, 1);
  EXPECT_EQ(messages.messages[1].client, 2);
  EXPECT_TRUE(messages.protocolErrors.empty());
}

// Times clamp, but colours and alpha keep just their low byte: 300 becomes 44, -1 becomes 255 and
// 263 becomes 7. Flags pass through unchanged.
TEST_F(MessagesTest, FadeBuildKeepsFieldsAsGiven) {
  ScreenFade fade;
  UTIL_ScreenFadeBuild(fade, Vector(300, -1, 64.9f), -2, 3, 256 + 7, -1);
  EXPECT_EQ(fade.duration, 0);
  EXPECT_EQ(fade.holdTime, 3 * 4096);
  EXPECT_EQ(fade.r, 300 & 0xFF);
  EXPECT_EQ(fade.g, 0xFF);
  EXPECT_EQ(fade.b, 64);
  EXPECT_EQ(fade.a, 7);
  EXPECT_EQ(fade.fadeFlags, -1);
}

// Positions are signed words at scale 8192, times unsigned words at scale 256, low byte first. So
// x = -1 is 0xE000, a fade-in of 0.5 is 0x0080, a fade-out of 300 clamps to 0xFFFF and a hold of
// -1 becomes 0. Channel 260 is cut to one byte, 4.
TEST_F(MessagesTest, HudTextEncodesPositionsTimesAndEffectTime) {
  hudtextparms_t params{};
  params.x = -1;
  params.y = 5;
  // Of the two effects tried here, 2 is the one that adds the effect time word, 0.25 * 256 =
  // 0x0040, just before the text.
  params.effect = 2;
  params.r1 = 1, params.g1 = 2, params.b1 = 3, params.a1 = 4;
  params.r2 = 5, params.g2 = 6, params.b2 = 7, params.a2 = 8;
  params.fadeinTime = 0.5f;
  params.fadeoutTime = 300;
  params.holdTime = -1;
  params.fxTime = 0.25f;
  params.channel = 260;
  UTIL_HudMessage(near, params, "hello");
  const auto &m = Only();
  EXPECT_EQ(m.type, SVC_TEMPENTITY);
  EXPECT_EQ(m.destination, MSG_ONE);
  EXPECT_EQ(m.client, 1);
  const Bytes expected = {TE_TEXTMESSAGE, 4, 0x00, 0xE0, 0xFF, 0x7F, 2, 1, 2, 3, 4, 5, 6, 7, 8,
                          0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x40, 0x00, 'h', 'e', 'l', 'l', 'o', 0};
  EXPECT_EQ(m.payload, expected);
  const auto decoded = messages.decode(m);
  EXPECT_TRUE(decoded.complete && decoded.unread == 0) << decoded.describe();
  EXPECT_EQ(decoded.integer("x"), -8192);
  EXPECT_EQ(decoded.integer("y"), 32767);

  // Other effects carry no effect time.
  messages.clear();
  params.effect = 1;
  UTIL_HudMessage(near, params, "x");
  // Two bytes less for the missing effect time and four less for "x" in place of "hello": 29
  // becomes 23.
  EXPECT_EQ(Only().payload.size(), expected.size() - 2 - 4);
  EXPECT_EQ(messages.decode(Only()).text("text"), "x");
}

TEST_F(MessagesTest, HudTextIsCutAt511AndReachesNetworkClientsOnly) {
  hudtextparms_t params{};
  // The text is cut to 511 characters, which with the closing NUL makes 512 bytes.
  const std::string longText(600, 'a');
  UTIL_HudMessage(near, params, longText.c_str());
  EXPECT_EQ(messages.decode(Only()).text("text"), std::string(511, 'a'));

  messages.clear();
  UTIL_HudMessage(bot, params, "no");
  UTIL_HudMessage(nullptr, params, "no");
  EXPECT_TRUE(messages.messages.empty());
  UTIL_HudMessageAll(params, "all");
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[1].client, 2);
}

TEST_F(MessagesTest, PrintedTextSkipsAbsentParameters) {
  // A null parameter leaves no empty string behind, so later ones move up: "four" is decoded as
  // field 3, after the destination byte, "#Msg" and "two".
  UTIL_ClientPrintAll(HUD_PRINTCENTER, "#Msg", nullptr, "two", nullptr, "four");
  const auto &m = Only();
  EXPECT_EQ(m.destination, MSG_ALL);
  EXPECT_EQ(m.type, gmsgTextMsg);
  EXPECT_EQ(m.payload, (Bytes{4, '#', 'M', 's', 'g', 0, 't', 'w', 'o', 0, 'f', 'o', 'u', 'r', 0}));
  const auto decoded = messages.decode(m);
  ASSERT_EQ(decoded.fields.size(), 4u) << decoded.describe();
  EXPECT_EQ(decoded.fields[3].text, "four");

  messages.clear();
  ClientPrint(airborne->pev, HUD_PRINTCONSOLE, "text");
  EXPECT_EQ(Only().destination, MSG_ONE);
  EXPECT_EQ(Only().client, 2);
  EXPECT_EQ(Only().payload, (Bytes{2, 't', 'e', 'x', 't', 0}));
}

TEST_F(MessagesTest, ChatAndCentreTextNameTheirSpeakerAndReceivers) {
  // The entity both speaks and receives here; the first payload byte is the speaker's slot.
  UTIL_SayText("hi", airborne);
  EXPECT_EQ(Only().client, 2);
  EXPECT_EQ(Only().payload, (Bytes{2, 'h', 'i', 0}));

  messages.clear();
  UTIL_SayText("hi", bot);
  EXPECT_TRUE(messages.messages.empty());
  // A player who is not a network client can't receive chat but can still be its speaker, so the
  // broadcast starts with 3.
  UTIL_SayTextAll("all", bot);
  EXPECT_EQ(Only().destination, MSG_ALL);
  EXPECT_EQ(Only().payload, (Bytes{3, 'a', 'l', 'l', 0}));

  messages.clear();
  UTIL_ShowMessage("shown", bot);
  EXPECT_TRUE(messages.messages.empty());
  // Unlike the chat broadcast, this goes out as a separate message per network client, hence two
  // records.
  UTIL_ShowMessageAll("shown");
  ASSERT_EQ(messages.messages.size(), 2u);
  for (const auto &m : messages.messages) {
    EXPECT_EQ(m.type, gmsgHudText);
    EXPECT_EQ(messages.decode(m).text("text"), "shown");
  }
  EXPECT_TRUE(messages.protocolErrors.empty());
}
