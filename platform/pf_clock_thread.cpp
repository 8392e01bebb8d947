/*
 * Gives seconds from the steady clock and tells whether a caller is on the thread marked as main.
 * The marked id and its flag share one mutex; the violation handler is a separate atomic, called
 * after that mutex is released.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "pf_clock.h"
#include "pf_thread.h"

namespace pf {

double SteadyClock::now() const {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

Clock &systemClock() {
  static SteadyClock clock;
  return clock;
}

namespace {

std::mutex g_threadMutex;
bool g_mainThreadKnown = false;
std::thread::id g_mainThread;

void defaultViolation(const char *where) {
  std::fprintf(stderr, "UI model used off the main thread: %s\n", where ? where : "?");
  std::abort();
}

std::atomic<ThreadViolationHandler> g_violationHandler{&defaultViolation};

}  // namespace

void markMainThread() {
  std::lock_guard<std::mutex> lock(g_threadMutex);
  g_mainThread = std::this_thread::get_id();
  g_mainThreadKnown = true;
}

bool isMainThread() {
  std::lock_guard<std::mutex> lock(g_threadMutex);
  // Until markMainThread has run, any thread passes as the main one.
  return !g_mainThreadKnown || g_mainThread == std::this_thread::get_id();
}

ThreadViolationHandler setThreadViolationHandler(ThreadViolationHandler handler) {
  // Null puts the aborting default back; the handler replaced is returned, so a caller can restore
  // it.
  return g_violationHandler.exchange(handler ? handler : &defaultViolation);
}

void checkMainThread(const char *where) {
  if (!isMainThread()) g_violationHandler.load()(where);
}

}  // namespace pf
