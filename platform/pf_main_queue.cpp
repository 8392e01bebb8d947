/*
 * Moves work from other threads to the thread that calls runPending(), which runs posted tasks
 * first and due timers after them. The mutex guards only the task list; the timers have no lock,
 * so scheduling and invalidating them is checked to be on the main thread. A loop can use
 * secondsUntilNextTimer() to bound waitForPost().
 */
#include "pf_main_queue.h"

#include <chrono>
#include <vector>

#include "pf_thread.h"

namespace pf {

void MainQueue::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  m_posted.notify_all();
}

MainQueue::TimerId MainQueue::scheduleTimer(double interval, bool repeats, TimerFn fire) {
  checkMainThread("MainQueue::scheduleTimer");
  const TimerId id = m_nextTimerId++;
  m_timers[id] = Timer{interval, repeats, m_clock.now() + interval, std::move(fire)};
  return id;
}

void MainQueue::invalidateTimer(TimerId id) {
  checkMainThread("MainQueue::invalidateTimer");
  m_timers.erase(id);
}

bool MainQueue::isTimerValid(TimerId id) const { return m_timers.count(id) != 0; }

size_t MainQueue::runPostedTasks() {
  // Only what was posted before this call runs now; tasks posted by these
  // tasks wait for the next turn so a task that re-posts itself cannot starve
  // the timers.
  std::deque<Task> batch;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    batch.swap(m_tasks);
  }
  // Runs without the lock held, so a task may itself post.
  for (Task &task : batch) task();
  return batch.size();
}

size_t MainQueue::runDueTimers() {
  const double now = m_clock.now();
  // Ids are collected first because a firing may add or erase timers while the map is being
  // walked.
  std::vector<TimerId> due;
  for (const auto &entry : m_timers)
    if (entry.second.due <= now) due.push_back(entry.first);
  size_t fired = 0;
  for (TimerId id : due) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) continue;  // invalidated by an earlier firing
    if (it->second.repeats) {
      double next = it->second.due + it->second.interval;
      // With interval 1 and due 10, running at 10.3 keeps the rhythm with 11, but running at 13.5
      // skips the missed firings and gives 14.5.
      if (next <= now) next = now + it->second.interval;
      it->second.due = next;
      TimerFn fire = it->second.fire;  // the timer may invalidate itself
      fire(id);
    } else {
      TimerFn fire = std::move(it->second.fire);
      // Erased before firing, so the callback already sees its own timer as invalid.
      m_timers.erase(it);
      fire(id);
    }
    ++fired;
  }
  return fired;
}

size_t MainQueue::runPending() {
  checkMainThread("MainQueue::runPending");
  const size_t tasks = runPostedTasks();
  return tasks + runDueTimers();
}

std::optional<double> MainQueue::secondsUntilNextTimer() const {
  if (m_timers.empty()) return std::nullopt;
  double earliest = m_timers.begin()->second.due;
  for (const auto &entry : m_timers)
    if (entry.second.due < earliest) earliest = entry.second.due;
  const double wait = earliest - m_clock.now();
  return wait > 0 ? wait : 0.0;
}

bool MainQueue::waitForPost(double maxSeconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate covers spurious wakeups and tasks posted before the wait; zero or less merely
  // polls.
  if (maxSeconds > 0)
    m_posted.wait_for(lock, std::chrono::duration<double>(maxSeconds), [this] { return !m_tasks.empty(); });
  return !m_tasks.empty();
}

}  // namespace pf
