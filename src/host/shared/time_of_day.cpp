/*
 * Turns a time of day into hundredths of a second since midnight, adds the elapsed time and splits
 * the wrapped sum into fields again.
 */
#include "host/shared/time_of_day.h"

namespace karpo {

namespace {
constexpr std::int64_t kDayHundredths = 24LL * 60 * 60 * 100;
}  // namespace

TimeOfDay clockAfter(const TimeOfDay& start, std::int64_t elapsedMs) {
  std::int64_t hundredths = ((start.hour * 60LL + start.minute) * 60 + start.second) * 100 + start.hundredths;
  hundredths = (hundredths + elapsedMs / 10) % kDayHundredths;
  // The remainder keeps its sign: 00:00:00 less 1000 ms gives -100, which becomes 23:59:59.
  if (hundredths < 0) hundredths += kDayHundredths;
  TimeOfDay time;
  time.hundredths = static_cast<int>(hundredths % 100);
  time.second = static_cast<int>(hundredths / 100 % 60);
  time.minute = static_cast<int>(hundredths / 6000 % 60);
  time.hour = static_cast<int>(hundredths / 360000);
  return time;
}

}  // namespace karpo
