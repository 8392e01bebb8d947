// The zip reader against archives from zip and bsdtar, and crafted damage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "archive_test_support.h"
#include "qv_archive.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture and so its own scratch folder, with sources under "src" and
// results under "out". Crafted bytes are first written to a file, so they take the same route
// through the public entry point as archives from real tools.
class QVZipTest : public ::testing::Test {
 protected:
  // Extracts `archive` into a fresh "out" folder.
  bool extract(const std::string &archive, const std::string &root = "", QVProgressSink *sink = nullptr) {
    // Emptying "out" ensures that files found afterwards come from this extraction, not from an
    // earlier one in the same test.
    fs::remove_all(m_dir / "out");
    m_error.clear();
    return QVExtractArchive(archive, "zip", root, m_dir / "out", sink, &m_error);
  }
  bool extractBytes(const QVBytes &bytes, const std::string &root = "", QVProgressSink *sink = nullptr) {
    qv_write_file(m_dir / "crafted.zip", bytes);
    return extract(m_dir / "crafted.zip", root, sink);
  }
  std::string out(const std::string &relative) const { return m_dir / ("out/" + relative); }
  // Runs zip (or another tool) in the sample tree's folder.
  void makeWith(const std::vector<std::string> &argv) { ASSERT_EQ(0, qv_run(argv, m_dir / "src")) << argv[0]; }

  QVTestDir m_dir;
  std::string m_error;
};

QVZipMemberSpec qv_member(const std::string &name, const std::string &text, uint16_t method = 0) {
  QVZipMemberSpec m;
  m.name = name;
  // Copying by iterators keeps NUL bytes in the text, and the size comes from the string, not from
  // a terminator.
  m.data.assign(text.begin(), text.end());
  m.method = method;
  return m;
}

QVZipSpec qv_zip_of(std::vector<QVZipMemberSpec> members) {
  QVZipSpec layout;
  layout.members = std::move(members);
  return layout;
}

// Offset of the central directory of a well-formed zip without a comment.
size_t qv_directory_offset(const QVBytes &zip) {
  const size_t end = zip.size() - 22;
  // The top byte is widened before the shift because 0x80 or more, shifted as an int, would reach
  // the sign bit.
  return zip[end + 16] | (zip[end + 17] << 8) | (zip[end + 18] << 16) | (static_cast<size_t>(zip[end + 19]) << 24);
}

// Overwrites in place, low byte first. The vector keeps its length, so offsets computed earlier
// remain right; both bytes must already exist.
void qv_patch16(QVBytes *bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

void qv_patch32(QVBytes *bytes, size_t at, uint32_t value) {
  qv_patch16(bytes, at, value & 0xFFFF);
  qv_patch16(bytes, at + 2, value >> 16);
}

}  // namespace

TEST_F(QVZipTest, ExtractsWhatTheRealToolsWrite) {
  qv_make_sample_tree(m_dir / "src");
  // The archives are placed beside "src", not inside it, so no tool packs its own output.
  const std::string deflated = m_dir / "deflated.zip";
  const std::string stored = m_dir / "stored.zip";
  const std::string streamed = m_dir / "streamed.zip";
  const std::string bsdtar = m_dir / "bsdtar.zip";
  makeWith({"zip", "-q", "-r", deflated, "."});
  makeWith({"zip", "-q", "-r", "-0", stored, "."});
  // Written to a pipe, zip cannot seek back: every member gets a data descriptor.
  makeWith({"sh", "-c", "zip -q -r - . | cat > '" + streamed + "'"});
  makeWith({"bsdtar", "--format", "zip", "-cf", bsdtar, "."});
  const QVBytes streamedBytes = qv_read_file(streamed);
  // Byte 6 of the first local header is the low byte of its flags, after four signature and two
  // version bytes. Bit 0x08 announces a data descriptor; without this check the streamed case
  // could pass while testing nothing new.
  ASSERT_GT(streamedBytes.size(), 8u);
  EXPECT_NE(0, streamedBytes[6] & 0x08) << "expected a data-descriptor member";

  const auto expected = qv_snapshot(m_dir / "src");
  for (const std::string &archive : {deflated, stored, streamed, bsdtar}) {
    QVRecordingSink sink;
    ASSERT_TRUE(extract(archive, "", &sink)) << archive << ": " << m_error;
    EXPECT_EQ(expected, qv_snapshot(m_dir / "out")) << archive;
    ASSERT_FALSE(sink.logs.empty());
    // Only files are counted: the sample tree has six, and its folders, including the empty one,
    // do not raise the number.
    EXPECT_EQ("  unpacked 6 files", sink.logs.back()) << archive;
  }
}

