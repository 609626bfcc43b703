// The text layer: the cursor, writing Shift-JIS text into the cells, the line end and the scroll of
// rows 1..24, and the plain number form.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/display.h"
#include "display/sjis_bytes.h"

namespace karpo {

void Display::moveCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, kTextRows);
  cursorColumn_ = std::clamp(column, 1, kTextColumns);
}

// Column 1 of the next row. On row 24 rows 2..24 move up one, row 1's text is lost and row 24
// becomes blank. Row 25 stands apart from the scroll: a line end there comes back to its column 1.
void Display::lineEnd() {
  cursorColumn_ = 1;
  if (cursorRow_ < kScrollRows) {
    ++cursorRow_;
    return;
  }
  if (cursorRow_ == kScrollRows) {
    for (int row = 1; row <= kScrollRows; ++row) {
      const TextCell* cells = &text_[(row - 1) * kTextColumns];
      const TextCell* next = row < kScrollRows ? cells + kTextColumns : nullptr;
      const bool same = next != nullptr ? std::equal(cells, cells + kTextColumns, next)
                                        : std::all_of(cells, cells + kTextColumns,
                                                      [](const TextCell& c) { return c == TextCell{}; });
      if (!same) markCellsChanged(row, 1, kTextColumns);
    }
    std::copy(text_.begin() + kTextColumns, text_.begin() + kScrollRows * kTextColumns, text_.begin());
    std::fill(text_.begin() + (kScrollRows - 1) * kTextColumns, text_.begin() + kScrollRows * kTextColumns,
              TextCell{});
  }
}

// One byte into the cell under the cursor. The cursor may stand just past column 80 after a text
// that filled its row; the next byte then goes to the start of the next row.
void Display::putByte(std::uint8_t byte) {
  if (cursorColumn_ > kTextColumns) lineEnd();
  TextCell& cell = text_[(cursorRow_ - 1) * kTextColumns + (cursorColumn_ - 1)];
  const TextCell value{byte, static_cast<std::uint8_t>(textColour_)};
  if (cell != value) {
    cell = value;
    markCellWritten(cursorRow_, cursorColumn_);
  }
  ++cursorColumn_;
}

// A cell shows by itself or as half of a double-byte character, which the row's cells decide
// from the left: a lead byte pairs with a trail byte after it. A new value in a cell can change
// the pairing of the cell before it and, through a run of bytes that may lead, of the cells
// after it; the run ends at the first cell that cannot lead, after which the pairs are as before.
void Display::markCellWritten(int row, int column) {
  const TextCell* cells = &text_[(row - 1) * kTextColumns];
  int last = column + 1;
  while (last < kTextColumns && isSjisLeadByte(cells[last - 1].byte)) ++last;
  markCellsChanged(row, column - 1, last);
}

void Display::printText(std::string_view sjisText, LineEnd end) {
  for (std::size_t i = 0; i < sjisText.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(sjisText[i]);
    if (sjisCharLength(sjisText, i) == 2) {
      // A double-byte character is never split between two rows.
      if (cursorColumn_ >= kTextColumns) lineEnd();
      putByte(b);
      putByte(static_cast<std::uint8_t>(sjisText[++i]));
    } else {
      putByte(b);
    }
  }
  if (end == LineEnd::yes) lineEnd();
}

// A blank (or "-"), the digits, a blank. The game prints only whole numbers this way; anything else
// is shown in the shortest form that reads back as the same single-precision number, and a value
// that is no number at all as "NaN" or "Inf".
void Display::printNumber(double value, LineEnd end) {
  char buffer[64];
  const char sign = std::signbit(value) && value != 0 ? '-' : ' ';
  const double magnitude = std::fabs(value);
  if (std::isnan(value)) {
    std::snprintf(buffer, sizeof buffer, " NaN ");
  } else if (std::isinf(value)) {
    std::snprintf(buffer, sizeof buffer, "%cInf ", sign);
  } else if (magnitude == std::floor(magnitude) && magnitude < 1e16) {
    std::snprintf(buffer, sizeof buffer, "%c%.0f ", sign, magnitude);
  } else {
    std::snprintf(buffer, sizeof buffer, "%c%.7G ", sign, magnitude);
  }
  printText(buffer, end);
}

}  // namespace karpo
