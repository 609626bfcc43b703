// The time of day written as text.
#include "host/shared/clock_text.h"

#include <cstdio>

namespace karpo {

namespace {

// Two decimal digits at text[at], at most `limit`; -1 otherwise.
int twoDigits(std::string_view text, std::size_t at, int limit) {
  // Reads two characters unchecked; the length test in parseClockText has to come first.
  char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  int value = (a - '0') * 10 + (b - '0');
  return value <= limit ? value : -1;
}

}  // namespace

std::optional<TimeOfDay> parseClockText(std::string_view text) {
  // The separators are tested at fixed places, so "9:05:03.07", one character short, is refused
  // rather than read with a one-digit hour.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  TimeOfDay time{twoDigits(text, 0, 23), twoDigits(text, 3, 59), twoDigits(text, 6, 59),
                 twoDigits(text, 9, 99)};
  if (time.hour < 0 || time.minute < 0 || time.second < 0 || time.hundredths < 0) return std::nullopt;
  return time;
}

std::string clockText(const TimeOfDay& time) {
  char buffer[32];
  // The remainders hold non-negative fields to two digits, so the text keeps its 11 characters: an
  // hour of 123 is written as 23.
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%02d", time.hour % 100, time.minute % 100,
                time.second % 100, time.hundredths % 100);
  return buffer;
}

}  // namespace karpo