TEST_F(QVZipTest, FindsTheEndRecordOnlyWhenItsCommentRunsToTheEnd) {
  QVZipSpec layout = qv_zip_of({qv_member("a.txt", "alpha", 8)});
  layout.comment = std::string(100, 'c');
  ASSERT_TRUE(extractBytes(qv_build_zip(layout))) << m_error;
  EXPECT_EQ(qv_read_file(out("a.txt")), QVBytes({'a', 'l', 'p', 'h', 'a'}));

  // A signature inside the comment is not taken for the record.
  layout.comment = std::string("PK\x05\x06", 4) + std::string(40, '\0');
  // Read as a record, the false signature would have a comment length of zero and end 22 bytes
  // into the 44-byte comment. The remaining 22 bytes rule it out, so the real record is used.
  ASSERT_TRUE(extractBytes(qv_build_zip(layout))) << m_error;

  layout.comment = std::string(100, 'c');
  // The record still declares a 100-byte comment, but 110 bytes now follow it, so it no longer
  // ends exactly at the end of the file.
  layout.trailing = QVBytes(10, 'x');
  EXPECT_FALSE(extractBytes(qv_build_zip(layout)));
  EXPECT_EQ("not a zip archive (no end-of-central-directory record)", m_error);
}

TEST_F(QVZipTest, KeepsOnlyTheRootFolder) {
  qv_write_text(m_dir / "src/R/liblist.gam", "game \"R\"\n");
  qv_write_text(m_dir / "src/R/maps/a.bsp", "bsp");
  qv_write_text(m_dir / "src/S/other.txt", "other");
  makeWith({"zip", "-q", "-r", m_dir / "rooted.zip", "R", "S"});
  ASSERT_TRUE(extract(m_dir / "rooted.zip", "R")) << m_error;
  // The root's name is stripped from the results, and "S" leaves no trace, not even an empty
  // folder.
  const std::map<std::string, std::string> expected = {
      {"liblist.gam", "game \"R\"\n"}, {"maps", "<dir>"}, {"maps/a.bsp", "bsp"}};
  EXPECT_EQ(expected, qv_snapshot(m_dir / "out"));

  // A root that matches nothing is a failure, not an empty success, so a wrong folder name is
  // noticed. An empty root is shown as '.' in the message.
  EXPECT_FALSE(extract(m_dir / "rooted.zip", "Q"));
  EXPECT_EQ("nothing was extracted: no files inside the archive are under 'Q'", m_error);
  EXPECT_FALSE(extractBytes(qv_build_zip(QVZipSpec())));
  EXPECT_EQ("nothing was extracted: no files inside the archive are under '.'", m_error);
}

TEST_F(QVZipTest, RefusesMethodsEncryptionAndZip64FromTheRealTool) {
  // Compressible text matters here: zip stores a member plainly when compressing does not make it
  // smaller, and then the method check would not be reached.
  qv_write_file(m_dir / "src/big.txt", qv_prose(100000, 9));
  qv_write_text(m_dir / "src/plain.txt", "plain");
  makeWith({"zip", "-q", "-Z", "bzip2", m_dir / "bzip2.zip", "big.txt"});
  EXPECT_FALSE(extract(m_dir / "bzip2.zip"));
  EXPECT_EQ("archive member 'big.txt' uses compression method 12, which this app does not read", m_error);

  // The encrypted member comes second: the first is written, the second never.
  makeWith({"zip", "-q", m_dir / "mixed.zip", "plain.txt"});
  // The second run adds to the existing archive, which puts the encrypted member after the plain
  // one. Names and flags are therefore judged as each member's turn comes, and files already
  // written stay on disk.
  makeWith({"zip", "-q", "-P", "secret", m_dir / "mixed.zip", "big.txt"});
  EXPECT_FALSE(extract(m_dir / "mixed.zip"));
  EXPECT_EQ("archive member 'big.txt' is encrypted", m_error);
  EXPECT_TRUE(qv_exists(out("plain.txt")));
  EXPECT_FALSE(qv_exists(out("big.txt")));

  // The -fz option forces zip64 structures even for a file this small, so no huge archive is
  // needed.
  makeWith({"zip", "-q", "-fz", m_dir / "zip64.zip", "plain.txt"});
  EXPECT_FALSE(extract(m_dir / "zip64.zip"));
  EXPECT_EQ("this archive is zip64, which this app does not read", m_error);
}

