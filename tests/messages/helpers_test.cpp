// Entity helpers, log lines, formatting buffers and the string parsers.
#include <climits>
#include <cstring>

#include "messages_fixture.h"

namespace {

// All four results are taken before any is compared, so helpers that shared a buffer would fail
// here. INT_MIN is the longest text: 11 characters and a terminator.
TEST(FormatTest, IntTextsHoldAnyIntAndFourAtOnce) {
  const char *a = UTIL_dtos1(INT_MIN);
  const char *b = UTIL_dtos2(INT_MAX);
  const char *c = UTIL_dtos3(-7);
  const char *d = UTIL_dtos4(123456789);
  EXPECT_STREQ(a, "-2147483648");
  EXPECT_STREQ(b, "2147483647");
  EXPECT_STREQ(c, "-7");
  EXPECT_STREQ(d, "123456789");
}

TEST(FormatTest, VarArgsCutsLongOutputToItsBuffer) {
  const std::string long_text(3000, 'x');
  const char *out = UTIL_VarArgs("%s-%d", long_text.c_str(), 5);
  // The buffer holds 1024 bytes, so 1023 characters remain beside the terminator and the "-5" is
  // lost.
  EXPECT_EQ(std::strlen(out), 1023u);
  EXPECT_STREQ(UTIL_VarArgs("%s %d", "map", 3), "map 3");
}

TEST(ParseTest, StringToVectorReadsUpToThreeNumbers) {
  const struct {
    const char *text;
    Vector expected;
  } cases[] = {
      {"1 2 3", {1, 2, 3}},      {"1.5 -2", {1.5f, -2, 0}}, {"", {0, 0, 0}},
      {"4 5 6 7", {4, 5, 6}},    {"x 2 3", {0, 2, 3}},
      // Single spaces separate; the number parser skips further blanks, so
      // a double space reads the same number twice.
      {"8  9", {8, 9, 9}},
  };
  for (const auto &c : cases) {
    // Starting from -1 shows that missing numbers are written as 0 rather than left alone.
    float out[3] = {-1, -1, -1};
    UTIL_StringToVector(out, c.text);
    EXPECT_EQ(Vector(out), c.expected) << c.text;
  }
  // Only the first 127 characters are read: the third number lies beyond.
  const std::string padded = "1 2" + std::string(124, ' ') + " 3";
  // "1 2" and 124 blanks make exactly 127 characters, so the 3 is cut off and the last component
  // becomes 0.
  float out[3] = {-1, -1, -1};
  UTIL_StringToVector(out, padded.c_str());
  EXPECT_EQ(Vector(out), Vector(1, 2, 0));
}

TEST(ParseTest, StringToIntArrayFillsTheRestWithZero) {
  // The fifth element is a guard past the count of 4. The oversized number must settle at INT_MAX,
  // not wrap.
  int out[5] = {-1, -1, -1, -1, -1};
  UTIL_StringToIntArray(out, 4, "10 -20 99999999999");
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], -20);
  EXPECT_EQ(out[2], INT_MAX);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], -1);  // beyond count: untouched
  UTIL_StringToIntArray(out, 2, "");
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

TEST(ParseTest, StripTokenStopsAtHashAndBuffer) {
  // The size includes the terminator: 4 leaves room for "abc", and 1 only for an empty string.
  const struct {
    const char *key;
    int size;
    const char *expected;
  } cases[] = {
      {"target#2", 32, "target"}, {"plain", 32, "plain"}, {"#x", 32, ""}, {"abcdef", 4, "abc"}, {"ab", 1, ""},
  };
  for (const auto &c : cases) {
    char dest[32];
    // Filling with a non-zero character means the terminator has to come from the function itself.
    std::memset(dest, '?', sizeof(dest));
    UTIL_StripToken(c.key, dest, c.size);
    EXPECT_STREQ(dest, c.expected) << c.key;
  }
}

int gPrecached = 0;

class CPrecacheCounter : public CBaseEntity {
 public:
  void Precache() override { ++gPrecached; }
};

// Replaces the engine's creation by name: it ignores the name and attaches a CPrecacheCounter to a
// new edict through GetClassPtr, so that the Precache() call can be counted.
edict_t *CreateCounter(string_t) {
  edict_t *e = g_engfuncs.create_entity();
  GetClassPtr(reinterpret_cast<CPrecacheCounter *>(&e->v));
  return e;
}

edict_t *CreateNothing(string_t) { return nullptr; }

}  // namespace

TEST_F(MessagesTest, LogLinesGoToTheServerLogLevel) {
  UTIL_LogPrintf("\"%s<%i>\" joined\n", "player", 2);
  // back() on an empty list is undefined, so the test stops here if nothing was logged.
  ASSERT_FALSE(host.alerts().empty());
  EXPECT_EQ(host.alerts().back().level, at_logged);
  EXPECT_EQ(host.alerts().back().text, "\"player<2>\" joined\n");
  const std::string percent = "100%s";
  UTIL_LogPrintf("%s", percent.c_str());  // the text is never a format again
  EXPECT_EQ(host.alerts().back().text, "100%s");
}

TEST_F(MessagesTest, PrecacheOtherPrecachesAndRemovesAtOnce) {
  gPrecached = 0;
  const int before = host.entitiesInUse();
  g_engfuncs.create_named_entity = CreateCounter;
  UTIL_PrecacheOther("counter");
  EXPECT_EQ(gPrecached, 1);
  // The count is back without a frame being run, so the temporary entity is removed at once and
  // not just marked.
  EXPECT_EQ(host.entitiesInUse(), before);

  g_engfuncs.create_named_entity = CreateNothing;
  UTIL_PrecacheOther("missing");
  EXPECT_TRUE(host.hasAlert("NULL Ent in UTIL_PrecacheOther\n"));
  EXPECT_EQ(host.alerts().back().level, at_console);
  // g_engfuncs is global and outlives this test, so the host's own function is put back.
  g_engfuncs.create_named_entity = host.engine().create_named_entity;
}

TEST_F(MessagesTest, RemoveMarksAndSizeAndOriginReachTheEngine) {
  CBaseEntity *thing = Thing(SOLID_BBOX);
  thing->pev->targetname = host.allocString("door");
  UTIL_SetSize(thing->pev, Vector(-1, -2, -3), Vector(1, 2, 3));
  // The size is maxs minus mins on each axis, such as 3 - (-3) = 6.
  EXPECT_EQ(thing->pev->size, Vector(2, 4, 6));
  UTIL_SetOrigin(thing->pev, Vector(7, 8, 9));
  EXPECT_EQ(thing->pev->origin, Vector(7, 8, 9));
  UTIL_Remove(thing);
  UTIL_Remove(nullptr);
  // Removal only sets a flag and clears the targetname, so lookups by name no longer match; the
  // edict is freed when the next frame runs.
  EXPECT_TRUE(thing->pev->flags & FL_KILLME);
  EXPECT_EQ(thing->pev->targetname, 0);
  host.runFrame();
  // This relies on Thing() having taken slot 4; creating more entities beforehand would shift the
  // number.
  EXPECT_TRUE(host.edict(4)->free);
}
