// The PAK entry reader against archives built byte by byte: every malformed
// header, directory and entry fails or shortens without reading outside the
// archive, and the first exact-case match decides.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "pak_fixture.h"
#include "qv_pak.h"

using pak_fixture::Archive;
using pak_fixture::Entry;

namespace {

const char kLine[] = "sound/scientist/whatyoudoing.wav";

// Measures with strlen, so the text ends at its first NUL.
std::vector<uint8_t> bytesOf(const char *text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

QVPakResult lookup(const std::vector<uint8_t> &bytes, const std::string &name = kLine) {
  // An exact-size heap copy lets AddressSanitizer catch any read past the end.
  std::vector<uint8_t> exact(bytes);
  QVPakMemorySource source(exact.data(), exact.size());
  return QVPakLookup(source, name);
}

// The data starts at byte 12, right after the header, and the 64-byte directory follows it: one
// byte of data gives a 77-byte archive.
Archive oneEntry(std::vector<uint8_t> data) {
  Archive a;
  a.entries.push_back({kLine, std::move(data)});
  return a;
}

struct BadCase {
  const char *what;
  std::vector<uint8_t> bytes;
  QVPakStatus expected;
};

// Callers pass a size below the current one; a larger size would pad with zeros instead of
// cutting.
std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

}  // namespace

// Each case damages one thing in an otherwise good archive, so the status shows which check caught
// it.
TEST(PakReader, MalformedArchivesGiveNoData) {
  // 12 header bytes, 8 of data and 64 of directory make 84. Cut to 83, the header still promises
  // 64 directory bytes but only 63 are left.
  const std::vector<uint8_t> good = oneEntry(bytesOf("RIFF....")).bytes();
  Archive badMagic = oneEntry(bytesOf("x"));
  badMagic.magic = "PACX";
  Archive zeroDir = oneEntry(bytesOf("x"));
  zeroDir.dirLengthOverride = 0;
  Archive hugeDir = oneEntry(bytesOf("x"));
  // The file itself stays tiny, so BadDirectoryLength rather than ShortDirectory shows that the
  // limit is checked before the directory's extent.
  hugeDir.dirLengthOverride = kQVPakMaxDirectory + 1;
  Archive dirPastEnd = oneEntry(bytesOf("x"));
  // Adding the 64-byte length in 32 bits would wrap to 0x30, which lies inside this 77-byte file,
  // so a wrapped sum could pass for a valid end.
  dirPastEnd.dirOffsetOverride = 0xFFFFFFF0u;
  Archive dirLongerThanFile = oneEntry(bytesOf("x"));
  // From offset 13, 128 bytes would end at 141, but the file ends at 77.
  dirLongerThanFile.dirLengthOverride = 128;
  Archive emptyEntry = oneEntry(bytesOf("x"));
  emptyEntry.entries[0].lengthOverride = 0;
  Archive hugeEntry = oneEntry(bytesOf("x"));
  hugeEntry.entries[0].lengthOverride = kQVPakMaxEntryData + 1;
  Archive dataPastEnd = oneEntry(bytesOf("x"));
  // The directory is intact and the name matches; only the entry's data lies outside the file,
  // hence NoData and not a directory error.
  dataPastEnd.entries[0].offsetOverride = 0xFFFFFF00u;

  const BadCase cases[] = {
      {"empty file", {}, QVPakStatus::ShortHeader},
      {"11-byte header", truncated(good, 11), QVPakStatus::ShortHeader},
      {"bad magic", badMagic.bytes(), QVPakStatus::BadMagic},
      {"directory length 0", zeroDir.bytes(), QVPakStatus::BadDirectoryLength},
      {"directory over 4 MiB", hugeDir.bytes(), QVPakStatus::BadDirectoryLength},
      {"directory past the end", dirPastEnd.bytes(), QVPakStatus::ShortDirectory},
      {"directory runs past the end", dirLongerThanFile.bytes(), QVPakStatus::ShortDirectory},
      {"file cut inside the directory", truncated(good, good.size() - 1), QVPakStatus::ShortDirectory},
      {"entry of length 0", emptyEntry.bytes(), QVPakStatus::BadDataLength},
      {"entry over 8 MiB", hugeEntry.bytes(), QVPakStatus::BadDataLength},
      {"entry data past the end", dataPastEnd.bytes(), QVPakStatus::NoData},
  };
  for (const BadCase &c : cases) {
    SCOPED_TRACE(c.what);
    const QVPakResult r = lookup(c.bytes);
    EXPECT_EQ(r.status, c.expected);
    EXPECT_TRUE(r.data.empty());
  }
  // The undamaged archive must be found, or the failures above could come from the fixture instead
  // of the damage.
  EXPECT_EQ(lookup(good).status, QVPakStatus::Found);
}

TEST(PakReader, LimitsThemselvesAreAccepted) {
  // A directory of exactly 4 MiB: one real entry and padding entries.
  Archive bigDir = oneEntry(bytesOf("abc"));
  // The real record takes 64 bytes, so this padding brings the directory to exactly the limit. Its
  // 0xEE bytes match no looked-up name.
  bigDir.extraDirectoryBytes = kQVPakMaxDirectory - 64;
  EXPECT_EQ(lookup(bigDir.bytes()).status, QVPakStatus::Found);

  // One byte more is refused in MalformedArchivesGiveNoData; here the size check also shows that
  // nothing was cut off.
  const QVPakResult r = lookup(oneEntry(std::vector<uint8_t>(kQVPakMaxEntryData, 7)).bytes());
  ASSERT_EQ(r.status, QVPakStatus::Found);
  EXPECT_EQ(r.data.size(), kQVPakMaxEntryData);
}

TEST(PakReader, DataThatRunsPastTheEndIsShortened) {
  Archive a = oneEntry(bytesOf("0123456789"));
  a.entries[0].lengthOverride = 1000;  // runs into the directory and past the end
  const std::vector<uint8_t> bytes = a.bytes();
  const QVPakResult r = lookup(bytes);
  ASSERT_EQ(r.status, QVPakStatus::Found);
  // The file has 12 + 10 + 64 = 86 bytes, so 74 of the 1000 claimed come back: the ten digits,
  // then the directory record itself.
  EXPECT_EQ(r.data.size(), bytes.size() - 12);
  EXPECT_EQ(std::string(r.data.begin(), r.data.begin() + 10), "0123456789");
}

TEST(PakReader, NameMatchingIsExactAndTheFirstMatchDecides) {
  Archive a;
  // Placed first so that a lookup ignoring case would return "case" instead of "first".
  a.entries.push_back({"sound/scientist/WhatYouDoing.wav", bytesOf("case")});
  a.entries.push_back({kLine, bytesOf("first")});
  a.entries.push_back({kLine, bytesOf("second")});
  a.entries.push_back({"sound/other.wav", bytesOf("other")});
  const QVPakResult r = lookup(a.bytes());
  ASSERT_EQ(r.status, QVPakStatus::Found);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "first");
  EXPECT_EQ(lookup(a.bytes(), "sound/scientist/whatyoudoing.WAV").status, QVPakStatus::NotFound);
  // A leading part of a stored name is no match.
  EXPECT_EQ(lookup(a.bytes(), "sound/scientist").status, QVPakStatus::NotFound);