TEST_F(QVZipTest, RefusesUnsafeAndInvalidNames) {
  struct Case {
    const char *name;
    const char *error;
  };
  // Messages show the name after backslashes became slashes, which is why "..\x" is reported as
  // '../x'. The invalid UTF-8 name is left out of its message altogether.
  const Case cases[] = {
      {"../x", "archive member '../x' has an unsafe path and was refused"},
      {"a/../../x", "archive member 'a/../../x' has an unsafe path and was refused"},
      {"/abs", "archive member '/abs' has an unsafe path and was refused"},
      {"C:x", "archive member 'C:x' has an unsafe path and was refused"},
      {"..\\x", "archive member '../x' has an unsafe path and was refused"},
      {"a\\..\\..\\x", "archive member 'a/../../x' has an unsafe path and was refused"},
      {"\\abs", "archive member '/abs' has an unsafe path and was refused"},
      {"bad\xFFname", "archive member name is not valid UTF-8"},
  };
  for (const Case &c : cases) {
    // A harmless member first: refusing the bad one must not depend on order.
    EXPECT_FALSE(extractBytes(qv_build_zip(qv_zip_of({qv_member("ok.txt", "ok"), qv_member(c.name, "x")}))))
        << c.name;
    EXPECT_EQ(c.error, m_error);
  }
  // From "out", the name "../x" would land here, next to the destination folder.
  EXPECT_FALSE(qv_exists(m_dir / "x"));
  EXPECT_FALSE(qv_exists("/abs"));

  // The explicit length keeps the NUL inside the name; as a plain C string it would end after "a"
  // and be an ordinary name.
  QVZipMemberSpec nul = qv_member(std::string("a\0b", 3), "x");
  QVZipMemberSpec tooLong = qv_member(std::string(1024, 'n'), "x");
  for (const QVZipMemberSpec &m : {nul, tooLong}) {
    EXPECT_FALSE(extractBytes(qv_build_zip(qv_zip_of({m}))));
    EXPECT_EQ("archive has an invalid member name", m_error);
  }

  const char *const fine[] = {"a..b", "..a/b", "x/.../y", "dir\\sub\\file.txt"};
  for (const char *name : fine)
    EXPECT_TRUE(extractBytes(qv_build_zip(qv_zip_of({qv_member(name, "x")})))) << name << ": " << m_error;
  // This sees only the last name's result, because each extraction empties "out" first. The
  // backslash name therefore has to stay last in the list.
  EXPECT_TRUE(qv_exists(out("dir/sub/file.txt")));
}

