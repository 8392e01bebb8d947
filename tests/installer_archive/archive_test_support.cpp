/*
 * Gives the archive tests scratch folders, child processes, predictable file contents and archives
 * assembled byte by byte. The builders turn a description into a byte vector by appending
 * little-endian fields, and tests write that vector to disk or patch it first. Overrides in a zip
 * description replace computed values one at a time, so the rest of the archive stays consistent
 * around a single damaged field. Filler depends only on size and seed, so it is the same on each
 * run. Failures to create a scratch folder or write a file throw, while cleanup ignores errors.
 */
#include "archive_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

QVTestDir::QVTestDir() {
  const char *base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/qv-archive-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated buffer; the
  // final path is read back from that buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = buffer.data();
}

// Each folder gets its owner permissions back before the iterator is advanced, and advancing is
// what descends into it. The error-code overloads report trouble through a variable, so a failed
// cleanup does not throw out of the destructor.
QVTestDir::~QVTestDir() {
  std::error_code ignored;
  // Folders a test made unwritable must not keep their contents alive.
  for (auto it = fs::recursive_directory_iterator(m_path, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(m_path, ignored);
}

// The program is looked up through PATH, and argv must hold at least its name. A result of -1
// means that fork or the wait failed, or that the child was ended by a signal. 126 means the
// child's folder or streams could not be set up, and 127 that the program could not be started.
int qv_run(const std::vector<std::string> &argv, const std::string &cwd, const std::string &stdoutPath) {
  std::vector<char *> args;
  // The pointers refer to the strings in argv, which outlive the call; execvp takes them as
  // non-const and needs the null entry at the end.
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // _exit leaves without running exit handlers or flushing buffers copied from the test process,
    // which could otherwise print pending output twice. The output file is opened after the folder
    // change, so a relative stdoutPath is resolved inside cwd.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    const int devnull = open("/dev/null", O_RDWR);
    const int out = stdoutPath.empty() ? devnull : open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (devnull < 0 || out < 0) _exit(126);
    dup2(devnull, 0);
    dup2(out, 1);
    dup2(devnull, 2);
    // Names outside ASCII must reach the tools as UTF-8 whatever the caller's locale.
    setenv("LC_ALL", "C.UTF-8", 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait while the child is still running, so EINTR means waiting
  // again.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void qv_write_file(const std::string &path, const QVBytes &bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends up here too, since the stream keeps its error state through the write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void qv_write_text(const std::string &path, const std::string &text) {
  qv_write_file(path, QVBytes(text.begin(), text.end()));
}

QVBytes qv_read_file(const std::string &path) {
  // Opening at the end makes tellg return the file size. A missing file gives an empty vector,
  // just like an empty file, so a test that must tell them apart uses qv_exists.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return QVBytes();
  QVBytes bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

bool qv_exists(const std::string &path) {
  std::error_code ignored;
  // The link itself is examined, not its target, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(path, ignored));
}

// Keys are relative and sorted by the map, so snapshots of two different roots compare equal
// whatever order the folders were read in. Empty folders have entries of their own and therefore
// take part in the comparison.
std::map<std::string, std::string> qv_snapshot(const std::string &root) {
  std::map<std::string, std::string> tree;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[relative] = "<dir>";
    } else {
      const QVBytes bytes = qv_read_file(entry.path().string());
      tree[relative] = std::string(bytes.begin(), bytes.end());
    }
  }
  return tree;
}

QVBytes qv_noise(size_t size, uint32_t seed) {
  QVBytes bytes(size);
  // Adding 1 makes seed 0 start from state 1; a zero state would stay zero through the shifts and
  // produce nothing but zeros.
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t &b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

QVBytes qv_prose(size_t size, uint32_t seed) {
  static const char *const kWords[] = {"monster", "scientist", "door ", "trigger", "\n", "lift", "valve",
                                       "origin", "angles ", "0 0 0", "{", "}", "\"classname\"", " "};
  const QVBytes pick = qv_noise(size, seed);
  QVBytes text;
  // Each round adds at least two bytes, a word and a space, and the final resize cuts the last
  // word to the exact size. With size 0 the loop body never runs, so the empty pick is never used
  // as a divisor.
  for (size_t i = 0; text.size() < size; ++i) {
    const char *word = kWords[pick[i % pick.size()] % (sizeof kWords / sizeof kWords[0])];
    text.insert(text.end(), word, word + std::strlen(word));
    text.push_back(' ');
  }
  text.resize(size);
  return text;
}

// The zip test expects exactly six unpacked files from this tree, so adding or removing a file
// changes that expectation. The empty "logs" folder appears in an archive only through its own
// entry.
void qv_make_sample_tree(const std::string &root) {
  qv_write_file(root + "/readme.txt", qv_prose(10000, 1));
  qv_write_file(root + "/maps/level1.bsp", qv_noise(40000, 2));
  qv_write_file(root + "/maps/level1.txt", qv_prose(3000, 3));
  qv_write_file(root + "/sound/empty.wav", QVBytes());
  qv_write_file(root + "/models/deep/nested/x.mdl", qv_noise(3000, 4));
  qv_write_file(root + "/my file.cfg", qv_prose(200, 5));
  fs::create_directories(root + "/logs");
}

// --- zip ---------------------------------------------------------------------

namespace {

// Low byte first: 0x031E is written as 1E 03. Bits above the sixteenth are dropped.
void qv_put16(QVBytes *out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void qv_put32(QVBytes *out, uint32_t v) {
  qv_put16(out, v & 0xFFFF);
  qv_put16(out, v >> 16);
}

void qv_put64(QVBytes *out, uint64_t v) {
  qv_put32(out, static_cast<uint32_t>(v));
  qv_put32(out, static_cast<uint32_t>(v >> 32));
}


uint32_t qv_crc(const QVBytes &bytes) {
  return static_cast<uint32_t>(crc32_z(0L, bytes.data(), bytes.size()));
}

}  // namespace

QVBytes qv_deflate_raw(const QVBytes &data) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  // Negative window bits select raw deflate without the zlib header and trailer, which is the form
  // a zip member holds. The zeroed stream above makes zlib use its default allocators.
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized from zlib's own upper bound, so the single Z_FINISH call below can
  // complete the stream.
  QVBytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
  stream.next_in = const_cast<Bytef *>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// One pass fills two buffers: local headers with their data go into the file, and matching central
// records into the directory, which is appended afterwards. Checksum and size overrides reach both
// copies, while offset and start disk appear only in the directory.
QVBytes qv_build_zip(const QVZipSpec &layout) {
  QVBytes file;
  QVBytes directory;
  for (const QVZipMemberSpec &m : layout.members) {
    const QVBytes packed =
        !m.packedOverride.empty() ? m.packedOverride : (m.method == 8 ? qv_deflate_raw(m.data) : m.data);
    const uint32_t crc = m.crcOverride ? m.crc : qv_crc(m.data);
    const uint32_t size = m.sizeOverride ? m.size : static_cast<uint32_t>(m.data.size());
    // The offset is taken before the header is appended, so it points at the header's first byte.
    // Zero means no override, so an offset of 0 arises only from the real position.
    const uint32_t offset = m.offsetOverride != 0 ? m.offsetOverride : static_cast<uint32_t>(file.size());
    // The fixed part of this header is 30 bytes. A stored member with a one-byte name and one byte
    // of data thus takes 32 bytes, and tests derive their crafted offsets from this.
    qv_put32(&file, 0x04034b50);
    qv_put16(&file, 20);
    qv_put16(&file, m.flags);
    qv_put16(&file, m.method);
    qv_put16(&file, 0);
    qv_put16(&file, 0x21);
    qv_put32(&file, crc);
    qv_put32(&file, static_cast<uint32_t>(packed.size()));
    qv_put32(&file, size);
    qv_put16(&file, static_cast<uint32_t>(m.name.size()));
    qv_put16(&file, 0);
    qv_append(&file, m.name);
    qv_append(&file, packed);

    // The fixed part of this record is 46 bytes, with the packed size at byte 20 and the name
    // length at byte 28; tests patch both places directly.
    qv_put32(&directory, 0x02014b50);
    qv_put16(&directory, 0x031E);
    qv_put16(&directory, 20);
    qv_put16(&directory, m.flags);
    qv_put16(&directory, m.method);
    qv_put16(&directory, 0);
    qv_put16(&directory, 0x21);
    qv_put32(&directory, crc);
    qv_put32(&directory, static_cast<uint32_t>(packed.size()));
    qv_put32(&directory, size);
    qv_put16(&directory, static_cast<uint32_t>(m.name.size()));
    qv_put16(&directory, 0);
    qv_put16(&directory, 0);
    qv_put16(&directory, m.startDisk);
    qv_put16(&directory, 0);
    qv_put32(&directory, 0);
    qv_put32(&directory, offset);
    qv_append(&directory, m.name);
  }
  qv_append(&directory, layout.directoryPadding);
  const uint32_t directoryOffset = static_cast<uint32_t>(file.size());
  qv_append(&file, directory);
  const uint16_t total = layout.totalOverride ? layout.total : static_cast<uint16_t>(layout.members.size());
  // Without its comment this record is 22 bytes, with the directory offset at byte 16.
  qv_put32(&file, 0x06054b50);
  qv_put16(&file, layout.disk);
  qv_put16(&file, layout.disk);
  qv_put16(&file, total);
  qv_put16(&file, total);
  qv_put32(&file, static_cast<uint32_t>(directory.size()));
  qv_put32(&file, directoryOffset);
  qv_put16(&file, static_cast<uint32_t>(layout.comment.size()));
  qv_append(&file, layout.comment);
  qv_append(&file, layout.trailing);
  return file;
}

// --- 7z ----------------------------------------------------------------------

void qv_7z_number(QVBytes *out, uint64_t value) {
  // The shortest form: n leading one bits, then n little-endian bytes, with
  // the top bits in the rest of the first byte.
  for (int n = 0; n < 8; ++n) {
    const int spare = 7 - n;  // bits left in the first byte
    // For 200, n = 0 fails because 200 is not below 128. With n = 1 the limit is 16384, the prefix
    // is 0x80, and the output is 80 C8.
    if (value < (1ull << (8 * n + spare))) {
      const uint8_t prefix = static_cast<uint8_t>(0xFF00 >> n);
      out->push_back(static_cast<uint8_t>(prefix | (value >> (8 * n))));
      for (int i = 0; i < n; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
      return;
    }
  }
  // Values of 2^56 and above leave no room in the first byte, so all eight bytes follow it.
  out->push_back(0xFF);
  qv_put64(out, value);
}

// The checksums nest: the start block holds the header's checksum and is itself covered by the one
// before it. Signature, checksum and start block take 8 + 4 + 20 = 32 bytes; the header's position
// is counted from there, so it equals the packed size.
QVBytes qv_7z_file(const QVBytes &packed, const QVBytes &header) {
  QVBytes start;
  qv_put64(&start, packed.size());
  qv_put64(&start, header.size());
  qv_put32(&start, qv_crc(header));
  QVBytes file = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  qv_put32(&file, qv_crc(start));
  qv_append(&file, start);
  qv_append(&file, packed);
  qv_append(&file, header);
  return file;
}

// Each char becomes one unit, which is correct for ASCII only; a multi-byte UTF-8 character would
// turn into several wrong units.
std::u16string qv_utf16(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

namespace {

// The first item goes into the highest bit and unused low bits stay zero: true, false, true gives
// 0xA0.
void qv_7z_bits(QVBytes *out, const std::vector<bool> &bits) {
  QVBytes packed((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) packed[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  qv_append(out, packed);
}

void qv_7z_property(QVBytes *out, uint8_t id, const QVBytes &body) {
  out->push_back(id);
  qv_7z_number(out, body.size());
  qv_append(out, body);
}

}  // namespace

// Files with data are handled apart from empty items, but names keep the order of the input. A
// reader matches streams to names by walking the list and passing over items marked as empty, so
// sizes, checksums and packed bytes must all follow that same order.
QVBytes qv_build_7z_copy(const std::vector<QV7zFileSpec> &files) {
  QVBytes packed;
  std::vector<const QV7zFileSpec *> withData;
  std::vector<bool> emptyStream;
  std::vector<bool> emptyFile;
  for (const QV7zFileSpec &f : files) {
    const bool empty = f.isDir || f.data.empty();
    emptyStream.push_back(empty);
    if (empty) emptyFile.push_back(!f.isDir);
    else withData.push_back(&f);
  }
  QVBytes h = {0x01};
  if (!withData.empty()) {
    h.push_back(0x04);
    h.push_back(0x06);
    qv_7z_number(&h, 0);
    qv_7z_number(&h, withData.size());
    h.push_back(0x09);
    for (const QV7zFileSpec *f : withData) {
      qv_7z_number(&h, f->data.size());
      qv_append(&packed, f->data);
    }
    h.push_back(0x00);
    h.push_back(0x07);
    h.push_back(0x0B);
    qv_7z_number(&h, withData.size());
    h.push_back(0x00);
    for (size_t i = 0; i < withData.size(); ++i) {
      h.push_back(0x01);  // one simple coder
      h.push_back(0x01);  // id size 1
      h.push_back(0x00);  // Copy
    }
    h.push_back(0x0C);
    // Copy leaves data unchanged, so the unpacked sizes repeat the packed sizes written above.
    for (const QV7zFileSpec *f : withData) qv_7z_number(&h, f->data.size());
    h.push_back(0x0A);
    h.push_back(0x01);
    for (const QV7zFileSpec *f : withData) qv_put32(&h, qv_crc(f->data));
    h.push_back(0x00);
    h.push_back(0x00);
  }
  h.push_back(0x05);
  qv_7z_number(&h, files.size());
  // The first list has a bit for each item, the second only for the empty ones. A file with data,
  // a folder and an empty file give 0,1,1 = 0x60 and then 0,1 = 0x40, where a set bit means a file
  // and a clear one a folder.
  if (withData.size() != files.size()) {
    QVBytes bits;
    qv_7z_bits(&bits, emptyStream);
    qv_7z_property(&h, 0x0E, bits);
    bits.clear();
    qv_7z_bits(&bits, emptyFile);
    qv_7z_property(&h, 0x0F, bits);
  }
  QVBytes names = {0x00};
  for (const QV7zFileSpec &f : files) {
    for (char16_t unit : f.name) qv_put16(&names, unit);
    qv_put16(&names, 0);
  }
  qv_7z_property(&h, 0x11, names);
  h.push_back(0x00);
  h.push_back(0x00);
  return qv_7z_file(packed, h);
}

void qv_append(QVBytes *out, const std::string &text) { out->insert(out->end(), text.begin(), text.end()); }
// The source must not be the vector that out points to, since inserting a vector's own range into
// itself is undefined.
void qv_append(QVBytes *out, const QVBytes &bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }
