#pragma once
// Main-thread bookkeeping. The UI model may only be touched on the thread that
// created the application; every setter calls checkMainThread, and a call from
// any other thread goes to the violation handler (by default: report and abort).

namespace pf {

// Records the calling thread as the main thread.
void markMainThread();
// True on the recorded main thread, and also before any thread was recorded.
bool isMainThread();

using ThreadViolationHandler = void (*)(const char *where);
// Installs a handler and returns the previous one; nullptr restores the default.
ThreadViolationHandler setThreadViolationHandler(ThreadViolationHandler handler);
void checkMainThread(const char *where);

}  // namespace pf
