// Numbers through numeric pictures: an arbitrary picture and an arbitrary double (its 8 bytes from
// the input, so NaN, the infinities, huge, tiny and negative values all come), written with the
// cursor anywhere on the text layer. Input layout:
//   bytes 0-7   the value, least significant byte first
//   byte 8, 9   the cursor's row (1..25) and column (1..80)
//   byte 10     bit 0 a line end after the picture, bits 1-3 the text colour
//   the rest    the picture
// Besides running clean: the cursor stays on the layer, a picture started on rows 1..24 never
// touches row 25, and, on a picture built from the same bytes, a decimal value of up to seven digits
// comes out as the picture rules say (right-aligned, halves away from zero, "%" when too wide).
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/display.h"
#include "display/shift_jis.h"
#include "support/fuzz_support.h"

namespace {

using namespace karpo;
using karpo::fuzz::rowBytes;

std::uint64_t powerOfTen(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// k / 10^s through "#" x places [. "#" x decimals], by the picture rules, worked on whole numbers.
// Nothing when the number is too wide for the "%" form.
std::optional<std::string> expectedField(std::uint64_t k, int s, int places, int decimals) {
  std::uint64_t scaled;  // the value x 10^decimals, rounded with halves away from zero
  if (decimals >= s) {
    scaled = k * powerOfTen(decimals - s);
  } else {
    const std::uint64_t drop = powerOfTen(s - decimals);
    scaled = k / drop + (k % drop * 2 >= drop ? 1 : 0);
  }
  const std::uint64_t whole = scaled / powerOfTen(decimals);
  std::string integer = whole == 0 ? "" : std::to_string(whole);
  std::string fraction;
  if (decimals > 0) {
    fraction = std::to_string(scaled % powerOfTen(decimals));
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  }
  const bool point = decimals > 0;
  if (integer.empty() && (!point || places > 0)) integer = "0";
  std::string out;
  const int width = static_cast<int>(integer.size());
  if (width <= places)
    out = std::string(static_cast<std::size_t>(places - width), ' ') + integer;
  else if (width <= places + 4)
    out = "%" + integer;
  else
    return std::nullopt;
  if (point) out += "." + fraction;
  return out;
}

void checkDecimal(Display& display, const std::uint8_t* data) {
  static const std::string prefixes[] = {"", sjis("トータル "), sjis(" 勝 "), sjis("勝率  =   "), "x:"};
  std::uint32_t bits;
  std::memcpy(&bits, data, sizeof bits);
  const std::uint64_t k = bits % 10000000;  // up to seven digits
  const int s = data[4] % 5;                // k / 10^s
  const int decimals = data[5] % 5;
  const int places = decimals > 0 ? data[6] % 12 : 1 + data[6] % 12;
  const std::string& prefix = prefixes[data[7] % 5];
  const std::string suffix = (data[7] & 0x80) ? " " : "";
  std::string picture = prefix + std::string(static_cast<std::size_t>(places), '#');
  if (decimals > 0) picture += "." + std::string(static_cast<std::size_t>(decimals), '#');
  picture += suffix;

  const double value = static_cast<double>(k) / static_cast<double>(powerOfTen(s));
  const std::optional<std::string> field = expectedField(k, s, places, decimals);
  if (!field) return;
  const std::string expected = prefix + *field + suffix;
  display.clearScreen(ClearMode::text);
  display.moveCursor(1, 1);
  display.printPicture(picture, value);
  const std::string got = rowBytes(display, 1, 1, static_cast<int>(expected.size()));
  KARPO_FUZZ_CHECK(got == expected, std::to_string(k) + "e-" + std::to_string(s) + " through " + picture +
                                        " gave \"" + got + "\", not \"" + expected + "\"");
  KARPO_FUZZ_CHECK(
      display.cursorRow() == 1 && display.cursorColumn() == 1 + static_cast<int>(expected.size()),
      "the cursor after " + picture);
  KARPO_FUZZ_CHECK(display.cell(1, static_cast<int>(expected.size()) + 1).byte == 0,
                   "written past " + picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 11) return 0;
  // A fresh display every time: nothing but a write clears row 25.
  const auto fresh = std::make_unique<Display>();
  Display& display = *fresh;
  double value;
  std::memcpy(&value, data, sizeof value);
  const int row = 1 + data[8] % kTextRows;
  const int column = 1 + data[9] % kTextColumns;
  const LineEnd end = (data[10] & 1) ? LineEnd::yes : LineEnd::no;
  const std::string_view picture(reinterpret_cast<const char*>(data) + 11, size - 11);

  display.setTextColour((data[10] >> 1) & 7);
  display.moveCursor(row, column);
  display.printPicture(picture, value, end);
  KARPO_FUZZ_CHECK(display.cursorRow() >= 1 && display.cursorRow() <= kTextRows, "cursor row");
  KARPO_FUZZ_CHECK(display.cursorColumn() >= 1 && display.cursorColumn() <= kTextColumns + 1,
                   "cursor column");
  if (row <= kScrollRows) {
    KARPO_FUZZ_CHECK(display.cursorRow() <= kScrollRows, "the cursor left the scrolling rows");
    for (int c = 1; c <= kTextColumns; ++c)
      KARPO_FUZZ_CHECK(display.cell(kTextRows, c).byte == 0,
                       "row 25 written from row " + std::to_string(row));
  }
  display.printNumber(value, end);
  KARPO_FUZZ_CHECK(display.cursorColumn() >= 1 && display.cursorColumn() <= kTextColumns + 1,
                   "cursor column");

  checkDecimal(display, data);
  return 0;
}
