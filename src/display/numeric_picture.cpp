// Writing a number through a numeric picture such as "####.##" or "勝率  =   ####.## ".
//
// The picture is read from the left: the characters before the field are written as they are (a
// double-byte character whole), then the field, a run of "#" with at most one "." followed by more
// "#", then the rest of the picture. The value is rounded to the field's decimals with halves going
// away from zero, worked on its decimal digits so that 3.125 gives 3.13.
//
// The game only ever writes small, positive numbers this way. For anything else we keep to forms
// that are plain to read and never run wild:
//   - a negative value gets a "-" in front of its digits, taking one of the integer positions (a
//     value that rounds to zero is written without it);
//   - an integer part wider than the field gets a "%" in front and then all its digits, as long as
//     it is at most four digits wider; wider still, the "%" is followed by the value in exponent form
//     ("%1.2345679E+20"), so a huge value takes a few cells, not hundreds;
//   - NaN and the infinities write "%NaN", "%Inf" and "-%Inf" in place of the field;
//   - a picture with no field writes itself and then the number in the plain number form.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/compile.h>

#include "display/display.h"
#include "display/sjis_bytes.h"

namespace karpo {

namespace {

struct Field {
  std::size_t begin = 0;  // first byte of the field in the picture
  std::size_t end = 0;    // one past its last byte
  int integerPlaces = 0;  // "#" before the point (all of them without a point)
  int decimals = 0;       // "#" after the point
  bool point = false;
  bool found = false;
};

Field findField(std::string_view picture) {
  Field f;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    const bool startsField = c == '#' || (c == '.' && i + 1 < picture.size() && picture[i + 1] == '#');
    if (startsField) break;
    // Step over a double-byte character whole, so its trail byte is never taken for a field; a
    // lead byte with no trail byte after it is a character of its own.
    i += sjisCharLength(picture, i);
  }
  if (i >= picture.size()) return f;
  f.found = true;
  f.begin = i;
  while (i < picture.size() && picture[i] == '#') ++i, ++f.integerPlaces;
  if (i + 1 < picture.size() && picture[i] == '.' && picture[i + 1] == '#') {
    f.point = true;
    ++i;
    while (i < picture.size() && picture[i] == '#') ++i, ++f.decimals;
  }
  f.end = i;
  return f;
}

// The decimal digits of a finite, non-negative value: the digits as written (no leading zeros
// beyond what is needed) and the position of the decimal point counted from the first digit.
// A value that is exactly a single-precision number is taken with the digits of its shortest
// single-precision form, so 66.666f counts as 66.666, as the game means it.
struct Decimal {
  std::string digits;  // e.g. "3125"
  int pointAt = 0;     // e.g. 1 for 3.125; may be negative or beyond digits.size()
};

Decimal decimalDigits(double value) {
  // fmt writes the shortest form that reads back the same, as "66.666", "5e-324" or "1.5e+300".
  const auto single = static_cast<float>(value);
  const std::string text = std::isfinite(single) && static_cast<double>(single) == value
                               ? fmt::format(FMT_COMPILE("{}"), single)
                               : fmt::format(FMT_COMPILE("{}"), value);
  Decimal d;
  const std::size_t e = std::min(text.find('e'), text.size());
  std::size_t point = e;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] == '.')
      point = i;
    else
      d.digits += text[i];
  }
  int exponent = 0;
  if (e < text.size())
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  d.pointAt = static_cast<int>(point) + exponent;
  // One digit at least, none wasted at either end: 0.001 is "1" with the point 2 places before it.
  while (d.digits.size() > 1 && d.digits.front() == '0') d.digits.erase(0, 1), --d.pointAt;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits == "0") d.pointAt = 1;
  return d;
}

// Rounds to `decimals` places, halves away from zero. Returns the integer digits (no leading zeros;
// empty for zero) and exactly `decimals` decimal digits.
void roundDecimal(const Decimal& d, int decimals, std::string& integer, std::string& fraction) {
  // Digits up to the last kept place, padded with zeros.
  const int kept = d.pointAt + decimals;  // how many of the digits are kept
  std::string all;
  if (kept > 0) {
    all.assign(static_cast<std::size_t>(kept), '0');
    for (int i = 0; i < kept && i < static_cast<int>(d.digits.size()); ++i) all[i] = d.digits[i];
  }
  const int dropped = kept;  // index of the first dropped digit
  const bool roundUp = dropped >= 0 && dropped < static_cast<int>(d.digits.size()) &&
                       d.digits[static_cast<std::size_t>(dropped)] >= '5';
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0)
      ++all[static_cast<std::size_t>(i)];
    else
      all.insert(all.begin(), '1');
  }
  // Now `all` holds the integer digits followed by exactly `decimals` decimals.
  if (static_cast<int>(all.size()) < decimals)
    all.insert(0, static_cast<std::size_t>(decimals) - all.size(), '0');
  integer = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
  fraction = all.substr(all.size() - static_cast<std::size_t>(decimals));
  const std::size_t firstNonZero = integer.find_first_not_of('0');
  integer.erase(0, firstNonZero == std::string::npos ? integer.size() : firstNonZero);
}

std::string formatField(const Field& f, double value) {
  if (std::isnan(value)) return "%NaN";
  if (std::isinf(value)) return value < 0 ? "-%Inf" : "%Inf";
  const bool negative = value < 0;
  std::string integer, fraction;
  roundDecimal(decimalDigits(std::fabs(value)), f.decimals, integer, fraction);
  const bool zero = integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
  if (integer.empty() && (!f.point || f.integerPlaces > 0)) integer.assign(1, '0');
  if (negative && !zero) integer.insert(integer.begin(), '-');

  const int width = static_cast<int>(integer.size());
  std::string out;
  if (width <= f.integerPlaces) {
    out.assign(static_cast<std::size_t>(f.integerPlaces - width), ' ');
    out += integer;
  } else if (width <= f.integerPlaces + 4) {
    out = "%" + integer;
  } else {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%%%.8G", value);
    return buffer;
  }
  if (f.point) out += "." + fraction;
  return out;
}

}  // namespace

void Display::printPicture(std::string_view picture, double value, LineEnd end) {
  const Field field = findField(picture);
  if (!field.found) {
    printText(picture);
    printNumber(value, end);
    return;
  }
  printText(picture.substr(0, field.begin));
  printText(formatField(field, value));
  printText(picture.substr(field.end), end);
}

}  // namespace karpo
