// What the player sees: the shown page through the palette, the text layer over it.
#include "display/composer.h"

#include "display/glyphs.h"
#include "display/shift_jis.h"

namespace karpo {

namespace {

constexpr std::uint32_t kTextColours[8] = {
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

// A hollow box for a byte that makes no character: visible, one cell wide.
constexpr std::uint8_t kPlaceholder[16] = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                           0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00};

std::uint32_t argb(int colour) {
  const int r = (colour >> 8 & 15) * 17, g = (colour >> 4 & 15) * 17, b = (colour & 15) * 17;
  return 0xFF000000u | static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

void drawHalf(const std::uint8_t* glyph, std::uint32_t colour, std::uint32_t* out, int pitch) {
  for (int y = 0; y < kCellHeight; ++y, out += pitch)
    for (int x = 0; x < 8; ++x)
      if (glyph[y] >> (7 - x) & 1) out[x] = colour;
}

void drawFull(const std::uint16_t* glyph, std::uint32_t colour, std::uint32_t* out, int pitch) {
  for (int y = 0; y < kCellHeight; ++y, out += pitch)
    for (int x = 0; x < 16; ++x)
      if (glyph[y] >> (15 - x) & 1) out[x] = colour;
}

}  // namespace

void composeFrame(const Display& display, std::uint32_t* out, int pitch) {
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = argb(display.paletteEntry(i));
  const Display::Page& page = display.page(display.shownPage());
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x)
      out[static_cast<std::ptrdiff_t>(y) * pitch + x] = colours[page[y * kPageWidth + x]];

  const Display::TextGrid& grid = display.textGrid();
  for (int row = 0; row < kTextRows; ++row) {
    const TextCell* cells = &grid[row * kTextColumns];
    std::uint32_t* rowOut = out + static_cast<std::ptrdiff_t>(row) * kCellHeight * pitch;
    for (int col = 0; col < kTextColumns; ++col) {
      const std::uint8_t b = cells[col].byte;
      if (b == 0 || b == 0x20) continue;
      const std::uint32_t colour = kTextColours[cells[col].colour & 7];
      std::uint32_t* cellOut = rowOut + col * kCellWidth;
      if (isSjisLeadByte(b) && col + 1 < kTextColumns && isSjisTrailByte(cells[col + 1].byte)) {
        if (const std::uint16_t* glyph = fullGlyph(sjisToJis(b, cells[col + 1].byte))) {
          drawFull(glyph, colour, cellOut, pitch);
          ++col;
          continue;
        }
        drawHalf(kPlaceholder, colour, cellOut, pitch);
        drawHalf(kPlaceholder, colour, cellOut + kCellWidth, pitch);
        ++col;
        continue;
      }
      const bool single = (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
      const std::uint8_t* glyph = single ? halfGlyph(b) : nullptr;
      drawHalf(glyph ? glyph : kPlaceholder, colour, cellOut, pitch);
    }
  }
}

}  // namespace karpo
