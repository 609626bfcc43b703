// Reading the text layer back as bytes, for the display tests.
#pragma once

#include <string>

#include "display/display.h"

namespace karpo::test {

// The bytes of `count` cells from (row, column); a never-written cell reads as NUL.
inline std::string cellsText(const Display& d, int row, int column, int count) {
  std::string s;
  for (int c = column; c < column + count; ++c) s += static_cast<char>(d.cell(row, c).byte);
  return s;
}

// A whole row with never-written cells read as blanks and the trailing blanks dropped.
inline std::string rowText(const Display& d, int row) {
  std::string s;
  for (int c = 1; c <= kTextColumns; ++c) {
    const auto b = d.cell(row, c).byte;
    s += b == 0 ? ' ' : static_cast<char>(b);
  }
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A display set up the way the game's title screen does it.
inline Display& setUp(Display& d) {
  d.selectPages(0, 0);
  return d;
}

}  // namespace karpo::test
