// The graphics side of the display: set-up, the two pages, boxes, block images and the palette.
#include "display/display.h"

#include <algorithm>
#include <cstring>

namespace karpo {

namespace {

// Indices 1..7 and 9..15: bit 0 blue, bit 1 green, bit 2 red, at level 15 below 8 and 10 above;
// 0 is black and 8 a grey at level 7.
constexpr Display::Palette makeDefaultPalette() {
  Display::Palette p{};
  for (int i = 0; i < 16; ++i) {
    if (i == 0) {
      p[i] = 0x000;
    } else if (i == 8) {
      p[i] = 0x777;
    } else {
      // Index 6 has bits 1 and 2 set, so it becomes 0xFF0; index 14 has the same low bits at the
      // lower level and becomes 0xAA0.
      const int level = i < 8 ? 15 : 10;
      const int red = (i & 4) ? level : 0;
      const int green = (i & 2) ? level : 0;
      const int blue = (i & 1) ? level : 0;
      p[i] = static_cast<std::uint16_t>(red << 8 | green << 4 | blue);
    }
  }
  return p;
}

// Built at compile time, so a Display constructed during static initialisation already finds it
// filled.
constexpr Display::Palette kDefaultPalette = makeDefaultPalette();

}  // namespace

Display::Display() : palette_(kDefaultPalette) {}

const Display::Palette& Display::defaultPalette() { return kDefaultPalette; }

void Display::selectPages(int active, int shown) {
  // This runs once per Display: whatever was drawn or set in the palette before the first call is
  // lost, while the text cells and the cursor stay as they are.
  if (!setUp_) {
    setUp_ = true;
    for (Page& p : pages_) p.fill(0);
    palette_ = kDefaultPalette;
    changed_.markAll();
  }
  active_ = active & 1;
  // The comparison needs the old shown_, so it comes before the assignment. A change of the active
  // page alone marks nothing, as the picture comes from the shown page.
  if ((shown & 1) != shown_) changed_.markAll();
  shown_ = shown & 1;
}

void Display::clearScreen(ClearMode mode) {
  if (mode == ClearMode::all || mode == ClearMode::graphics) {
    pages_[active_].fill(0);
    markWritten(0, 0, kPageWidth - 1, kPageHeight - 1);
  }
  if (mode == ClearMode::all || mode == ClearMode::text) {
    // The changed rows have to be found before the fill below, after which no cell would differ. A
    // cell with byte 0 but a colour other than 7 also counts as changed. Row 25 is neither marked
    // nor cleared.
    for (int row = 1; row <= kScrollRows; ++row) {
      TextCell* cells = &text_[(row - 1) * kTextColumns];
      if (std::any_of(cells, cells + kTextColumns, [](const TextCell& c) { return c != TextCell{}; }))
        markCellsChanged(row, 1, kTextColumns);
    }
    std::fill(text_.begin(), text_.begin() + kScrollRows * kTextColumns, TextCell{});
  }
  // The cursor goes home in every mode, even when only the graphics are cleared; the text colour
  // is kept.
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Display::drawBox(int x1, int y1, int x2, int y2, int colour, BoxStyle style) {
  // The game keeps its boxes inside the page; anything else is cut to the page.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const auto c = static_cast<std::uint8_t>(colour & 15);
  Page& page = pages_[active_];
  // Fills one row from xa to xb, both included, and marks it. After the cut, xa > xb means the row
  // lies wholly beside the page.
  auto span = [&](int y, int xa, int xb) {
    if (y < 0 || y >= kPageHeight) return;
    xa = std::max(xa, 0);
    xb = std::min(xb, kPageWidth - 1);
    if (xa > xb) return;
    std::memset(&page[static_cast<std::size_t>(y) * kPageWidth + xa], c,
                static_cast<std::size_t>(xb - xa + 1));
    markWritten(xa, y, xb, y);
  };
  if (style == BoxStyle::filled) {
    for (int y = y1; y <= y2; ++y) span(y, x1, x2);
  } else {
    span(y1, x1, x2);
    span(y2, x1, x2);
    // Only the rows strictly between the two edges remain. A box from y 10 to 11 gives ya = 11 and
    // yb = 10, so nothing more is drawn or marked.
    const int ya = std::max(y1 + 1, 0), yb = std::min(y2 - 1, kPageHeight - 1);
    for (int y = ya; y <= yb; ++y) {
      if (x1 >= 0 && x1 < kPageWidth) page[static_cast<std::size_t>(y) * kPageWidth + x1] = c;
      if (x2 >= 0 && x2 < kPageWidth) page[static_cast<std::size_t>(y) * kPageWidth + x2] = c;
    }
    // Each side is marked as a strip one pixel wide, so tiles wholly inside the outline are not
    // marked.
    if (ya <= yb) {
      if (x1 >= 0 && x1 < kPageWidth) markWritten(x1, ya, x1, yb);
      if (x2 >= 0 && x2 < kPageWidth) markWritten(x2, ya, x2, yb);
    }
  }
}

BlockImage Display::captureBlock(int x1, int y1, int x2, int y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  BlockImage image;
  // Both corners belong to the block: x 8 to 15 gives a width of 8.
  image.width = x2 - x1 + 1;
  image.height = y2 - y1 + 1;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  // Pixels outside the page are taken as index 0.
  const Page& page = pages_[active_];
  for (int y = y1; y <= y2; ++y) {
    if (y < 0 || y >= kPageHeight) continue;
    // Offsets count from the uncut corner, so with x1 = -2 page column 0 lands in image column 2,
    // and columns 0 and 1 keep their 0.
    for (int x = std::max(x1, 0); x <= std::min(x2, kPageWidth - 1); ++x)
      image.pixels[static_cast<std::size_t>(y - y1) * image.width + (x - x1)] =
          page[static_cast<std::size_t>(y) * kPageWidth + x];
  }
  return image;
}

// Stamping the same image twice at the same place restores the page, since the page's indices stay
// within 0..15 and exclusive-or undoes itself.
void Display::stampBlock(int x, int y, const BlockImage& image) {
  // The parts of an image that fall outside the page are dropped.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height)
    return;
  Page& page = pages_[active_];
  const int xa = std::max(x, 0);
  const int xb = std::min(x + image.width, kPageWidth);  // exclusive
  if (xa >= xb) return;
  const int ya = std::max(y, 0), yb = std::min(y + image.height, kPageHeight);  // exclusive
  if (ya >= yb) return;
  // markWritten takes inclusive ends, hence the - 1 on both.
  markWritten(xa, ya, xb - 1, yb - 1);
  for (int row = 0; row < image.height; ++row) {
    const int py = y + row;
    if (py < 0 || py >= kPageHeight) continue;
    std::uint8_t* dst = &page[static_cast<std::size_t>(py) * kPageWidth];
    const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(row) * image.width;
    // The image column is counted from the uncut x: with x = -3 the first pixel drawn, px = 0,
    // reads src[3]. The mask keeps the result a palette index even if the image holds larger
    // values.
    for (int px = xa; px < xb; ++px) dst[px] = static_cast<std::uint8_t>((dst[px] ^ src[px - x]) & 15);
  }
}

void Display::setPaletteEntry(int index, int colour) {
  const auto value = static_cast<std::uint16_t>(colour & 0xFFF);
  // Any pixel may use this index, so a real change marks the whole picture; storing the same
  // colour again marks nothing.
  if (palette_[index & 15] != value) changed_.markAll();
  palette_[index & 15] = value;
}

void Display::resetPalette() {
  if (palette_ != kDefaultPalette) changed_.markAll();
  palette_ = kDefaultPalette;
}

void Display::markCellsChanged(int row, int column1, int column2) {
  if (row < 1 || row > kTextRows) return;
  column1 = std::max(column1, 1);
  column2 = std::min(column2, kTextColumns);
  if (column1 > column2) return;
  // Turns cells counted from 1 into inclusive pixel bounds: row 2, columns 3 to 4 become x 16..31
  // and y 16..31.
  changed_.markPixels((column1 - 1) * kCellWidth, (row - 1) * kCellHeight, column2 * kCellWidth - 1,
                      row * kCellHeight - 1);
}

void Display::applyStandardPalette() {
  // Nine entries, in this order; the others keep what they hold.
  static constexpr std::pair<int, int> kEntries[] = {
      {10, 0x320}, {11, 0x26C}, {12, 0x231}, {13, 0x1F4}, {0, 0x001},
      {1, 0x221},  {3, 0x020},  {7, 0x443},  {15, 0x000},
  };
  // Going through setPaletteEntry means that applying these colours a second time marks nothing.
  for (auto [index, colour] : kEntries) setPaletteEntry(index, colour);
}

}  // namespace karpo