  // A first match with a bad length ends the search even though a later one is fine.
  Archive b;
  b.entries.push_back({kLine, bytesOf("x")});
  b.entries[0].lengthOverride = 0;
  b.entries.push_back({kLine, bytesOf("later")});
  EXPECT_EQ(lookup(b.bytes()).status, QVPakStatus::BadDataLength);
}

TEST(PakReader, NamesUseAllFiftySixBytesAndMustBeUTF8) {
  // Fills the name field with no terminator. The next byte in the record is 0x0C, from data offset
  // 12, so reading on in search of a NUL would lengthen the name.
  const std::string full(56, 'n');
  Archive a;
  a.entries.push_back({full, bytesOf("full")});
  a.entries.push_back({"bad\xC0\xAFname", bytesOf("bad")});  // an overlong "/" is not UTF-8
  a.entries.push_back({"caf\xC3\xA9.wav", bytesOf("cafe")});
  const std::vector<uint8_t> bytes = a.bytes();
  EXPECT_EQ(lookup(bytes, full).status, QVPakStatus::Found);
  EXPECT_EQ(lookup(bytes, full.substr(0, 55)).status, QVPakStatus::NotFound);
  // The name asked for equals the stored bytes exactly, yet a name that is not valid UTF-8 never
  // matches.
  EXPECT_EQ(lookup(bytes, "bad\xC0\xAFname").status, QVPakStatus::NotFound);
  EXPECT_EQ(lookup(bytes, "caf\xC3\xA9.wav").status, QVPakStatus::Found);

  // Bytes after the first NUL are not part of the name.
  Archive c;
  // The NUL is added as a counted string because a literal would end there. The name comes to 32 +
  // 1 + 4 = 37 bytes, so all of it reaches the record.
  c.entries.push_back({std::string(kLine) + std::string(1, '\0') + "junk", bytesOf("nul")});
  EXPECT_EQ(lookup(c.bytes()).status, QVPakStatus::Found);
}

