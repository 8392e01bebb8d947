#pragma once
// The main thread's work queue: tasks posted from any thread run in the order
// posted, and timers fire on the main thread when the run loop reaches them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "pf_clock.h"

namespace pf {

class MainQueue {
 public:
  using TimerId = uint64_t;
  using Task = std::function<void()>;
  using TimerFn = std::function<void(TimerId)>;

  explicit MainQueue(Clock &clock = systemClock()) : m_clock(clock) {}

  // Safe from any thread; never waits for the task to run.
  void post(Task task);

  // Main thread only. A repeating timer keeps firing every `interval` seconds
  // until invalidated; missed firings are not caught up one by one.
  TimerId scheduleTimer(double interval, bool repeats, TimerFn fire);
  void invalidateTimer(TimerId id);
  bool isTimerValid(TimerId id) const;
  size_t timerCount() const { return m_timers.size(); }

  // Runs every task posted so far, then every timer that is due. Returns how
  // many tasks and timer firings ran.
  size_t runPending();
  // Seconds until the earliest timer is due (0 when overdue), or none.
  std::optional<double> secondsUntilNextTimer() const;
  // Blocks until a task is posted or `maxSeconds` pass. True when work is waiting.
  bool waitForPost(double maxSeconds);

  Clock &clock() const { return m_clock; }

 private:
  struct Timer {
    double interval;
    bool repeats;
    double due;
    TimerFn fire;
  };

  size_t runPostedTasks();
  size_t runDueTimers();

  Clock &m_clock;
  mutable std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<Task> m_tasks;
  std::map<TimerId, Timer> m_timers;
  TimerId m_nextTimerId = 1;
};

}  // namespace pf
