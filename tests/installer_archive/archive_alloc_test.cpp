// The large-block allocator: file-backed blocks above 16 MiB with their space
// reserved up front, and the heap whenever that cannot be done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "archive_test_support.h"
#include "qv_7z_db.h"
#include "qv_alloc_big.h"

namespace {

constexpr size_t kBig = kQVBigThreshold + 1 + 4096;

// The mapping that holds `address`, as "start-end" of /proc/self/maps, with its line.
bool qv_find_mapping(const void *address, std::string *range, std::string *line) {
  std::ifstream maps("/proc/self/maps");
  const uintptr_t wanted = reinterpret_cast<uintptr_t>(address);
  while (std::getline(maps, *line)) {
    unsigned long start = 0;
    unsigned long end = 0;
    if (std::sscanf(line->c_str(), "%lx-%lx", &start, &end) != 2) continue;
    if (wanted >= start && wanted < end) {
      *range = line->substr(0, line->find(' '));
      return true;
    }
  }
  return false;
}

int qv_used_slots(const QVBigAllocator &state) {
  int used = 0;
  for (const QVBigSlot &slot : state.slots) used += slot.address != nullptr;
  return used;
}

}  // namespace

TEST(QVAllocBig, KeepsSmallBlocksOnTheHeapAndMapsLargeOnes) {
  QVTestDir dir;
  QVBigAllocator state;
  qv_big_init(&state, dir.path().c_str());
  EXPECT_EQ(nullptr, qv_alloc_big(&state, 0));

  void *small = qv_alloc_big(&state, kQVBigThreshold);
  ASSERT_NE(nullptr, small);
  EXPECT_EQ(0, qv_used_slots(state));

  auto *big = static_cast<uint8_t *>(qv_alloc_big(&state, kBig));
  ASSERT_NE(nullptr, big);
  EXPECT_EQ(1, qv_used_slots(state));
  EXPECT_EQ(big, state.slots[0].address);
  EXPECT_EQ(kBig, state.slots[0].length);
  std::memset(big, 0xA5, kBig);
  EXPECT_EQ(0xA5, big[kBig - 1]);

  std::string range;
  std::string line;
  ASSERT_TRUE(qv_find_mapping(big, &range, &line));
  EXPECT_NE(std::string::npos, line.find(dir.path() + "/.qv-unpack-")) << line;
  EXPECT_NE(std::string::npos, line.find("(deleted)")) << line;
  EXPECT_TRUE(qv_snapshot(dir.path()).empty()) << "the backing file must have no name";

  // The backing file's blocks are reserved, so writing can never hit a full disk.
  struct stat info;
  if (stat(("/proc/self/map_files/" + range).c_str(), &info) == 0) {
    EXPECT_GE(static_cast<uint64_t>(info.st_blocks) * 512, kBig);
  }

  qv_free_big(&state, big);
  EXPECT_EQ(0, qv_used_slots(state));
  EXPECT_FALSE(qv_find_mapping(big, &range, &line) && line.find(".qv-unpack-") != std::string::npos);
  qv_free_big(&state, small);
  qv_free_big(&state, nullptr);
}

TEST(QVAllocBig, MapsAtMostFourBlocksAtOnce) {
  QVTestDir dir;
  QVBigAllocator state;
  qv_big_init(&state, dir.path().c_str());
  void *blocks[5];
  for (void *&block : blocks) {
    block = qv_alloc_big(&state, kBig);
    ASSERT_NE(nullptr, block);
  }
  EXPECT_EQ(4, qv_used_slots(state));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks[i], state.slots[i].address);
  std::memset(blocks[4], 1, kBig);  // the fifth is a plain heap block
  qv_free_big(&state, blocks[1]);
  EXPECT_EQ(3, qv_used_slots(state));
  void *again = qv_alloc_big(&state, kBig);
  EXPECT_EQ(again, state.slots[1].address);
  blocks[1] = again;
  for (void *block : blocks) qv_free_big(&state, block);
  EXPECT_EQ(0, qv_used_slots(state));
}

TEST(QVAllocBig, FallsBackToTheHeapWithoutAUsableFolder) {
  QVTestDir dir;
  const std::string folders[] = {dir / "missing", "", std::string(3000, 'x')};
  for (const std::string &folder : folders) {
    QVBigAllocator state;
    qv_big_init(&state, folder.c_str());
    void *block = qv_alloc_big(&state, kBig);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0, qv_used_slots(state)) << folder.size();
    std::memset(block, 2, kBig);
    qv_free_big(&state, block);
  }
  QVBigAllocator state;
  qv_big_init(&state, nullptr);
  EXPECT_EQ('\0', state.tempDir[0]);
}

// A volume without room for the block: the space is reserved before mapping,
// so the allocator takes the heap instead of handing out a mapping that would
// kill the process with SIGBUS on the first write past the free space. The
// file-size limit stands in for the full disk (in a child, so it stays there).
TEST(QVAllocBig, FallsBackToTheHeapWhenTheSpaceCannotBeReserved) {
  QVTestDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    QVBigAllocator state;
    qv_big_init(&state, dir.path().c_str());
    auto *block = static_cast<uint8_t *>(qv_alloc_big(&state, kBig));
    if (block == nullptr) _exit(11);
    if (qv_used_slots(state) != 0) _exit(12);
    std::memset(block, 3, kBig);
    qv_free_big(&state, block);
    _exit(qv_snapshot(dir.path()).empty() ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST(QVBcj2, RefusesStreamsThatRunOut) {
  const uint8_t plain[] = {1, 2, 3, 4, 5, 6};
  const uint8_t rc[5] = {0, 0, 0, 0, 0};
  uint8_t out[16];
  // Without branch opcodes the main stream comes out unchanged.
  ASSERT_TRUE(qv_bcj2_decode(plain, sizeof plain, nullptr, 0, nullptr, 0, rc, sizeof rc, out, sizeof plain));
  EXPECT_EQ(0, std::memcmp(plain, out, sizeof plain));
  EXPECT_FALSE(qv_bcj2_decode(plain, sizeof plain, nullptr, 0, nullptr, 0, rc, 4, out, sizeof plain));
  EXPECT_FALSE(qv_bcj2_decode(plain, sizeof plain, nullptr, 0, nullptr, 0, rc, sizeof rc, out, sizeof out));
  // A converted call needs four bytes from the call stream.
  const uint8_t call[] = {0xE8, 0, 0, 0, 0, 0x90};
  const uint8_t convert[5] = {0, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t target[] = {0, 0, 0x10, 0x00};
  ASSERT_TRUE(qv_bcj2_decode(call, 2, target, 4, nullptr, 0, convert, sizeof convert, out, 6));
  // Absolute 0x1000 seen from the end of the 5-byte instruction.
  const uint8_t expected[] = {0xE8, 0xFB, 0x0F, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(expected, out, sizeof expected));
  EXPECT_FALSE(qv_bcj2_decode(call, 2, target, 3, nullptr, 0, convert, sizeof convert, out, 6));
}
