#pragma once
// Progress of a benchmark whose steps take many seconds: a line on standard
// error when a step begins, one every ten seconds while it runs and one when
// it ends, so that a run of minutes is seen to move.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class BenchProgress {
 public:
  BenchProgress(std::string what, int steps) : m_what(std::move(what)), m_steps(steps) {}
  ~BenchProgress() { Stop(); }
  BenchProgress(const BenchProgress &) = delete;
  BenchProgress &operator=(const BenchProgress &) = delete;

  // The next step begins.
  void Begin() {
    Stop();
    ++m_step;
    m_start = Clock::now();
    std::fprintf(stderr, "%s: %d of %d ...\n", m_what.c_str(), m_step, m_steps);
    m_done = false;
    m_ticker = std::thread([this] { Tick(); });
  }
  // The step ends, with what it came to.
  void End(const std::string &result) {
    Stop();
    std::fprintf(stderr, "%s: %d of %d done in %.1f s%s%s\n", m_what.c_str(), m_step, m_steps, Seconds(),
                 result.empty() ? "" : ", ", result.c_str());
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kInterval{10};

  double Seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

  void Tick() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped.wait_for(lock, kInterval, [this] { return m_done; }))
      std::fprintf(stderr, "%s: %d of %d, %.0f s so far\n", m_what.c_str(), m_step, m_steps, Seconds());
  }

  void Stop() {
    if (!m_ticker.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_stopped.notify_one();
    m_ticker.join();
  }

  const std::string m_what;
  const int m_steps;
  int m_step = 0;
  Clock::time_point m_start = Clock::now();
  std::mutex m_mutex;
  std::condition_variable m_stopped;
  bool m_done = true;
  std::thread m_ticker;
};
