// Time as the program needs it: milliseconds for timeouts and animation,
// hundredths of a second since midnight for timed mouse waits. Real and fake.
#pragma once

#include <cstdint>

namespace kiplex {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;                    // monotonic milliseconds
  virtual int32_t HundredthsSinceMidnight() = 0;  // 0 .. 8639999
  virtual void SleepMs(int ms) = 0;
};

class RealClock : public Clock {
 public:
  int64_t NowMs() override;
  int32_t HundredthsSinceMidnight() override;
  void SleepMs(int ms) override;
};

// A clock that moves only when told to (or when the program sleeps), or,
// with a tick, by that many milliseconds each time it is read: for a run
// that must see time pass while it works without waiting.
class FakeClock : public Clock {
 public:
  explicit FakeClock(int32_t startHundredths = 12 * 360000) : start_(startHundredths) {}
  int64_t NowMs() override {
    const int64_t now = ms_;
    ms_ += tick_;
    return now;
  }
  void SetTick(int64_t ms) { tick_ = ms; }
  int32_t HundredthsSinceMidnight() override;
  void SleepMs(int ms) override { Advance(ms); }
  void Advance(int64_t ms) { ms_ += ms; }
  void SetTimeOfDay(int32_t hundredths);

 private:
  int32_t start_;
  int64_t ms_ = 0;
  int64_t tick_ = 0;
};

Clock& TheClock();
void SetClock(Clock* clock);

}  // namespace kiplex
