// Freeing a player whose box overlaps something.
#include <cstring>

#include "pm_local.h"

float rgv3tStuckTable[PM_STUCK_TABLE_SIZE][3];
int rgStuckLast[PM_MAX_CLIENTS][2];
float rgStuckCheckTime[PM_MAX_CLIENTS][2];

namespace {
constexpr double kStuckCheckInterval = 0.05;  // seconds between stuck touches per player and side
constexpr int kOverlapButtons = IN_ATTACK | IN_JUMP | IN_DUCK;

bool ValidPlayer(int player_index) { return player_index >= 0 && player_index < PM_MAX_CLIENTS; }

// A player number outside the tables gets a memory that lasts for one check.
struct StuckMemory {
  int *last;
  float *check_time;  // null: no rate limit can be kept
  int scratch_last = 0;
};

void BindMemory(StuckMemory &memory) {
  const int player = pmove->player_index;
  // Quirk kept from the engine's tables: the offset index is kept in [1] on
  // the server, the stuck time in [0] on the server.
  const int server = pmove->is_server ? 1 : 0;
  if (ValidPlayer(player)) {
    memory.last = &rgStuckLast[player][server];
    memory.check_time = &rgStuckCheckTime[player][server ? 0 : 1];
  } else {
    memory.last = &memory.scratch_last;
    memory.check_time = nullptr;
  }
}

int NextOffset(int *last, float *offset) {
  const int index = *last % PM_STUCK_TABLE_SIZE;
  *last = index + 1;
  _VectorCopy(rgv3tStuckTable[index], offset);
  return index;
}

bool TryPosition(const float *base, const float *offset, pmtrace_s *trace) {
  float test[3];
  _VectorAdd(base, offset, test);
  if (pmove->test_player_position(test, trace) != -1) return false;
  _VectorCopy(test, pmove->origin);
  return true;
}

bool FitsBesidePlayer(const float *base, pmtrace_s *trace) {
  static const float kHeights[5] = {0, 18, 36, 54, 72};
  static const float kSide[3] = {-8, 0, 8};
  for (const float z : kHeights)
    for (const float x : kSide)
      for (const float y : kSide) {
        const float offset[3] = {x, y, z};
        if (TryPosition(base, offset, trace)) return true;
      }
  return false;
}
}  // namespace

void PM_CreateStuckTable(void) {
  std::memset(rgv3tStuckTable, 0, sizeof(rgv3tStuckTable));
  int n = 0;
  auto add = [&n](float x, float y, float z) {
    if (n >= PM_STUCK_TABLE_SIZE) return;
    rgv3tStuckTable[n][0] = x;
    rgv3tStuckTable[n][1] = y;
    rgv3tStuckTable[n][2] = z;
    ++n;
  };
  static const float kSmall[3] = {-0.125f, 0.0f, 0.125f};
  static const float kCorner[2] = {-0.125f, 0.125f};
  static const float kLift[3] = {0.0f, 1.0f, 6.0f};
  static const float kLarge[3] = {-2.0f, 0.0f, 2.0f};

  for (const float z : kSmall) add(0, 0, z);
  for (const float y : kSmall) add(0, y, 0);
  for (const float x : kSmall) add(x, 0, 0);
  for (const float x : kCorner)
    for (const float y : kCorner)
      for (const float z : kCorner) add(x, y, z);
  for (const float z : kLift) add(0, 0, z);
  for (const float y : kLarge) add(0, y, 0);
  for (const float x : kLarge) add(x, 0, 0);
  for (const float z : kLift)
    for (const float x : kLarge)
      for (const float y : kLarge) add(x, y, z);
  add(0, 0, 0);
}

int PM_GetRandomStuckOffsets(int player_index, int server, float *offset) {
  if (!ValidPlayer(player_index)) {
    _VectorCopy(rgv3tStuckTable[0], offset);
    return 0;
  }
  return NextOffset(&rgStuckLast[player_index][server ? 1 : 0], offset);
}

void PM_ResetStuckOffsets(int player_index, int server) {
  if (ValidPlayer(player_index)) rgStuckLast[player_index][server ? 1 : 0] = 0;
}

int PM_CheckStuck(void) {
  StuckMemory memory;
  BindMemory(memory);

  pmtrace_s trace;
  std::memset(&trace, 0, sizeof(trace));
  const int blocker = pmove->test_player_position(pmove->origin, &trace);
  if (blocker == -1) {
    *memory.last = 0;
    return 0;
  }

  float base[3];
  _VectorCopy(pmove->origin, base);
  float offset[3];

  // Small nudges are left to the server of a multiplayer game, where they
  // would fight the client's prediction.
  const bool may_nudge = !pmove->is_server || !pmove->is_multiplayer;
  const physent_s *blocking = PM_PhysEntAt(blocker);
  if (may_nudge && (blocker == 0 || (blocking && blocking->model))) {
    *memory.last = 0;
    for (int i = 0; i < PM_STUCK_TABLE_SIZE; ++i) {
      NextOffset(memory.last, offset);
      if (TryPosition(base, offset, &trace)) {
        *memory.last = 0;
        return 0;
      }
    }
  }

  if (memory.check_time) {
    // Compared on the clock's own scale; only the kept time is a float.
    const double now = pmove->float_time();
    if (*memory.check_time >= now - kStuckCheckInterval) return 1;
    *memory.check_time = static_cast<float>(now);
  }

  pmove->stuck_touch(blocker, &trace);

  NextOffset(memory.last, offset);
  float test[3];
  _VectorAdd(base, offset, test);
  const int last_blocker = pmove->test_player_position(test, &trace);
  if (last_blocker == -1) {
    *memory.last = 0;
    _VectorCopy(test, pmove->origin);
    return 0;
  }

  const physent_s *last = PM_PhysEntAt(last_blocker);
  if ((pmove->cmd.buttons & kOverlapButtons) && last && last->is_player) {
    if (FitsBesidePlayer(base, &trace)) return 0;
  }
  return 1;
}
