// A small level saved through the stock library in one host and restored into
// a fresh host that loaded its own copy of the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "host.h"
#include "save_game.h"

using vt::host::Host;

namespace {

const char kMap[] = R"({
"classname" "info_player_start"
"origin" "0 0 36"
"angles" "0 90 0"
}
{
"classname" "info_landmark"
"targetname" "spot"
"origin" "64 -32 8"
}
{
"classname" "info_landmark"
"targetname" "mark"
"origin" "128 0 0"
})";

const char kDoNothing[] = "_ZN11CBaseEntity13SUB_DoNothingEv";
const char kRemove[] = "_ZN11CBaseEntity10SUB_RemoveEv";

// Where the base members lie in a game object on this build.
const size_t kGoalOffset = 2 * sizeof(void *);
const size_t kThinkOffset = 4 * sizeof(void *);
const size_t kTouchOffset = kThinkOffset + 2 * sizeof(void *);

struct Seen {
  std::string classname, targetname, think, touch;
  Vector origin, angles;
  float nextthink;
  int goal;  // row of the goal entity, -1 for none
};

void *Field(edict_t *e, size_t offset) { return static_cast<char *>(e->private_data) + offset; }

void SetHandler(Host &host, edict_t *e, size_t offset, const char *name) {
  void *address = host.gameSymbol(name);
  ASSERT_NE(address, nullptr) << name;
  std::memcpy(Field(e, offset), &address, sizeof(address));
}

std::string HandlerName(Host &host, edict_t *e, size_t offset) {
  void *address;
  std::memcpy(&address, Field(e, offset), sizeof(address));
  const char *name = address ? host.gameSymbolName(address) : "";
  return name ? name : "?";
}

std::vector<edict_t *> Entities(Host &host) {
  std::vector<edict_t *> out;
  for (int i = 0; i < host.globals().max_entities; ++i)
    if (!host.edict(i)->free && host.edict(i)->private_data) out.push_back(host.edict(i));
  return out;
}

std::vector<Seen> Describe(Host &host) {
  const std::vector<edict_t *> all = Entities(host);
  std::vector<Seen> seen;
  for (edict_t *e : all) {
    void *goal;
    std::memcpy(&goal, Field(e, kGoalOffset), sizeof(goal));
    int goal_row = -1;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]->private_data == goal) goal_row = static_cast<int>(i);
    seen.push_back({host.string(e->v.classname), host.string(e->v.targetname), HandlerName(host, e, kThinkOffset),
                    HandlerName(host, e, kTouchOffset), e->v.origin, e->v.angles, e->v.nextthink, goal_row});
  }
  return seen;
}

class HostRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_ = std::filesystem::temp_directory_path() / ("vt_sm_copy_" + std::to_string(getpid()) + ".so");
    std::filesystem::copy_file(VT_SM_LIBRARY, copy_, std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override { std::filesystem::remove(copy_); }

  // Spawns the level, gives it handlers and a reference, and saves it.
  // `before_save` may prepare the host's save buffer; `buffer` receives where
  // the buffer lay after the save.
  std::vector<Seen> SaveLevel(vt::host::SavedGame *saved, const vt::host::SaveOptions &options,
                              const std::function<void(Host &)> &before_save = {},
                              const char **buffer = nullptr) {
    Host host;
    std::string error;
    EXPECT_TRUE(host.loadGame(VT_SM_LIBRARY, &error)) << error;
    std::vector<vt::host::MapEntity> entities;
    EXPECT_TRUE(vt::host::ParseMap(kMap, &entities, &error)) << error;
    host.globals().map_name = host.allocString("sample");
    host.globals().time = 10;
    EXPECT_EQ(host.spawnMap(entities).created, 3);
    const std::vector<edict_t *> all = Entities(host);
    SetHandler(host, all[1], kThinkOffset, kDoNothing);
    SetHandler(host, all[2], kTouchOffset, kRemove);
    all[1]->v.nextthink = 12;
    std::memcpy(Field(all[1], kGoalOffset), &all[2]->private_data, sizeof(void *));
    if (before_save) before_save(host);
    EXPECT_TRUE(vt::host::SaveGame(host, options, saved, &error)) << error;
    if (buffer) *buffer = host.saveBuffer.data();
    EXPECT_TRUE(host.alerts().empty()) << host.alerts().front().text;
    return Describe(host);
  }

  std::filesystem::path copy_;
};

}  // namespace

