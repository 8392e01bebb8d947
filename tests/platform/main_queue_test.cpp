// The main queue: posted work runs on the main thread in the order posted,
// timers fire on a clock tests move by hand, and UI use off the main thread
// is caught.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pf_main_queue.h"
#include "pf_pasteboard.h"
#include "pf_thread.h"
#include "pf_ui.h"

namespace {

// Drives pf::MainQueue by hand and checks that UI calls from other threads are reported. Each test
// makes its own thread the main one, queues tasks or timers, and calls runPending to run what is
// due; timer tests move a FakeClock between turns. The violation count is atomic because the
// handler can be called from a worker.
std::atomic<int> g_violations{0};
void countViolation(const char *) { ++g_violations; }

}  // namespace

TEST(MainQueue, WorkerPostsRunInOrderOnTheMainThread) {
  pf::markMainThread();
  pf::MainQueue queue;
  std::vector<int> seen;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) queue.post([&seen, i] { seen.push_back(i); });
  });
  // Joining first puts all 100 posts in the queue, so the exact count below holds; seen needs no
  // lock because the tasks run here, not on the worker.
  worker.join();
  EXPECT_TRUE(queue.waitForPost(0));
  EXPECT_EQ(queue.runPending(), 100u);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[size_t(i)], i);
  EXPECT_FALSE(queue.waitForPost(0.01));
}

TEST(MainQueue, TaskPostedByATaskWaitsForTheNextTurn) {
  pf::markMainThread();
  pf::MainQueue queue;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    queue.post(again);
  };
  queue.post(again);
  // A turn runs only the tasks queued when it began; otherwise a task that reposts itself would
  // keep runPending from returning.
  EXPECT_EQ(queue.runPending(), 1u);
  EXPECT_EQ(queue.runPending(), 1u);
  EXPECT_EQ(runs, 2);
}

TEST(MainQueue, TimersFireByTheClock) {
  pf::markMainThread();
  pf::FakeClock clock;
  pf::MainQueue queue(clock);
  int once = 0, ticks = 0;
  queue.scheduleTimer(1.0, false, [&](pf::MainQueue::TimerId) { ++once; });
  const auto repeating = queue.scheduleTimer(0.25, true, [&](pf::MainQueue::TimerId id) {
    if (++ticks == 240) queue.invalidateTimer(id);
  });
  EXPECT_DOUBLE_EQ(*queue.secondsUntilNextTimer(), 0.25);
  queue.runPending();
  EXPECT_EQ(ticks, 0);
  // The 300 steps cover 75 seconds; the repeating timer ends at tick 240, after 60 seconds,
  // leaving 60 steps to reveal a stray tick.
  for (int i = 0; i < 300; ++i) {
    clock.advance(0.25);
    queue.runPending();
  }
  EXPECT_EQ(once, 1);
  EXPECT_EQ(ticks, 240);  // the timer that invalidated itself fires no more
  EXPECT_FALSE(queue.isTimerValid(repeating));
  EXPECT_EQ(queue.timerCount(), 0u);
  EXPECT_FALSE(queue.secondsUntilNextTimer());
}

TEST(MainQueue, ALateRepeatingTimerFiresOnceNotOncePerMissedTick) {
  pf::markMainThread();
  pf::FakeClock clock;
  pf::MainQueue queue(clock);
  int ticks = 0;
  queue.scheduleTimer(0.25, true, [&](pf::MainQueue::TimerId) { ++ticks; });
  // Ten seconds hold 40 intervals; one tick fires and the other 39 are dropped, not queued.
  clock.advance(10);
  queue.runPending();
  EXPECT_EQ(ticks, 1);
  EXPECT_DOUBLE_EQ(*queue.secondsUntilNextTimer(), 0.25);
}

TEST(MainThread, UIUseFromAWorkerIsCaught) {
  pf::MemoryPasteboard board;
  pf::Application app(board);  // marks this thread as the main thread
  pf::TextView view(pf::Rect{0, 0, 10, 10});
  const pf::ThreadViolationHandler previous = pf::setThreadViolationHandler(&countViolation);
  g_violations = 0;
  view.setString("main");
  EXPECT_EQ(g_violations, 0);
  std::thread worker([&] {
    view.setString("worker");
    app.mainQueue().post([&view] { view.setString("posted"); });
  });
  worker.join();
  EXPECT_EQ(g_violations, 1);
  app.runPending();
  EXPECT_EQ(view.string(), "posted");
  EXPECT_EQ(g_violations, 1);
  // The handler is set for the whole process, so put the old one back.
  pf::setThreadViolationHandler(previous);
}
