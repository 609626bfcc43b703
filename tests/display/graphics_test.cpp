// The graphics side: set-up, pages, pixels, boxes, block images and the palette.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/display.h"
#include "support/text_helpers.h"

namespace karpo {
namespace {

// Counts over a whole page, so a test can only trust the number if nothing else on that page was
// drawn in the same index.
int countOf(const Display::Page& page, int index) {
  return static_cast<int>(std::count(page.begin(), page.end(), index));
}

TEST(Pages, TheFirstSelectionSetsTheDisplayUp) {
  Display d;
  EXPECT_EQ(d.activePage(), 0);
  EXPECT_EQ(d.shownPage(), 0);
  EXPECT_EQ(d.textColour(), 7);
  EXPECT_EQ(d.palette(), Display::defaultPalette());
  // This entry and the pixel after it are written before any page selection, so that the first one
  // has something to wipe.
  d.setPaletteEntry(4, 0x123);
  d.setPixel(10, 10, 5);
  d.selectPages(1, 0);
  EXPECT_EQ(d.palette(), Display::defaultPalette()) << "the set-up brings the default palette";
  EXPECT_EQ(countOf(d.page(0), 0), kPagePixels) << "and clears both pages";
  EXPECT_EQ(d.activePage(), 1);
  EXPECT_EQ(d.shownPage(), 0);
}

TEST(Pages, LaterSelectionsOnlyChooseThePages) {
  Display d;
  d.selectPages(1, 0);
  d.setPixel(1, 2, 6);
  d.setPaletteEntry(4, 0x123);
  d.selectPages(0, 1);
  EXPECT_EQ(d.activePage(), 0);
  EXPECT_EQ(d.shownPage(), 1);
  EXPECT_EQ(d.paletteEntry(4), 0x123);
  // A page is stored row by row, so pixel (1, 2) lies at 2 * 640 + 1 = 1281.
  EXPECT_EQ(d.page(1)[2 * kPageWidth + 1], 6);
  EXPECT_EQ(d.readPixel(1, 2), 0) << "reading acts on the active page";
}

TEST(Pages, EachPageIsDrawnOnItsOwn) {
  Display d;
  d.selectPages(0, 0);
  d.drawBox(0, 0, 9, 9, 3, BoxStyle::filled);
  d.selectPages(1, 0);
  EXPECT_EQ(d.readPixel(5, 5), 0);
  d.drawBox(5, 5, 6, 6, 4, BoxStyle::filled);
  // Both corners belong to a box: 0 to 9 gives 10 x 10 = 100 pixels, and 5 to 6 gives 2 x 2 = 4.
  EXPECT_EQ(countOf(d.page(0), 3), 100);
  EXPECT_EQ(countOf(d.page(1), 4), 4);
}

TEST(Pixels, OutsideThePageReadsMinusOneAndIsNotWritten) {
  Display d;
  test::setUp(d);
  for (auto [x, y] : {std::pair{640, 0}, {0, -1}, {-1, 5}, {0, 400}, {100000, 100000}}) {
    d.setPixel(x, y, 9);
    EXPECT_EQ(d.readPixel(x, y), -1) << x << "," << y;
  }
  // Catches a write that wraps instead of being dropped: unchecked, (640, 0) would land at the
  // offset of (0, 1).
  EXPECT_EQ(countOf(d.page(0), 0), kPagePixels);
  d.setPixel(639, 399, 15);
  EXPECT_EQ(d.readPixel(639, 399), 15);
  d.setPixel(0, 0, 0x1B);  // only the low four bits are a colour index
  EXPECT_EQ(d.readPixel(0, 0), 0xB);
}

TEST(Boxes, OutlineAndFilledIncludeBothCorners) {
  Display d;
  test::setUp(d);
  d.drawBox(10, 20, 14, 23, 6, BoxStyle::outline);
  // The box is 5 wide and 4 high: two full rows of 5, plus the 2 rows between them with one pixel
  // on each side, make 14.
  EXPECT_EQ(countOf(d.page(0), 6), 2 * 5 + 2 * 2);
  for (auto [x, y] : {std::pair{10, 20}, {14, 20}, {10, 23}, {14, 23}, {12, 20}, {10, 21}, {14, 22}})
    EXPECT_EQ(d.readPixel(x, y), 6) << x << "," << y;
  EXPECT_EQ(d.readPixel(12, 21), 0);
  EXPECT_EQ(d.readPixel(15, 20), 0);
  d.drawBox(100, 100, 100, 100, 2, BoxStyle::filled);
  EXPECT_EQ(countOf(d.page(0), 2), 1);
  d.drawBox(0, 0, 639, 399, 1, BoxStyle::filled);
  EXPECT_EQ(countOf(d.page(0), 1), kPagePixels);
}

TEST(Boxes, ABoxReachingOffThePageIsCut) {
  Display d;
  test::setUp(d);
  d.drawBox(630, 390, 700, 450, 5, BoxStyle::filled);
  // Only columns 630 to 639 and rows 390 to 399 are on the page, so 10 x 10 pixels remain.
  EXPECT_EQ(countOf(d.page(0), 5), 100);
  d.drawBox(-5, -5, 2, 2, 7, BoxStyle::outline);
  // The edges at x = 2 and y = 2 keep 3 pixels each and share the corner (2, 2), hence 5.
  EXPECT_EQ(countOf(d.page(0), 7), 5);  // what is left of the right and bottom edges
}

// A small picture drawn by hand: a 3 x 2 block of indices 8, 0, 5 / 1, 2, 15.
BlockImage drawAndCapture(Display& d) {
  // The 0 shows what stamping does with an empty pixel, and six different values reveal swapped
  // rows or columns. The drawing stays on the page, so callers clear it before they count or
  // stamp.
  const int colours[2][3] = {{8, 0, 5}, {1, 2, 15}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) d.setPixel(200 + x, 100 + y, colours[y][x]);
  return d.captureBlock(200, 100, 202, 101);
}

TEST(BlockImages, CaptureCopiesTheRectangle) {
  Display d;
  test::setUp(d);
  const BlockImage image = drawAndCapture(d);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{8, 0, 5, 1, 2, 15}));
  d.clearScreen(ClearMode::graphics);
  EXPECT_EQ(image.at(2, 1), 15) << "an image does not follow the page";
}