TEST_F(HostRoundTrip, FreshHostGetsEqualEntitiesWithHandlers) {
  vt::host::SavedGame saved;
  const std::vector<Seen> before = SaveLevel(&saved, {});
  // Row 0 is the world's, empty in a level whose world holds no game data.
  ASSERT_EQ(saved.rows.size(), 4u);
  EXPECT_EQ(saved.rows[0].size, 0);

  Host fresh;
  std::string error;
  ASSERT_TRUE(fresh.loadGame(copy_.string(), &error)) << error;
  fresh.globals().time = 10;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(fresh, saved, {}, &report, &error)) << error;
  EXPECT_EQ(report.restored, 3);
  EXPECT_TRUE(report.refused.empty());
  EXPECT_TRUE(fresh.alerts().empty()) << fresh.alerts().front().text;
  EXPECT_EQ(fresh.edict(0)->private_data, nullptr) << "an entity was restored into the world's slot";

  const std::vector<Seen> after = Describe(fresh);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].classname, before[i].classname) << i;
    EXPECT_EQ(after[i].targetname, before[i].targetname) << i;
    EXPECT_EQ(after[i].origin, before[i].origin) << i;
    EXPECT_EQ(after[i].angles, before[i].angles) << i;
    EXPECT_EQ(after[i].nextthink, before[i].nextthink) << i;
    EXPECT_EQ(after[i].think, before[i].think) << i;
    EXPECT_EQ(after[i].touch, before[i].touch) << i;
    EXPECT_EQ(after[i].goal, before[i].goal) << i;
  }
  EXPECT_EQ(after[1].think, kDoNothing);
  EXPECT_EQ(after[2].touch, kRemove);
  EXPECT_EQ(after[1].goal, 2);
}

TEST_F(HostRoundTrip, LevelChangeShiftsPositionsAndTimes) {
  vt::host::SavedGame saved;
  vt::host::SaveOptions leaving;
  leaving.use_landmark = true;
  leaving.landmark_offset = Vector(128, 0, 0);
  const std::vector<Seen> before = SaveLevel(&saved, leaving);

  Host next;
  std::string error;
  ASSERT_TRUE(next.loadGame(copy_.string(), &error)) << error;
  next.globals().time = 50;
  vt::host::SaveOptions arriving;
  arriving.use_landmark = true;
  arriving.landmark_offset = Vector(-500, 16, 0);
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(next, saved, arriving, &report, &error)) << error;
  const std::vector<Seen> after = Describe(next);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(after[i].origin, before[i].origin - Vector(128, 0, 0) + Vector(-500, 16, 0)) << i;
  EXPECT_EQ(after[1].nextthink, 52.0f);  // two seconds after the save, wherever it is restored
}

TEST_F(HostRoundTrip, CorruptEntityDataFailsCleanly) {
  vt::host::SavedGame saved;
  SaveLevel(&saved, {});
  Host fresh;
  std::string error;
  ASSERT_TRUE(fresh.loadGame(copy_.string(), &error)) << error;
  // Every prefix of a real save, and the save with each byte flipped.
  const vt::host::SavedRow &first = saved.rows[1];
  std::vector<char> bytes(saved.data.begin() + first.location, saved.data.begin() + first.location + first.size);
  for (size_t n = 0; n < bytes.size(); n += 7) {
    std::vector<char> prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
    EXPECT_EQ(vt::host::RestoreEntityBytes(fresh, "info_null", prefix, saved.tokens), 0);
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<char> flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0xA5);
    vt::host::RestoreEntityBytes(fresh, "info_null", flipped, saved.tokens);
  }
  EXPECT_EQ(fresh.entitiesInUse(), 1);  // only the world is left
}

// The host's save buffer is reused as it stands: a save into a buffer full of
// an earlier save's leftovers keeps exactly what a save into a fresh buffer
// keeps, and the buffer is not allocated anew.
TEST_F(HostRoundTrip, SaveIntoAReusedBufferKeepsOnlyItsOwnBytes) {
  vt::host::SavedGame clean, reused;
  SaveLevel(&clean, {});
  const char *before = nullptr, *after = nullptr;
  SaveLevel(&reused, {}, [&](Host &host) {
    host.saveBuffer.assign(1 << 20, '\x5a');
    before = host.saveBuffer.data();
  }, &after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(reused.data, clean.data);
  EXPECT_EQ(reused.tokens, clean.tokens);
  ASSERT_EQ(reused.rows.size(), clean.rows.size());
  for (size_t i = 0; i < clean.rows.size(); ++i) {
    EXPECT_EQ(reused.rows[i].location, clean.rows[i].location) << i;
    EXPECT_EQ(reused.rows[i].size, clean.rows[i].size) << i;
  }
}
