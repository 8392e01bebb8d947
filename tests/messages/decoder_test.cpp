// The host's wire encoding, its protocol checks and the shared decoder.
#include <gtest/gtest.h>

#include "messages.h"

namespace {

using vt::host::Messages;
using Bytes = std::vector<uint8_t>;

// Any non-null edict maps to 7 and null to 0, so an expected 7 below shows that the pointer went
// through index_of_edict.
int IndexOf(const edict_t *e) { return e ? 7 : 0; }

// The table starts zeroed and index_of_edict is filled in before install(), because the recorder
// has to turn edicts into entity numbers. GoogleTest builds a new fixture for each test, so
// records and registrations do not carry over.
class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.index_of_edict = IndexOf;
    messages.install(engine);
  }
  enginefuncs_t engine{};
  Messages messages;
};

TEST_F(DecoderTest, WritersUseTheWireEncoding) {
  engine.message_begin(4, 23, Vector(1, 2, 3), nullptr);
  engine.write_byte(-1);
  engine.write_short(-2);
  engine.write_short(0x12345);
  engine.write_long(-2);
  engine.write_angle(90);
  engine.write_angle(-90);
  engine.write_angle(450);
  engine.write_coord(1.5f);
  engine.write_coord(-0.125f);
  engine.write_coord(1e9f);
  engine.write_coord(-1e9f);
  engine.write_string("ab");
  engine.write_string(nullptr);
  engine.message_end();
  ASSERT_EQ(messages.messages.size(), 1u);
  const auto &m = messages.messages[0];
  EXPECT_EQ(m.destination, 4);
  EXPECT_TRUE(m.hasOrigin);
  EXPECT_EQ(m.origin, Vector(1, 2, 3));
  EXPECT_EQ(m.client, -1);
  // Integers go low byte first and keep only their low bits: 0x12345 as a short becomes 0x45,
  // 0x23. An angle is a 256th of a turn, so 90 gives 64, -90 gives 0xC0, and 450 wraps to 64
  // again. A coordinate is a short in eighths: 1.5 gives 12 and -0.125 gives -1, while plus and
  // minus 1e9 clamp to 32767 and -32768 instead of wrapping. A null string is sent as a lone
  // terminator.
  const Bytes expected = {0xFF, 0xFE, 0xFF, 0x45, 0x23, 0xFE, 0xFF, 0xFF, 0xFF, 64, 0xC0, 64,
                          12,   0,    0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 'a',  'b', 0,    0};
  EXPECT_EQ(m.payload, expected);
  EXPECT_TRUE(messages.protocolErrors.empty());
}

TEST_F(DecoderTest, ProtocolMisuseIsRecordedNotFatal) {
  const int shake = engine.register_user_message("ScreenShake", 6);
  // Registering a name again returns its first number, and an empty name yields 0, which lies
  // outside the user message range.
  EXPECT_EQ(engine.register_user_message("ScreenShake", 6), shake);
  EXPECT_GE(shake, vt::host::kFirstUserMessageType);
  EXPECT_EQ(engine.register_user_message("", 1), 0);

  // Four errors are expected in order: a write with no open message, an end with no open message,
  // a begin while another message is open, and a wrong size at the end. The last reports 2 bytes,
  // not 4, so the second message_begin starts a fresh payload. The wrongly sized message is still
  // recorded.
  engine.write_byte(1);
  engine.message_end();
  edict_t client{};
  engine.message_begin(1, shake, nullptr, &client);
  engine.write_short(1);
  engine.message_begin(1, shake, nullptr, &client);
  engine.write_short(1);
  engine.message_end();
  ASSERT_EQ(messages.protocolErrors.size(), 4u);
  EXPECT_EQ(messages.protocolErrors[0], "write_byte outside a message");
  EXPECT_EQ(messages.protocolErrors[3], "ScreenShake: 2 bytes, registered as 6");
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].client, 7);
  EXPECT_EQ(messages.messages[0].name, "ScreenShake");
}

TEST(DecodeTest, TempEntitiesByTheirFirstByte) {
  // Coordinates are signed shorts divided by 8: 0xF0, 0xFF is -16 and gives -2, while 0, 1 is 256
  // and gives 32.
  const Bytes decal = {116, 8, 0, 0xF0, 0xFF, 0, 1, 9};
  auto d = vt::host::DecodeTempEntity(decal.data(), decal.size());
  EXPECT_TRUE(d.known);
  EXPECT_EQ(d.name, "world decal");
  EXPECT_EQ(d.integer("code"), 116);
  EXPECT_EQ(d.number("x"), 1.0f);
  EXPECT_EQ(d.number("y"), -2.0f);
  EXPECT_EQ(d.number("z"), 32.0f);
  EXPECT_EQ(d.integer("decal"), 9);
  EXPECT_EQ(d.describe(), "world decal code=116 x=1 y=-2 z=32 decal=9");

  // A payload cut short reads what fits and says so; extra bytes are counted.
  const Bytes cut = {116, 8, 0, 1};
  // One byte is left for y, which needs two, so the field is absent and integer() returns the
  // caller's default of -99.
  d = vt::host::DecodeTempEntity(cut.data(), cut.size());
  EXPECT_FALSE(d.complete);
  EXPECT_EQ(d.integer("y", -99), -99);
  const Bytes longer = {9, 0, 0, 0, 0, 0, 0, 5};
  d = vt::host::DecodeTempEntity(longer.data(), longer.size());
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.unread, 1u);

  const Bytes unknown = {250, 1, 2};
  d = vt::host::DecodeTempEntity(unknown.data(), unknown.size());
  EXPECT_FALSE(d.known);
  EXPECT_EQ(d.name, "effect 250");
  EXPECT_EQ(d.fields.size(), 3u);
  d = vt::host::DecodeTempEntity(nullptr, 0);
  EXPECT_FALSE(d.complete);
}

