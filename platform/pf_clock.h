#pragma once
// Time as the programs see it: seconds on a monotonic scale. Timers and sound
// durations read it through this interface so tests can move time by hand.

namespace pf {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
};

// The process's monotonic clock.
class SteadyClock : public Clock {
 public:
  double now() const override;
};

// A clock that only moves when told to.
class FakeClock : public Clock {
 public:
  double now() const override { return m_now; }
  void advance(double seconds) { m_now += seconds; }
  void set(double seconds) { m_now = seconds; }

 private:
  double m_now = 0.0;
};

// One shared steady clock for code that has no clock handed in.
Clock &systemClock();

}  // namespace pf
