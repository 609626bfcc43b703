/*
 * Turns steady clock readings into fractional milliseconds, and system clock readings into a local
 * time of day.
 */
#include "host/shared/real_time.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace karpo {

double steadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TimeOfDay localTimeOfDay() {
  using namespace std::chrono;
  // One reading serves both, so seconds and hundredths belong together.
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // A leap second's 60 becomes 59; 987 ms gives 98 hundredths.
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(millis / 10)};
}

}  // namespace karpo