TEST_F(QVZipTest, ReportsDamageInTheDirectoryAndEndRecord) {
  QVZipSpec multiDisk = qv_zip_of({qv_member("a", "a")});
  multiDisk.disk = 1;
  QVZipSpec zip64Total = qv_zip_of({qv_member("a", "a")});
  zip64Total.totalOverride = true;
  zip64Total.total = 0xFFFF;
  QVZipSpec tooManyEntries = qv_zip_of({qv_member("a", "a")});
  // The directory holds a single record of 47 bytes, while five entries would need at least 5 * 46
  // = 230, so the count is refused as a range error before the entries are read.
  tooManyEntries.totalOverride = true;
  tooManyEntries.total = 5;
  QVZipSpec incomplete = qv_zip_of({qv_member("a", "a")});
  incomplete.totalOverride = true;
  incomplete.total = 2;
  // With the padding the directory has 47 + 46 = 93 bytes, enough for two records of 46. The count
  // is thus plausible by size, and the failure comes from the second record, whose zeros carry no
  // signature.
  incomplete.directoryPadding = QVBytes(46, 0);
  QVZipMemberSpec farOffset = qv_member("a", "a");
  // A field filled with ones is zip's marker that the real value is in a zip64 extra field, so it
  // is not read as an offset.
  farOffset.offsetOverride = 0xFFFFFFFFu;
  QVZipMemberSpec otherDisk = qv_member("a", "a");
  otherDisk.startDisk = 1;
  QVZipMemberSpec badLocal = qv_member("b", "b");
  // Member "a" takes 30 + 1 + 1 = 32 bytes, so the header of "b" starts at 32 and this offset
  // misses its signature by one byte.
  badLocal.offsetOverride = 33;  // just past "a", inside b's own bytes

  struct Case {
    QVBytes zip;
    const char *error;
  };
  const Case cases[] = {
      {qv_build_zip(multiDisk), "multi-disk zip archives are not supported"},
      {qv_build_zip(zip64Total), "this archive is zip64, which this app does not read"},
      {qv_build_zip(tooManyEntries), "archive has an invalid central directory range"},
      {qv_build_zip(incomplete), "archive has an incomplete central directory"},
      {qv_build_zip(qv_zip_of({farOffset})), "zip64 or multi-disk member is not supported"},
      {qv_build_zip(qv_zip_of({otherDisk})), "zip64 or multi-disk member is not supported"},
      {qv_build_zip(qv_zip_of({qv_member("a", "a"), badLocal})), "bad local header for 'b'"},
      {QVBytes(10, 0), "archive is truncated or cannot be read"},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(extractBytes(c.zip));
    EXPECT_EQ(c.error, m_error);
  }

  // Directory range past the end record, a member running past the directory,
  // and data running into the directory.
  QVBytes zip = qv_build_zip(qv_zip_of({qv_member("a.txt", "alpha")}));
  const size_t directory = qv_directory_offset(zip);
  QVBytes range = zip;
  // Moved by one, the directory would end one byte inside the end record.
  qv_patch32(&range, range.size() - 22 + 16, static_cast<uint32_t>(directory + 1));
  EXPECT_FALSE(extractBytes(range));
  EXPECT_EQ("archive has an invalid central directory range", m_error);
  QVBytes longName = zip;
  // Byte 28 of a central record is its name length. The directory is only 51 bytes long, so a
  // 200-byte name cannot fit in it.
  qv_patch16(&longName, directory + 28, 200);
  EXPECT_FALSE(extractBytes(longName));
  EXPECT_EQ("archive is truncated (central directory member)", m_error);
  QVBytes longData = zip;
  // Byte 20 is the packed size, raised from 5 to 6. The data starts at 30 + 5 = 35 and the
  // directory at 40, so the sixth byte would belong to the directory. The declared unpacked size
  // stays 5, yet the range error is the one reported.
  qv_patch32(&longData, directory + 20, 6);
  EXPECT_FALSE(extractBytes(longData));
  EXPECT_EQ("archive member data is truncated", m_error);
}

TEST_F(QVZipTest, FailsMembersThatDoNotDecompressCleanlyOrFailTheirChecksum) {
  const std::string text = "the quick brown fox jumps over the lazy dog, again and again and again";
  const QVBytes data(text.begin(), text.end());
  const QVBytes deflated = qv_deflate_raw(data);

  QVZipMemberSpec leftover = qv_member("leftover.txt", text, 8);
  leftover.packedOverride = deflated;
  // The stream itself is complete and yields the right text; the member is refused because packed
  // bytes remain after the end of the stream.
  leftover.packedOverride.insert(leftover.packedOverride.end(), {1, 2, 3, 4, 5});
  QVZipMemberSpec cut = qv_member("cut.txt", text, 8);
  cut.packedOverride.assign(deflated.begin(), deflated.end() - 4);
  // The declared size has to match exactly. One byte too few or too many fails even though the
  // compressed data and checksum are both intact.
  QVZipMemberSpec shortDeclared = qv_member("short.txt", text, 8);
  shortDeclared.sizeOverride = true;
  shortDeclared.size = static_cast<uint32_t>(data.size() - 1);
  QVZipMemberSpec longDeclared = qv_member("long.txt", text, 8);
  longDeclared.sizeOverride = true;
  longDeclared.size = static_cast<uint32_t>(data.size() + 1);
  // A stored member has no stream end of its own, so its packed length is held against the
  // declared size instead.
  QVZipMemberSpec storedLonger = qv_member("stored.txt", text, 0);
  storedLonger.sizeOverride = true;
  storedLonger.size = 3;
  QVZipMemberSpec garbage = qv_member("garbage.txt", text, 8);
  // The low bits of 0xFF select a reserved deflate block type, so decoding fails at the very first
  // block.
  garbage.packedOverride = QVBytes(40, 0xFF);
  // This member unpacks completely to the right size, so it gets as far as the checksum and has a
  // different message from the others.
  QVZipMemberSpec wrongCrc = qv_member("crc.txt", text, 8);
  wrongCrc.crcOverride = true;
  wrongCrc.crc = 0x12345678;

  struct Case {
    QVZipMemberSpec member;
    const char *error;
  };
  const Case cases[] = {
      {leftover, "'leftover.txt' did not decompress cleanly"},
      {cut, "'cut.txt' did not decompress cleanly"},
      {shortDeclared, "'short.txt' did not decompress cleanly"},
      {longDeclared, "'long.txt' did not decompress cleanly"},
      {storedLonger, "'stored.txt' did not decompress cleanly"},
      {garbage, "'garbage.txt' did not decompress cleanly"},
      {wrongCrc, "'crc.txt' failed its checksum - the download is damaged"},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(extractBytes(qv_build_zip(qv_zip_of({c.member}))));
    EXPECT_EQ(c.error, m_error);
  }

  // A flipped byte of stored data fails the checksum.
  QVBytes zip = qv_build_zip(qv_zip_of({qv_member("flip.txt", text, 0)}));
  // The header takes 30 bytes and the name 8, so this is the sixth data byte: 'u' in "quick"
  // becomes 'U'. The length is unchanged, which leaves the checksum as the only thing that can
  // notice.
  zip[30 + 8 + 5] ^= 0x20;
  EXPECT_FALSE(extractBytes(zip));
  EXPECT_EQ("'flip.txt' failed its checksum - the download is damaged", m_error);
}