TEST(BlockImages, StampingIsExclusiveOr) {
  Display d;
  test::setUp(d);
  const BlockImage image = drawAndCapture(d);
  d.clearScreen(ClearMode::graphics);
  d.drawBox(50, 50, 52, 51, 10, BoxStyle::filled);
  d.stampBlock(50, 50, image);
  EXPECT_EQ(d.readPixel(50, 50), 2) << "8 xor 10";
  EXPECT_EQ(d.readPixel(51, 50), 10) << "an image 0 leaves the page as it was";
  EXPECT_EQ(d.readPixel(52, 51), 5) << "15 xor 10";
  d.stampBlock(50, 50, image);
  // Since a xor b xor b is a, all six pixels of the 3 x 2 box are 10 again.
  EXPECT_EQ(countOf(d.page(0), 10), 6) << "the second stamp restores the page";
}

TEST(BlockImages, OnIndexZeroAnImageShowsAsCapturedAndTwiceLeavesZero) {
  Display d;
  test::setUp(d);
  const BlockImage image = drawAndCapture(d);
  d.clearScreen(ClearMode::graphics);
  d.stampBlock(637, 398, image);  // the last pixels of the page
  EXPECT_EQ(d.captureBlock(637, 398, 639, 399), image);
  d.stampBlock(637, 398, image);
  EXPECT_EQ(countOf(d.page(0), 0), kPagePixels);
}

TEST(BlockImages, APartOffThePageIsDropped) {
  Display d;
  test::setUp(d);
  const BlockImage image = drawAndCapture(d);
  d.clearScreen(ClearMode::graphics);
  d.stampBlock(638, -1, image);
  // The image's top row falls on y = -1 and is lost. Its second row 1, 2, 15 starts at x = 638, so
  // 1 and 2 land and 15 would need x = 640.
  EXPECT_EQ(d.readPixel(638, 0), 1);
  EXPECT_EQ(d.readPixel(639, 0), 2);
  EXPECT_EQ(countOf(d.page(0), 0), kPagePixels - 2);
  d.stampBlock(-3, 0, image);  // wholly off the page
  EXPECT_EQ(countOf(d.page(0), 0), kPagePixels - 2);
}

TEST(Palette, DefaultEntriesFollowTheColourRule) {
  const Display::Palette& p = Display::defaultPalette();
  // In entries 0 to 7, bits 0, 1 and 2 of the index fill the low, middle and high hex digit with
  // F: 5 is binary 101, giving 0xF0F. Entries 9 to 15 repeat this with A, while 8 has a value of
  // its own.
  const int expected[16] = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
                            0x777, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], expected[i]) << i;
}

TEST(Palette, TheStandardSetChangesNineEntriesOnly) {
  Display d;
  d.setPaletteEntry(2, 0x0AB);  // an entry the set leaves alone keeps whatever it held
  d.applyStandardPalette();
  // The decimal values are the nine the set writes; those in hex must survive it. Entry 2 was
  // given a non-default value so that a set which first restored the defaults would fail here.
  const int expected[16] = {1,     545,   0x0AB, 32,  0xF00, 0xF0F, 0xFF0, 1091,
                            0x777, 0x00A, 800,   620, 561,   500,   0xAA0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d.paletteEntry(i), expected[i]) << i;
  d.resetPalette();
  EXPECT_EQ(d.palette(), Display::defaultPalette());
}

TEST(Palette, ColourNumbersKeepTwelveBits) {
  Display d;
  d.setPaletteEntry(5, 0x1ABC);
  // 0x1ABC loses its thirteenth bit and leaves 0xABC; 4095 is the largest number that fits and
  // stays whole.
  EXPECT_EQ(d.paletteEntry(5), 0xABC);
  d.setPaletteEntry(0, 4095);
  EXPECT_EQ(d.paletteEntry(0), 0xFFF);
}

TEST(Changes, EveryVisibleChangeMovesTheCount) {
  Display d;
  test::setUp(d);
  // Taken from a blank page, this image is all zeros, so stamping it alters no pixel value, yet
  // the stamp is still expected to mark tiles.
  const BlockImage image = d.captureBlock(0, 0, 1, 1);
  d.clearChangedTiles();
  auto step = [&](const char* what, auto&& change) {
    change();
    EXPECT_TRUE(d.changedTiles().any()) << what;
    // Emptied after each change, so that marks left by one call cannot pass for those of the next.
    d.clearChangedTiles();
  };
  step("setPixel", [&] { d.setPixel(1, 1, 3); });
  step("drawBox", [&] { d.drawBox(0, 0, 3, 3, 2, BoxStyle::outline); });
  step("stampBlock", [&] { d.stampBlock(5, 5, image); });
  step("clearScreen", [&] { d.clearScreen(ClearMode::graphics); });
  step("setPaletteEntry", [&] { d.setPaletteEntry(3, 0x123); });
  // The order matters: the step before moved entry 3 off its default, so the reset has something
  // to change.
  step("resetPalette", [&] { d.resetPalette(); });
  step("applyStandardPalette", [&] { d.applyStandardPalette(); });
  step("selectPages", [&] { d.selectPages(0, 1); });
}

}  // namespace
}  // namespace karpo
