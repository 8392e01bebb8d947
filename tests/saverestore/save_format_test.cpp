// The record format of saved games: token hashing, the writer and the reader.
#include <cstring>

#include "nihilanth.h"
#include "osprey.h"
#include "save_fixture.h"

namespace {

// Holds plain numbers, text, a position, a time and three ways of pointing at an entity. Tests of
// a single kind build smaller tables over the same members.
struct Sample {
  float f;
  int i;
  string_t s[3];
  Vector position;
  float when;
  edict_t *other;
  CBaseEntity *object;
  EHANDLE handle;
};

TYPEDESCRIPTION gSampleFields[] = {
    DEFINE_FIELD(Sample, f, ftFloat),
    DEFINE_FIELD(Sample, i, ftInteger),
    DEFINE_ARRAY(Sample, s, ftString, 3),
    DEFINE_FIELD(Sample, position, ftPosition),
    DEFINE_FIELD(Sample, when, ftTime),
    DEFINE_FIELD(Sample, other, ftEdict),
    DEFINE_FIELD(Sample, object, ftClassPointer),
    DEFINE_FIELD(Sample, handle, ftHandle),
};
const int kSampleCount = static_cast<int>(ARRAYSIZE(gSampleFields));

class SaveFormat : public SaveFixture {
 protected:
  // Ends with Rewind, so a Read can follow directly and Bytes covers exactly what was written.
  void Write(const char *record, void *object, TYPEDESCRIPTION *fields, int count) {
    CSave save(&block);
    EXPECT_EQ(save.WriteFields(record, object, fields, count), 1);
    Rewind();
  }
  int Read(const char *record, void *object, TYPEDESCRIPTION *fields, int count) {
    CRestore restore(&block);
    return restore.ReadFields(record, object, fields, count);
  }
  // Looks a name up through the writer's own table, and claims a slot if the name is new. Called
  // after Write it gives the number the record used; called before, it reserves one.
  unsigned short Token(const char *name) {
    CSave save(&block);
    return save.TokenHash(name);
  }
};

// Numbers in the file are in the machine's byte order.
std::vector<unsigned char> Header(int size, int token) {
  // A header is the size of the data and then the token, 16 bits each. Header(4, t) therefore
  // takes four bytes and announces four more.
  const unsigned short values[2] = {static_cast<unsigned short>(size), static_cast<unsigned short>(token)};
  std::vector<unsigned char> bytes(sizeof(values));
  std::memcpy(bytes.data(), values, sizeof(values));
  return bytes;
}

std::vector<unsigned char> Int(int32_t value) {
  std::vector<unsigned char> bytes(sizeof(value));
  std::memcpy(bytes.data(), &value, sizeof(value));
  return bytes;
}

void Append(std::vector<unsigned char> &out, const std::vector<unsigned char> &more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// Each step rotates the hash right by four bits and mixes in the next character: 0x61, then
// 0x10000064, then 0x41000065. The last case pins the sign: 0xff taken as -1 sets all 32 bits,
// while an unsigned character would give only 0xFF.
TEST_F(SaveFormat, HashRotatesAndTakesCharactersAsSigned) {
  EXPECT_EQ(CSaveRestoreBuffer::HashString("abc"), 0x41000065u);
  EXPECT_EQ(CSaveRestoreBuffer::HashString(""), 0u);
  EXPECT_EQ(CSaveRestoreBuffer::HashString("\xff"), 0xFFFFFFFFu);
}

TEST_F(SaveFormat, TokensProbeOnwardAndReportAFullTable) {
  UseBuffer(64, 8);
  const unsigned short first = Token("abc");
  // The remainder is 5, so "abc" sits in slot 5. The seven names below then have to fill the other
  // seven slots, whatever their own hashes collide with.
  EXPECT_EQ(first, 0x41000065u % 8);
  EXPECT_EQ(Token("abc"), first);  // the same name finds its slot again
  static const char *const kOthers[] = {"n1", "n2", "n3", "n4", "n5", "n6", "n7"};
  for (const char *name : kOthers) Token(name);
  for (char *slot : tokens) EXPECT_NE(slot, nullptr);
  // 0 is also the number of a real slot, so only the alert tells a full table from a name found
  // there.
  EXPECT_EQ(Token("another"), 0);
  EXPECT_EQ(AlertCount("CSaveRestoreBuffer :: TokenHash() is COMPLETELY FULL!\n"), 1);

  UseBuffer(64, 0);  // an engine without token slots
  // With no slots there is no remainder to take, so the answer must be the same as for a full
  // table. Alerts belong to the host and outlive UseBuffer, hence a count of 2.
  EXPECT_EQ(Token("abc"), 0);
  EXPECT_EQ(AlertCount("CSaveRestoreBuffer :: TokenHash() is COMPLETELY FULL!\n"), 2);
}

TEST_F(SaveFormat, RecordBytesAreExact) {
  struct Pair {
    int a;
    float b;
  } pair{7, 0};
  TYPEDESCRIPTION fields[] = {DEFINE_FIELD(Pair, a, ftInteger), DEFINE_FIELD(Pair, b, ftFloat)};
  Write("R", &pair, fields, 2);
  // The record's own header gives size 4, the field count alone and not the fields behind it. b is
  // zero, so it is neither written nor counted, and the record is 4 + 4 + 4 + 4 = 16 bytes.
  std::vector<unsigned char> expected = Header(4, Token("R"));
  Append(expected, Int(1));
  Append(expected, Header(4, Token("a")));
  Append(expected, Int(7));
  EXPECT_EQ(Bytes(), expected);
}

TEST_F(SaveFormat, AllZeroObjectWritesCountZeroAndRestoresZero) {
  Sample zero{};
  Write("Sample", &zero, gSampleFields, kSampleCount);
  std::vector<unsigned char> expected = Header(4, Token("Sample"));
  Append(expected, Int(0));
  EXPECT_EQ(Bytes(), expected);

  Sample dirty;
  // Filled with a nonzero pattern because the record names no fields: zeros afterwards can only
  // come from the reader clearing what the table describes.
  std::memset(static_cast<void *>(&dirty), 0x5A, sizeof(dirty));
  ASSERT_EQ(Read("Sample", &dirty, gSampleFields, kSampleCount), 1);
  EXPECT_EQ(dirty.f, 0);
  EXPECT_EQ(dirty.i, 0);
  EXPECT_EQ(dirty.s[1], 0);
  EXPECT_EQ(dirty.other, nullptr);
  EXPECT_FALSE(dirty.handle);
  EXPECT_EQ(block.size, written);
}

TEST_F(SaveFormat, StringArrayWithEmptyMiddleElement) {
  Sample sample{};
  sample.s[0] = ALLOC_STRING("one");
  sample.s[2] = ALLOC_STRING("three");
  TYPEDESCRIPTION texts[] = {DEFINE_ARRAY(Sample, s, ftString, 3)};
  Write("T", &sample, texts, 1);
  const std::vector<unsigned char> bytes = Bytes();
  const char expected[] = "one\0\0three";  // with the final NUL: 11 bytes
  // 8 bytes are the record header and its count, 4 the field header. The empty element still costs
  // its NUL (4 + 1 + 6 = 11); without it "three" would come back in s[1].
  ASSERT_EQ(bytes.size(), 8u + 4u + sizeof(expected));
  EXPECT_EQ(std::memcmp(bytes.data() + 12, expected, sizeof(expected)), 0);

  Sample back{};
  ASSERT_EQ(Read("T", &back, texts, 1), 1);
  EXPECT_STREQ(STRING(back.s[0]), "one");
  EXPECT_EQ(back.s[1], 0);
  EXPECT_STREQ(STRING(back.s[2]), "three");
}

TEST_F(SaveFormat, PositionsFollowTheLandmarkAndTimesTheSaveTime) {
  block.use_landmark = 1;
  block.landmark_offset = Vector(100, 0, 0);
  // Both values are stored relative to the block: x as 150 - 100 = 50, the time as 12 - 10 = 2.
  block.time = 10;
  Sample sample{};
  sample.position = Vector(150, 20, 0);
  sample.when = 12;
  TYPEDESCRIPTION fields[] = {DEFINE_FIELD(Sample, position, ftPosition), DEFINE_FIELD(Sample, when, ftTime)};
  Write("P", &sample, fields, 2);
  Vector in_file;
  float time_in_file;
  // The position's data starts after the record header, the count and the field header, at byte
  // 12. The time follows 12 bytes of vector and another header, at byte 28.
  std::memcpy(&in_file, buffer.data() + 12, sizeof(in_file));
  std::memcpy(&time_in_file, buffer.data() + 12 + 12 + 4, sizeof(time_in_file));
  EXPECT_EQ(in_file, Vector(50, 20, 0));
  EXPECT_EQ(time_in_file, 2.0f);

  // Only the clock changes between writing and reading, so the time moves to 100 + 2 = 102, while
  // the unchanged landmark brings the position back to where it was.
  block.time = 100;
  Sample back{};
  ASSERT_EQ(Read("P", &back, fields, 2), 1);
  EXPECT_EQ(back.position, Vector(150, 20, 0));
  EXPECT_EQ(back.when, 102.0f);
}

TEST_F(SaveFormat, FieldsAreFoundOutOfOrderAndMissingRecordsLeaveThePosition) {
  Sample sample{};
  sample.f = 1.5f;
  sample.i = 42;
  sample.position = Vector(1, 2, 3);
  // Written in the opposite order to gSampleFields, and without its other members. The reader has
  // to match each field by its token, not by its place in the table.
  TYPEDESCRIPTION reversed[] = {DEFINE_FIELD(Sample, position, ftPosition), DEFINE_FIELD(Sample, i, ftInteger),
                                DEFINE_FIELD(Sample, f, ftFloat)};
  Write("Sample", &sample, reversed, 3);

  EXPECT_EQ(Read("Other", &sample, gSampleFields, kSampleCount), 0);
  // A record of another name must not be consumed, so the read of "Sample" below can still start
  // at its header.
  EXPECT_EQ(block.size, 0);

  Sample back{};
  ASSERT_EQ(Read("Sample", &back, gSampleFields, kSampleCount), 1);
  EXPECT_EQ(back.f, 1.5f);
  EXPECT_EQ(back.i, 42);
  EXPECT_EQ(back.position, Vector(1, 2, 3));
  EXPECT_EQ(block.size, written);
}

TEST_F(SaveFormat, EntityReferencesAreRowNumbers) {
  CBaseEntity *a = NewEntity();
  CBaseEntity *b = NewEntity();
  CBaseEntity *unlisted = NewEntity();
  AddRow(a->edict());
  AddRow(b->edict());
  Sample sample{};
  sample.other = b->edict();
  sample.object = unlisted;  // no row: written as -1, read as null
  sample.handle = a;
  TYPEDESCRIPTION refs[] = {DEFINE_FIELD(Sample, other, ftEdict), DEFINE_FIELD(Sample, object, ftClassPointer),
                            DEFINE_FIELD(Sample, handle, ftHandle)};
  Write("E", &sample, refs, 3);
  int32_t rows[3];
  // Each reference takes 8 bytes, a header and a row number, so the numbers lie at bytes 12, 20
  // and 28.
  for (int i = 0; i < 3; ++i) std::memcpy(&rows[i], buffer.data() + 12 + i * 8, sizeof(int32_t));
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[1], -1);
  // Row 0 is a real entity. The field must be written although its stored number is zero, or the
  // handle would come back null instead of a.
  EXPECT_EQ(rows[2], 0);

  Sample back{};
  ASSERT_EQ(Read("E", &back, refs, 3), 1);
  EXPECT_EQ(back.other, b->edict());
  EXPECT_EQ(back.object, nullptr);
  EXPECT_EQ(static_cast<CBaseEntity *>(back.handle), a);
}

TEST_F(SaveFormat, EntityArraysStopAtTheirLimit) {
  struct Many {
    edict_t *e[70];
  } many{};
  CBaseEntity *entity = NewEntity();
  AddRow(entity->edict());
  for (edict_t *&e : many.e) e = entity->edict();
  TYPEDESCRIPTION fields[] = {DEFINE_ARRAY(Many, e, ftEdict, 70)};
  Write("M", &many, fields, 1);
  EXPECT_EQ(AlertCount("Can't save more than 64 entities in an array!!!\n"), 1);
  // The record's 8 bytes, the field header's 4 and 64 row numbers of 4 bytes make 268; the last
  // six elements are dropped with a single alert.
  EXPECT_EQ(written, 8 + 4 + 64 * 4);

  // A save whose header claims all 70 converts only the first 64.
  Many back{};
  ASSERT_EQ(Read("M", &back, fields, 1), 1);
  EXPECT_EQ(back.e[63], entity->edict());
  EXPECT_EQ(back.e[64], nullptr);
}

TEST_F(SaveFormat, OverflowsAreReportedAndNothingIsWrittenPastTheEnd) {
  // The record takes 8 bytes and f another 8, which leaves 4 of the 20. That is room for the
  // header of i but not for its value.
  UseBuffer(20, 16);
  Sample sample{};
  sample.f = 1;
  sample.i = 2;
  Write("S", &sample, gSampleFields, kSampleCount);  // the record and f fit, i does not
  EXPECT_EQ(AlertCount("Save/Restore overflow!\n"), 1);
  EXPECT_EQ(written, 20);
  const std::vector<unsigned char> kept = Bytes();
  // A header for i would have left a nonzero size here. The zeros show that a field that does not
  // fit leaves no half behind, though the position still moves to the end.
  EXPECT_EQ(std::vector<unsigned char>(kept.begin() + 16, kept.end()), std::vector<unsigned char>(4, 0));
  {
    CSave save(&block);
    // Write has rewound the block, so the full state is set up again by hand; size and
    // current_data have to agree.
    block.size = 20;
    block.current_data = block.base_data + 20;
    save.WriteInt("late", &sample.i, 1);  // a full buffer refuses every later write
    EXPECT_EQ(AlertCount("Save/Restore overflow!\n"), 2);
    EXPECT_EQ(block.size, 20);
  }

  // A header whose data runs past the end: reported, the buffer counts as used up.
  UseBuffer(14, 16);
  // The record, its count and the field header use 12 of the 14 bytes. The header then promises 40
  // bytes of data where 2 are left.
  std::vector<unsigned char> bytes = Header(4, Token("S"));
  Append(bytes, Int(1));
  Append(bytes, Header(40, Token("f")));
  Append(bytes, {1, 2});
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  Sample back{};
  CRestore restore(&block);
  // Still 1, because the record itself was found; the damage shows only in the alert and in the
  // used-up buffer.
  EXPECT_EQ(restore.ReadFields("S", &back, gSampleFields, kSampleCount), 1);
  EXPECT_EQ(AlertCount("Restore overflow!\n"), 1);
  EXPECT_EQ(block.size, block.buffer_size);
  EXPECT_EQ(restore.ReadInt(), 0);  // nothing left: reads yield zero quietly
  EXPECT_EQ(AlertCount("Restore overflow!\n"), 1);
}

TEST_F(SaveFormat, HandlerWithoutExportedNameCountsAsEmpty) {
  // Linked into the test program, no handler has an exported name.
  CBaseEntity *entity = NewEntity();
  entity->SetThink(&CBaseEntity::SUB_DoNothing);
  // The five fields are the goal entity and four handlers. Only the think handler is set, and
  // since it cannot be saved by name it is dropped, which leaves a record that counts 0 fields.
  Write("BASE", entity, CBaseEntity::m_SaveData, 5);
  EXPECT_EQ(AlertCount("Invalid function pointer in entity!\n"), 1);
  std::vector<unsigned char> expected = Header(4, Token("BASE"));
  Append(expected, Int(0));
  EXPECT_EQ(Bytes(), expected);
}

TEST_F(SaveFormat, FieldsTooLargeForAHeaderAreSkippedAndTheReaderStaysInStep) {
  // 131072 bytes, so the large field would fit the buffer and only the 16-bit size in its header
  // stands in the way: 6000 vectors of 12 bytes are 72000.
  UseBuffer(1 << 17, 64);
  // The element count is 16 bits, so a large field is many wide elements.
  struct Wide {
    Vector v[6000];  // 72000 bytes
    int after;
  };
  auto *wide = new Wide{};
  wide->v[0] = Vector(1, 1, 1);
  wide->after = 9;
  TYPEDESCRIPTION wide_fields[] = {DEFINE_ARRAY(Wide, v, ftVector, 6000), DEFINE_FIELD(Wide, after, ftInteger)};
  Write("W", wide, wide_fields, 2);
  EXPECT_EQ(AlertCount("CSave :: BufferHeader() size parameter exceeds 'short'!\n"), 1);

  auto *back = new Wide{};
  EXPECT_EQ(Read("W", back, wide_fields, 2), 1);
  EXPECT_EQ(back->after, 9);
  EXPECT_EQ(back->v[0], Vector(0, 0, 0));
  // The record's count has to agree with the fields really present, or the reader would go on
  // looking for one more after the last.
  EXPECT_EQ(block.size, written);
  delete wide;
  delete back;
}

// Saved bytes that do not hold what the table describes: each case names one
// damaged field, which must come back zero with an alert while the field after
// it is still read.
TEST_F(SaveFormat, DamagedFieldsAreSkippedWithoutLeavingTheirBytes) {
  struct Case {
    const char *what;
    int size;
    int token;  // -1: the token of "s"; -2: the token of "i"
    std::vector<unsigned char> data;
  };
  // Token 500 lies past the 64 slots and 63 is a slot no name has claimed. The short integer has 2
  // of its 4 bytes, and the last case brings one text for an array of three.
  const Case cases[] = {
      {"token beyond the table", 4, 500, {1, 0, 0, 0}},
      {"token of an empty slot", 4, 63, {1, 0, 0, 0}},
      {"integer shorter than its count", 2, -2, {1, 0}},
      {"text without terminator", 3, -1, {'a', 'b', 'c'}},
      {"fewer texts than elements", 2, -1, {'a', 0}},
  };
  for (const Case &c : cases) {
    UseBuffer(256, 64);
    // UseBuffer has emptied the slots, so the names must be entered again before their numbers can
    // go into the bytes.
    const int s_token = Token("s");
    const int i_token = Token("i");
    const int f_token = Token("f");
    std::vector<unsigned char> bytes = Header(4, Token("Sample"));
    ASSERT_EQ(tokens[63], nullptr) << "slot 63 must stay free";
    // Two fields: the damaged one, then f, which shows whether the reader found its way past the
    // damage.
    Append(bytes, Int(2));
    Append(bytes, Header(c.size, c.token == -1 ? s_token : c.token == -2 ? i_token : c.token));
    Append(bytes, c.data);
    Append(bytes, Header(4, f_token));
    const float f = 2.5f;
    const auto *fb = reinterpret_cast<const unsigned char *>(&f);
    Append(bytes, {fb[0], fb[1], fb[2], fb[3]});
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    // Cut to the exact length, so that ending at buffer_size means the damaged field was stepped
    // over by the size in its header. For the text without terminator that is 8 + 7 + 8 = 23
    // bytes.
    block.buffer_size = static_cast<int32_t>(bytes.size());

    Sample back;
    std::memset(static_cast<void *>(&back), 0x5A, sizeof(back));
    // The host keeps the alerts of earlier cases, so each case compares with the number before its
    // own read.
    const size_t alerts = host.alerts().size();
    ASSERT_EQ(Read("Sample", &back, gSampleFields, kSampleCount), 1) << c.what;
    EXPECT_EQ(back.i, 0) << c.what;
    EXPECT_EQ(back.s[0], 0) << c.what;
    EXPECT_EQ(back.f, 2.5f) << c.what;
    EXPECT_EQ(block.size, block.buffer_size) << c.what;
    EXPECT_GT(host.alerts().size(), alerts) << c.what;
  }
}

TEST_F(SaveFormat, ZeroTerminatedTextHelpersStayInsideTheBuffer) {
  UseBuffer(8, 8);
  // Exactly 8 bytes are copied, which leaves out the literal's own terminator: "cdefg" runs up to
  // the end of the buffer without one.
  std::memcpy(buffer.data(), "ab\0cdefg", 8);
  CRestore restore(&block);
  EXPECT_EQ(restore.BufferCheckZString("ab"), 1);
  // The check includes the terminator and does not move the position: "abc" fails on the NUL after
  // "ab", and the skip below still starts at byte 0 and passes 3 bytes.
  EXPECT_EQ(restore.BufferCheckZString("abc"), 0);
  EXPECT_EQ(restore.BufferSkipZString(), 3);
  // Six characters are asked for where five remain, so the answer must be no without looking
  // beyond the buffer.
  EXPECT_EQ(restore.BufferCheckZString("cdefgh"), 0);
  EXPECT_EQ(restore.BufferSkipZString(), 5);  // no terminator: up to the end, no further
  EXPECT_EQ(block.size, 8);
}

TEST_F(SaveFormat, VariableBlockTableKeepsItsOrder) {
  static const char *const kNames[] = {
      "classname", "globalname", "origin", "oldorigin", "velocity", "basevelocity", "movedir", "angles",
      "avelocity", "punchangle", "v_angle", "fixangle", "idealpitch", "pitch_speed", "ideal_yaw", "yaw_speed",
      "modelindex", "model", "viewmodel", "weaponmodel", "absmin", "absmax", "mins", "maxs", "size", "ltime",
      "nextthink", "solid", "movetype", "skin", "body", "effects", "gravity", "friction", "light_level", "frame",
      "scale", "sequence", "animtime", "framerate", "controller", "blending", "rendermode", "renderamt",
      "rendercolor", "renderfx", "health", "frags", "weapons", "takedamage", "deadflag", "view_ofs", "button",
      "impulse", "chain", "dmg_inflictor", "enemy", "aiment", "owner", "groundentity", "spawnflags", "flags",
      "colormap", "team", "max_health", "teleport_time", "armortype", "armorvalue", "waterlevel", "watertype",
      "target", "targetname", "netname", "message", "dmg_take", "dmg_save", "dmg", "dmgtime", "noise", "noise1",
      "noise2", "noise3", "speed", "air_finished", "pain_finished", "radsuit_finished"};
  // Stops the test when the count differs, since the loop below would otherwise index past the 86
  // names.
  ASSERT_EQ(gEntvarsCount, 86);
  for (int i = 0; i < gEntvarsCount; ++i) {
    EXPECT_STREQ(gEntvarsDescription[i].fieldName, kNames[i]) << i;
    EXPECT_EQ(gEntvarsDescription[i].fieldSize, 1) << kNames[i];
  }
  static const char *const kBase[] = {"m_pGoalEnt", "m_pfnThink", "m_pfnTouch", "m_pfnUse", "m_pfnBlocked"};
  static const FIELDTYPE kBaseTypes[] = {ftClassPointer, ftFunction, ftFunction, ftFunction, ftFunction};
  // The handler test above writes these same five entries, so it also relies on their number and
  // kinds.
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(CBaseEntity::m_SaveData[i].fieldName, kBase[i]);
    EXPECT_EQ(CBaseEntity::m_SaveData[i].fieldType, kBaseTypes[i]);
  }
}

// Handles kept where the record names a class pointer: the record's names
// are its file format, whatever the member is called.
TEST_F(SaveFormat, HandleFieldsKeepTheirRecordsNames) {
  // Fields are found by the hash of their name, so a renamed entry would no longer match the ones
  // in existing saves. The entries are looked up by position, so a row added or removed before one
  // of them fails here too.
  const struct {
    const TYPEDESCRIPTION *table;
    int at;
    const char *name;
  } cases[] = {{CNihilanth::m_SaveData, 20, "m_pBall"},
               {CNihilanthHVR::m_SaveData, 2, "m_pNihilanth"},
               {COsprey::m_SaveData, 0, "m_pGoalEnt"}};
  for (const auto &c : cases) EXPECT_STREQ(c.table[c.at].fieldName, c.name);
}