TEST_F(QVZipTest, StopsABombAtItsDeclaredSize) {
  QVZipMemberSpec bomb;
  bomb.name = "bomb.bin";
  // Eight mebibytes of zeros shrink to a few kilobytes, while the entry claims just 1000 bytes.
  bomb.data = QVBytes(8 << 20, 0);
  bomb.method = 8;
  bomb.sizeOverride = true;
  bomb.size = 1000;
  EXPECT_FALSE(extractBytes(qv_build_zip(qv_zip_of({bomb}))));
  EXPECT_EQ("'bomb.bin' did not decompress cleanly", m_error);
  struct stat info;
  // A failed member's partial file stays on disk, and its size shows that writing stopped at the
  // declared limit instead of unpacking everything and comparing afterwards.
  ASSERT_EQ(0, stat(out("bomb.bin").c_str(), &info));
  EXPECT_LE(info.st_size, 1000);
}

// The overlapping-member bomb: many directory entries, one set of bytes.
TEST_F(QVZipTest, RefusesMembersThatShareTheirData) {
  QVZipMemberSpec first = qv_member("x", "x");
  QVZipMemberSpec shared = qv_member("a", "aaaaaaaa");
  QVZipMemberSpec again = qv_member("a", "aaaaaaaa");
  // Only the directory entry is redirected. The builder still writes a separate local copy, so the
  // archive is well formed apart from two entries pointing at the same bytes.
  again.offsetOverride = 32;  // the local header of "a", right after "x"
  QVZipMemberSpec inside = qv_member("b", "b");
  // Member "a" takes 30 + 1 + 8 = 39 bytes, from 32 to 70, so an entry starting at 40 falls within
  // them without sharing its start.
  inside.offsetOverride = 40;  // inside the data of "a"
  for (const QVZipMemberSpec &second : {again, inside}) {
    EXPECT_FALSE(extractBytes(qv_build_zip(qv_zip_of({first, shared, second}))));
    EXPECT_EQ("archive members overlap each other - the download is damaged", m_error);
    // The first member is sound and comes before the overlap, yet it is not written: the ranges of
    // all members are compared before extraction begins.
    EXPECT_FALSE(qv_exists(out("x")));
  }
}

