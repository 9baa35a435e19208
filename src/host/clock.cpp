/*
 * Supplies time through one replaceable clock, which TheClock hands out and which is the real one
 * until SetClock installs another.
 */
#include "host/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kiplex {

namespace {
constexpr int32_t kHundredthsPerDay = 8640000;
RealClock gRealClock;
Clock* gClock = &gRealClock;
}  // namespace

int64_t RealClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int32_t RealClock::HundredthsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 360000 + local.tm_min * 6000 + local.tm_sec * 100 +
         static_cast<int32_t>(ts.tv_nsec / 10000000);
}

void RealClock::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int32_t FakeClock::HundredthsSinceMidnight() {
  return static_cast<int32_t>((start_ + ms_ / 10) % kHundredthsPerDay);
}

void FakeClock::SetTimeOfDay(int32_t hundredths) {
  const int32_t elapsed = static_cast<int32_t>((ms_ / 10) % kHundredthsPerDay);
  // Chosen so that start plus elapsed time gives the wanted hour: with 5000 elapsed, asking for
  // 1000 stores 8636000. The added day keeps the remainder from going negative.
  start_ = (hundredths - elapsed + kHundredthsPerDay) % kHundredthsPerDay;
}

Clock& TheClock() { return *gClock; }
// Null brings back the real clock. The pointer is not owned and must stay valid while installed.
void SetClock(Clock* clock) { gClock = clock ? clock : &gRealClock; }

}  // namespace kiplex