TEST(PakReader, PartialDirectoryEntriesAreIgnored) {
  // 100 bytes: one entry and 36 bytes that are not one.
  Archive a = oneEntry(bytesOf("one"));
  a.extraDirectoryBytes = 36;
  EXPECT_EQ(lookup(a.bytes()).status, QVPakStatus::Found);
  // Fewer than 64 bytes: no entry at all.
  Archive b = oneEntry(bytesOf("one"));
  // 63 is neither zero nor over the limit, so the length is accepted, but 63 / 64 leaves no whole
  // entry: NotFound, not BadDirectoryLength.
  b.dirLengthOverride = 63;
  EXPECT_EQ(lookup(b.bytes()).status, QVPakStatus::NotFound);
}

TEST(PakReader, Utf8Validation) {
  struct Case {
    const char *bytes;
    bool valid;
  };
  // The first row has valid sequences of one to four bytes. Then come a cut sequence, two overlong
  // forms, the surrogate U+D800, U+110000 just above the last code point, a byte that never
  // occurs, a lone continuation byte and another cut sequence.
  const Case cases[] = {
      {"plain", true},          {"\xC3\xA9", true},          {"\xE2\x82\xAC", true},   {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},          {"\xC0\x80", false},         {"\xE0\x80\x80", false},  {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false}, {"\xFF", false},          {"\x80", false},          {"\xE2\x82", false},
  };
  // strlen gives the right length because no case contains a NUL byte.
  for (const Case &c : cases)
    EXPECT_EQ(QVIsValidUTF8(reinterpret_cast<const uint8_t *>(c.bytes), std::strlen(c.bytes)), c.valid) << c.bytes;
}

TEST(PakReader, ReadsFromFiles) {
  char dir[] = "/tmp/pak_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/pak0.pak";
  // QVPakEntry yields an empty result for a missing file and a missing entry alike; the caller
  // gets no status to tell them apart.
  EXPECT_FALSE(QVPakEntry(path, kLine));  // missing file
  ASSERT_TRUE(oneEntry(bytesOf("from a file")).writeTo(path));
  const auto data = QVPakEntry(path, kLine);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), "from a file");
  EXPECT_FALSE(QVPakEntry(path, "sound/missing.wav"));
  EXPECT_FALSE(QVPakEntry(dir, kLine));  // a folder is no archive
  std::filesystem::remove_all(dir);
}