TEST_F(QVZipTest, ReportsProgressAndCancelsEvery25Members) {
  std::vector<QVZipMemberSpec> members;
  for (int i = 1; i <= 50; ++i) members.push_back(qv_member("f" + std::to_string(i), "data"));
  QVRecordingSink sink;
  ASSERT_TRUE(extractBytes(qv_build_zip(qv_zip_of(members)), "", &sink)) << m_error;
  // Reports come at entries 25 and 50, as the entry's position divided by the total: 25/50 and
  // 50/50. The sink is asked about cancelling at the same two points.
  EXPECT_EQ(std::vector<double>({0.5, 1.0}), sink.progress);
  EXPECT_EQ(2, sink.cancelQueries);

  QVRecordingSink cancelling;
  // With 0 the very first query already answers yes.
  cancelling.cancelAfter = 0;
  EXPECT_FALSE(extractBytes(qv_build_zip(qv_zip_of(members)), "", &cancelling));
  EXPECT_EQ("cancelled", m_error);
  // The question is put before the 25th member is written, so 24 files remain and the next one is
  // never created. Cancelling does not remove what was already extracted.
  EXPECT_TRUE(qv_exists(out("f24")));
  EXPECT_FALSE(qv_exists(out("f25")));

  // A folder as the 25th entry is not a reporting point.
  members[24] = qv_member("folder/", "");
  // Progress follows the position in the directory, not the number of files written: the 50th
  // entry still reports, although it is only the 49th file.
  QVRecordingSink folderSink;
  ASSERT_TRUE(extractBytes(qv_build_zip(qv_zip_of(members)), "", &folderSink)) << m_error;
  EXPECT_EQ(std::vector<double>({1.0}), folderSink.progress);
  EXPECT_TRUE(fs::is_directory(out("folder")));
}

TEST_F(QVZipTest, ReportsFilesystemAndDispatchErrors) {
  // The folder entry creates "d" first, so opening a file of the same name fails. In the next
  // archive the order is reversed, and the file "f" prevents making the parent folder of "f/g".
  const QVBytes zip = qv_build_zip(qv_zip_of({qv_member("d/", ""), qv_member("d", "file over folder")}));
  EXPECT_FALSE(extractBytes(zip));
  EXPECT_EQ("cannot write " + out("d"), m_error);

  const QVBytes blocked = qv_build_zip(qv_zip_of({qv_member("f", "file"), qv_member("f/g", "below a file")}));
  EXPECT_FALSE(extractBytes(blocked));
  EXPECT_EQ("cannot create " + out("f"), m_error);

  std::string error;
  EXPECT_FALSE(QVExtractArchive(m_dir / "missing.zip", "zip", "", m_dir / "out", nullptr, &error));
  EXPECT_EQ("cannot open " + (m_dir / "missing.zip"), error);
  qv_write_text(m_dir / "plainfile", "x");
  // Both the archive and the destination are unusable here, and the error names the destination,
  // so that folder is created before the archive is opened.
  EXPECT_FALSE(QVExtractArchive(m_dir / "missing.zip", "zip", "", m_dir / "plainfile/out", nullptr, &error));
  EXPECT_EQ("cannot create " + (m_dir / "plainfile/out"), error);
  // The archive does not exist either, but the unknown kind is what gets reported, so the kind is
  // settled before the file is opened.
  EXPECT_FALSE(QVExtractArchive(m_dir / "missing.zip", "rar", "", m_dir / "out", nullptr, &error));
  EXPECT_EQ("unknown archive kind 'rar'", error);

  // The fetch step reaches the reader through the extractor interface.
  qv_write_file(m_dir / "one.zip", qv_build_zip(qv_zip_of({qv_member("one.txt", "1", 8)})));
  QVArchiveExtractor extractor;
  // Calling through the base reference checks that the override is reached with the same arguments
  // and gives the same kind of result as the free function.
  QVExtractor &asInterface = extractor;
  EXPECT_TRUE(asInterface.extract(m_dir / "one.zip", "zip", "", m_dir / "via", nullptr, &error)) << error;
  EXPECT_TRUE(qv_exists(m_dir / "via/one.txt"));
}

TEST_F(QVZipTest, SurvivesEveryTruncation) {
  const QVBytes zip = qv_build_zip(qv_zip_of({qv_member("a.txt", "alpha alpha alpha", 8), qv_member("b/", ""),
                                              qv_member("b/c.txt", "gamma", 0)}));
  // The end record closes the file, so every shorter prefix has lost part of it and must be
  // refused, starting with the empty file. The deflated, folder and stored members put cuts in
  // each kind of entry.
  for (size_t length = 0; length < zip.size(); ++length) {
    EXPECT_FALSE(extractBytes(QVBytes(zip.begin(), zip.begin() + length))) << length;
    // The error is cleared before each extraction, so a non-empty text shows that this very length
    // produced a message.
    EXPECT_FALSE(m_error.empty());
  }
  // The uncut archive must succeed, otherwise the failures above could come from a faulty archive
  // and not from the cuts.
  EXPECT_TRUE(extractBytes(zip)) << m_error;
}
