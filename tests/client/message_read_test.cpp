// Reading user-message payloads: fields are little-endian on every machine
// (this suite also runs big-endian), and a field that does not fit answers
// its failure value without consuming anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "parsemsg.h"

namespace {

// One field kind: its size in bytes on the wire, the macro that reads it, and what that macro
// answers when the payload is too short. Results go through double so that integer and float reads
// share one table.
struct ReadCase {
  const char *name;
  int width;
  double (*read)();
  double failure;
};

// The failure values of the scaled fields are -1 after scaling: COORD -1 x 0.125, ANGLE -1 x
// 360/256 = -1.40625, HIRESANGLE -1 x 360/65536. Each is exact in binary, so the test can compare
// with plain equality.
const ReadCase kReads[] = {
    {"CHAR", 1, [] { return double(READ_CHAR()); }, -1},
    {"BYTE", 1, [] { return double(READ_BYTE()); }, -1},
    {"SHORT", 2, [] { return double(READ_SHORT()); }, -1},
    {"WORD", 2, [] { return double(READ_WORD()); }, -1},
    {"LONG", 4, [] { return double(READ_LONG()); }, -1},
    {"FLOAT", 4, [] { return double(READ_FLOAT()); }, -1.0},
    {"COORD", 2, [] { return double(READ_COORD()); }, -0.125},
    {"ANGLE", 1, [] { return double(READ_ANGLE()); }, -1.40625},
    {"HIRESANGLE", 2, [] { return double(READ_HIRESANGLE()); }, -0.0054931640625},
};

TEST(MessageRead, ShortPayloadGivesTheFailureValueAndConsumesNothing) {
  for (const ReadCase &c : kReads) {
    SCOPED_TRACE(c.name);
    // One byte fewer than the field needs (an empty payload for one-byte fields).
    std::vector<uint8_t> payload(static_cast<size_t>(c.width - 1), 0x7B);
    // Starts each case afresh: for a wide field the previous case ended with one byte consumed,
    // yet giRead must be 0 below.
    BEGIN_READ(payload.data(), static_cast<int>(payload.size()));
    EXPECT_EQ(c.read(), c.failure);
    EXPECT_EQ(giRead, 0);
    EXPECT_TRUE(READ_FAILED());
    if (c.width > 1) {
      // A failed read must not block later ones. The filler 0x7B cannot be mistaken for the
      // failure value -1.
      EXPECT_EQ(READ_BYTE(), 0x7B) << "a narrower read still fits";
    }
  }
}

TEST(MessageRead, FieldsDecodeLittleEndian) {
  // One payload holds every field back to back, 22 bytes in all, so a read that consumes the wrong
  // width also spoils each field after it. HIRESANGLE, for example, is 0x4000 = 16384, and 16384 x
  // 360/65536 = 90.
  uint8_t payload[] = {0x80,                    // CHAR -128
                       0xFF,                    // BYTE 255
                       0x00, 0x80,              // SHORT -32768
                       0xFE, 0xFF,              // WORD -2
                       0x78, 0x56, 0x34, 0x12,  // LONG 0x12345678
                       0x00, 0x00, 0xC0, 0x3F,  // FLOAT 1.5
                       0xF0, 0xFF,              // COORD -16 * 0.125
                       0x80,                    // ANGLE -180
                       0x00, 0x40,              // HIRESANGLE 90
                       'h', 'i', 0};
  BEGIN_READ(payload, sizeof(payload));
  EXPECT_EQ(READ_CHAR(), -128);
  EXPECT_EQ(READ_BYTE(), 255);
  EXPECT_EQ(READ_SHORT(), -32768);
  EXPECT_EQ(READ_WORD(), -2);
  EXPECT_EQ(READ_LONG(), 0x12345678);
  EXPECT_EQ(READ_FLOAT(), 1.5f);
  EXPECT_EQ(READ_COORD(), -2.0f);
  EXPECT_EQ(READ_ANGLE(), -180.0f);
  EXPECT_EQ(READ_HIRESANGLE(), 90.0f);
  EXPECT_STREQ(READ_STRING(), "hi");
  // Holds only if the string read also consumed its terminating zero.
  EXPECT_EQ(giRead, giSize);
  EXPECT_FALSE(READ_FAILED());
}

TEST(MessageRead, StringsAreCutBoundedAndMayEndWithThePayload) {
  // The layout is 2047 times 'a', then 'b', then the terminator. The first read stops at 2047
  // characters and must leave 'b' unread.
  std::vector<uint8_t> payload(2047 + 2, 'a');
  payload[2047] = 'b';
  payload.back() = 0;
  BEGIN_READ(payload.data(), static_cast<int>(payload.size()));
  EXPECT_EQ(std::strlen(READ_STRING()), 2047u);
  EXPECT_STREQ(READ_STRING(), "b") << "the rest after the cut is the next read's";

  // Running out of payload ends a string without failure as long as something was left to read;
  // only the next read, with nothing left, fails.
  uint8_t unterminated[] = {'e', 'n', 'd'};
  BEGIN_READ(unterminated, sizeof(unterminated));
  EXPECT_STREQ(READ_STRING(), "end");
  EXPECT_FALSE(READ_FAILED());
  EXPECT_STREQ(READ_STRING(), "");
  EXPECT_TRUE(READ_FAILED());
}

// Server messages are outside input: a handler whose read fails changes nothing.
TEST_F(ClientTest, HandlersIgnoreMessagesTooShortForTheirFields) {
  StartUp();
  ASSERT_EQ(host.deliverMessage("SetFOV", {45}), 1);
  // A field of view of 45 differs from the failure value -1, so a handler that stored a failed
  // read would show below.
  ASSERT_EQ(g_lastFOV, 45.0f);
  // Drops commands issued so far, so that the final check sees only what the short messages
  // caused.
  host.localCommands.clear();
  for (const char *name : {"SetFOV", "Logo", "GameMode", "HUDColor", "Concuss", "PlayMP3"})
    EXPECT_EQ(host.deliverMessage(name, {}), 1) << name;
  EXPECT_EQ(g_lastFOV, 45.0f);
  EXPECT_EQ(gHUD.m_fov, 45);
  EXPECT_EQ(gHUD.m_logoShown, 0);
  EXPECT_EQ(gHUD.m_hudColor, 0xFF0000);
  EXPECT_TRUE(host.localCommands.empty()) << host.localCommands.front();
}

}  // namespace