TEST(DecodeTest, UserMessagesByNameWithConditionsAndRepeats) {
  // The seventh byte is the effect; with effect 2 an extra fxtime short comes before the string.
  // Reading 0x40, 0 as 64 and leaving nothing unread shows that the condition was applied, since
  // otherwise those bytes would run into the text.
  const Bytes text = {29, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 'x', 0};
  auto d = vt::host::DecodeTempEntity(text.data(), text.size());
  EXPECT_EQ(d.integer("fxtime"), 64);
  EXPECT_EQ(d.text("text"), "x");
  EXPECT_TRUE(d.complete && d.unread == 0);

  // The leading count says 3 but two strings follow. The count is itself a field, so the second
  // name sits at index 2.
  const Bytes names = {3, 'r', 'e', 'd', 0, 'b', 'l', 'u', 'e', 0};
  d = vt::host::DecodeUserMessage("TeamNames", names.data(), names.size());
  ASSERT_EQ(d.fields.size(), 3u);
  EXPECT_EQ(d.fields[2].text, "blue");
  // A string without its terminator is not a field.
  const Bytes open = {3, 'r', 'e', 'd'};
  d = vt::host::DecodeUserMessage("TeamNames", open.data(), open.size());
  EXPECT_FALSE(d.complete);

  // The same two bytes decode differently by field: duration is unsigned and gives 65535, flags is
  // signed and gives -1.
  const Bytes fade = {0xFF, 0xFF, 0, 0x08, 0xFF, 0xFF, 1, 2, 3, 4};
  d = vt::host::DecodeUserMessage("ScreenFade", fade.data(), fade.size());
  EXPECT_EQ(d.integer("duration"), 65535);
  EXPECT_EQ(d.integer("flags"), -1);
  EXPECT_EQ(d.integer("a"), 4);

  const Bytes room = {0x19, 0};
  d = vt::host::DecodeEngineMessage(37, room.data(), room.size());
  EXPECT_EQ(d.name, "room type");
  EXPECT_EQ(d.integer("type"), 25);
}

TEST_F(DecoderTest, DecalIndexesAndOtherRecords) {
  // A name already in the map keeps its index, even 0. An unknown name takes the next one and
  // keeps it on later calls, until unknownDecalsMissing makes new names return -1.
  messages.decals["{known"] = 0;
  EXPECT_EQ(engine.decal_index("{known"), 0);
  EXPECT_EQ(engine.decal_index("{new"), 1);
  EXPECT_EQ(engine.decal_index("{new"), 1);
  messages.unknownDecalsMissing = true;
  EXPECT_EQ(engine.decal_index("{other"), -1);

  edict_t e{};
  engine.emit_sound(&e, 2, "a.wav", 0.5f, 0.8f, 0, 100);
  engine.light_style(3, "abc");
  engine.client_print(&e, 2, "printed");
  engine.client_command(&e, "say %d\n", 4);
  engine.playback_event(1, &e, 5, 0.1f, Vector(1, 1, 1), Vector(0, 90, 0), 1, 2, 3, 4, 1, 0);
  engine.static_decal(Vector(1, 2, 3), 4, 0, 0);
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].entity, 7);
  EXPECT_EQ(messages.lightStyles[3], "abc");
  EXPECT_EQ(messages.prints.at(0).text, "printed");
  EXPECT_EQ(messages.clientCommands.at(0).second, "say 4\n");
  EXPECT_EQ(messages.events.at(0).angles, Vector(0, 90, 0));
  EXPECT_EQ(messages.events.at(0).origin, Vector(1, 1, 1));
  // Zero stands for the invoker's own place and angles; without an invoker
  // it stays zero.
  e.v.origin = Vector(5, 6, 7);
  e.v.angles = Vector(0, 45, 0);
  engine.playback_event(1, &e, 5, 0, Vector(0, 0, 0), Vector(0, 0, 0), 0, 0, 0, 0, 0, 0);
  engine.playback_event(1, nullptr, 5, 0, Vector(0, 0, 0), Vector(0, 0, 0), 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(messages.events.size(), 3u);
  EXPECT_EQ(messages.events[1].origin, Vector(5, 6, 7));
  EXPECT_EQ(messages.events[1].angles, Vector(0, 45, 0));
  EXPECT_EQ(messages.events[2].origin, Vector(0, 0, 0));
  EXPECT_EQ(messages.events[2].angles, Vector(0, 0, 0));
  EXPECT_EQ(messages.staticDecals.at(0).decal, 4);
}

}  // namespace
