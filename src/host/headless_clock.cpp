// The headless runner's clock: a start time of day plus virtual time.
#include "host/headless_clock.h"

namespace karpo {

namespace {

// Two decimal digits at text[at], at most `limit`; -1 otherwise.
int twoDigits(std::string_view text, std::size_t at, int limit) {
  // There is no bounds check here: parseClockText has fixed the length at 11 first, so the last
  // index read is 9 + 1 = 10.
  char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  int value = (a - '0') * 10 + (b - '0');
  return value <= limit ? value : -1;
}

constexpr std::int64_t kDayHundredths = 24LL * 60 * 60 * 100;

}  // namespace

std::optional<TimeOfDay> parseClockText(std::string_view text) {
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  TimeOfDay time{twoDigits(text, 0, 23), twoDigits(text, 3, 59), twoDigits(text, 6, 59),
                 twoDigits(text, 9, 99)};
  // One field out of range refuses the whole text: "24:00:00.00" gives hour -1.
  if (time.hour < 0 || time.minute < 0 || time.second < 0 || time.hundredths < 0) return std::nullopt;
  return time;
}

TimeOfDay clockAfter(const TimeOfDay& start, std::int64_t elapsedMs) {
  // The 60LL makes the sum 64 bits wide from its first product on.
  std::int64_t hundredths =
      ((start.hour * 60LL + start.minute) * 60 + start.second) * 100 + start.hundredths;
  // Milliseconds below a hundredth are dropped, and the remainder wraps at midnight: 23:59:59.99
  // is 8639999, and 10 ms more gives 0, which is 00:00:00.00.
  hundredths = (hundredths + elapsedMs / 10) % kDayHundredths;
  // A remainder keeps the sign of a negative sum, so -1 becomes 8639999, the last hundredth of the
  // day.
  if (hundredths < 0) hundredths += kDayHundredths;
  TimeOfDay time;
  time.hundredths = static_cast<int>(hundredths % 100);
  time.second = static_cast<int>(hundredths / 100 % 60);
  time.minute = static_cast<int>(hundredths / 6000 % 60);
  time.hour = static_cast<int>(hundredths / 360000);
  return time;
}

}  // namespace karpo
