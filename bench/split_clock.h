#pragma once
// Splits a benchmark's time between the game and the host: entry points of
// the game (and its delta encoders) run on the game's clock, the engine
// services the game calls (and the movement code's engine operations) on
// the host's, each call pausing the clock of the side that called it. The
// game's share is what its clock counted; the host's is the rest, which also
// holds most of what the wrappers themselves cost. Every
// wrapped call reads the clock twice, so the split runs as a benchmark of its
// own beside the plain one.
#include <benchmark/benchmark.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine_funcs.h"
#include "game_api.h"

namespace split {

enum Side { kHost = 0, kGame = 1, kNobody = 2 };

// The time stamp counter where there is one (a few cycles to read, so the
// split costs the frame little), the steady clock elsewhere; ticks become
// seconds by the rate measured over the run.
inline uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

class Clock {
 public:
  static void Enter(Side side) {
    Charge();
    stack_[++depth_] = side;
  }
  static void Leave() {
    Charge();
    --depth_;
  }
  static uint64_t Counted(Side side) { return ticks_[side]; }
  static void Reset() { ticks_[kHost] = ticks_[kGame] = ticks_[kNobody] = 0; }

 private:
  static void Charge() {
    const uint64_t now = Ticks();
    ticks_[stack_[depth_]] += now - since_;
    since_ = now;
  }
  // Who runs, innermost last; the bottom is the benchmark's own loop, whose
  // time counts nowhere (the host's share is what the game's is not).
  static constexpr int kDeepest = 64;
  static inline Side stack_[kDeepest + 1] = {kNobody};
  static inline int depth_ = 0;
  static inline uint64_t ticks_[3] = {0, 0, 0};
  static inline uint64_t since_ = 0;
};

// One wrapped slot: Key tells slots of the same type apart.
template <Side S, auto Key, typename F>
struct Timed;
template <Side S, auto Key, typename R, typename... A>
struct Timed<S, Key, R (*)(A...)> {
  static inline R (*original)(A...) = nullptr;
  static R Call(A... args) {
    Clock::Enter(S);
    if constexpr (std::is_void_v<R>) {
      original(args...);
      Clock::Leave();
    } else {
      R result = original(args...);
      Clock::Leave();
      return result;
    }
  }
};

// Puts a timed call in the slot (once per process and slot: wrapping the
// table a second time would time the wrapper).
template <Side S, auto Key, typename F>
void Wrap(F &slot) {
  if (!slot) return;
  Timed<S, Key, F>::original = slot;
  slot = &Timed<S, Key, F>::Call;
}

// Every listed member of a table of function pointers.
template <Side S, auto... Members, typename Table>
void WrapAll(Table &table) {
  (Wrap<S, Members>(table.*Members), ...);
}

// The engine services a frame of game code leans on: the world, entities,
// models and sounds.
inline void WrapEngineServices(enginefuncs_t &e) {
  using T = enginefuncs_t;
  WrapAll<kHost, &T::trace_line, &T::trace_hull, &T::trace_monster_hull, &T::trace_model, &T::trace_texture,
          &T::point_contents, &T::walk_move, &T::move_to_origin, &T::drop_to_floor, &T::find_entity_in_sphere,
          &T::find_entity_by_string, &T::find_client_in_pvs, &T::entities_in_pvs, &T::check_visibility,
          &T::set_origin, &T::set_size, &T::set_model, &T::make_vectors, &T::angle_vectors, &T::vec_to_yaw,
          &T::vec_to_angles, &T::bone_position, &T::attachment_position>(e);
}

// The game's entry points the host calls in a frame.
inline void WrapGameEntries(DLL_FUNCTIONS &g) {
  using T = DLL_FUNCTIONS;
  WrapAll<kGame, &T::DispatchThink, &T::DispatchTouch, &T::DispatchBlocked, &T::DispatchUse,
          &T::DispatchObjectCollsionBox, &T::StartFrame, &T::PlayerPreThink, &T::PlayerPostThink, &T::CmdStart,
          &T::CmdEnd, &T::PM_Move, &T::SetupVisibility, &T::AddToFullPack, &T::UpdateClientData,
          &T::GetWeaponData>(g);
}

// The engine operations of a movement state (the variadic printers stay as
// they are: they print nothing in a benchmark).
template <class State>
void WrapMoveOperations(State &s) {
  WrapAll<kHost, &State::test_player_position, &State::point_contents, &State::hull_point_contents,
          &State::player_trace, &State::trace_model, &State::trace_texture, &State::play_sound, &State::random_long,
          &State::info_value_for_key>(s);
}

// The game's entry table, its entry points timed.
template <GetEntityAPI2Fn Api>
int TimedEntityAPI2(DLL_FUNCTIONS *table, int *version) {
  const int ok = Api(table, version);
  if (ok) WrapGameEntries(*table);
  return ok;
}

// Runs the benchmark's loop, then reports the game's and the host's share
// of each iteration in milliseconds (unit "ms") or microseconds ("us").
template <class Step>
void RunSplit(benchmark::State &state, Step &&step, const std::string &unit = "ms") {
  Clock::Reset();
  const auto start = std::chrono::steady_clock::now();
  const uint64_t first = Ticks();
  for (auto _ : state) step();
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t ticks = Ticks() - first;
  const double game = ticks ? total * static_cast<double>(Clock::Counted(kGame)) / static_cast<double>(ticks) : 0;
  const double scale = unit == "us" ? 1e6 : 1e3;
  state.counters["game_" + unit] = benchmark::Counter(game * scale, benchmark::Counter::kAvgIterations);
  state.counters["host_" + unit] = benchmark::Counter((total - game) * scale, benchmark::Counter::kAvgIterations);
}

}  // namespace split
