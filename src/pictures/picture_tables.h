// The nine picture tables of the game and the place of each on page 0: where its table is drawn and
// which rectangle is captured into the sprite bank.
#pragma once

#include <array>

#include "core/sprite_bank.h"

namespace karpo {

// A picture as the game carries it: rows from the top, one hexadecimal digit per pixel from the left.
// The rows are written in groups of three digits for reading; the blanks between groups are no pixels.
struct PictureTable {
  int columns = 0;
  int rows = 0;
  const char* const* lines = nullptr;

  // The colour index at (column, row) of the table.
  int colour(int column, int row) const;
};

struct PicturePlacement {
  PictureId id;
  PictureTable table;
  int drawX, drawY;  // top-left pixel of the drawing
  int captureX1, captureY1, captureX2, captureY2;
};

// The nine pictures in the order they are built.
const std::array<PicturePlacement, kPictureCount>& picturePlacements();

// The value of one hexadecimal digit of a table, or -1 for a blank.
int pictureDigit(char c);

}  // namespace karpo
