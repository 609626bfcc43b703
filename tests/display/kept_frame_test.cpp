// What the display marks as changed, and the kept frame the composer updates from those marks: after
// any sequence of operations it must equal a full compose, on every one of the composer's paths.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/composer.h"
#include "display/composer_detail.h"
#include "display/display.h"
#include "display/shift_jis.h"

namespace karpo {
namespace {

using detail::ComposerPath;

// The marked tiles as "column,row" strings, for readable failures.
std::vector<std::string> marked(const ChangedTiles& tiles) {
  // Tiles come out row by row, left to right within a row. The expected lists are compared as
  // vectors, so they must be written in that same order.
  std::vector<std::string> out;
  for (int r = 0; r < kTileRows; ++r)
    for (int c = 0; c < kTileColumns; ++c)
      if (tiles.has(c, r)) out.push_back(std::to_string(c) + "," + std::to_string(r));
  return out;
}

// Row 3 ends up with ten cells: "hello " in columns 1 to 6 and two double-byte characters in 7 to
// 10. A tile is 32 by 16 pixels, which is four text columns of one row, so this text lies in tiles
// 0 to 2 of tile row 2. The marks are cleared last, so a case sees what its own change adds.
Display setUpDisplay() {
  Display d;
  d.selectPages(0, 0);
  d.moveCursor(3, 1);
  d.printText("hello " + sjis("勝ち"));
  d.clearChangedTiles();
  return d;
}

// `what` is the message shown on failure, and `tiles` is the exact expected result in the order
// `marked` produces; an empty list means the change must leave no mark.
struct MarkCase {
  const char* what;
  std::function<void(Display&)> change;
  std::vector<std::string> tiles;
};

// Expected tiles follow from dividing pixels by 32 and 16: (33, 17) is tile 1,1. Clipping comes
// first, so the box from (620, 390) reaches (639, 399) and marks 19,24 alone. A letter written in
// the first column of a tile is also expected to mark the tile on its left, as columns 5 and 9
// show.
TEST(ChangedTiles, EachWriteMarksWhatItChangedAndNothingElse) {
  // A 40 by 10 block. Stamped at (-20, -5) it covers x up to 19 and y up to 4, which leaves it
  // inside tile 0,0.
  const BlockImage block = [] {
    Display d;
    d.selectPages(0, 0);
    d.drawBox(0, 0, 39, 9, 5, BoxStyle::filled);
    return d.captureBlock(0, 0, 39, 9);
  }();
  // clang-format off
  const std::vector<MarkCase> cases = {
      {"a pixel", [](Display& d) { d.setPixel(33, 17, 4); }, {"1,1"}},
      {"a pixel off the page", [](Display& d) { d.setPixel(640, 17, 4); }, {}},
      {"a pixel on the page not shown", [](Display& d) { d.selectPages(1, 0); d.setPixel(33, 17, 4); }, {}},
      {"a box outline marks its edges, not its inside",
       [](Display& d) { d.drawBox(0, 0, 95, 47, 3, BoxStyle::outline); },
       {"0,0", "1,0", "2,0", "0,1", "2,1", "0,2", "1,2", "2,2"}},
      {"a filled box cut to the page", [](Display& d) { d.drawBox(620, 390, 700, 420, 3, BoxStyle::filled); },
       {"19,24"}},
      {"a block stamped half off the page", [&](Display& d) { d.stampBlock(-20, -5, block); }, {"0,0"}},
      {"a block on the page not shown", [&](Display& d) { d.selectPages(1, 0); d.stampBlock(0, 0, block); }, {}},
      {"a palette entry set to what it holds", [](Display& d) { d.setPaletteEntry(3, d.paletteEntry(3)); }, {}},
      {"the default palette reset again", [](Display& d) { d.resetPalette(); }, {}},
      {"the same text written again", [](Display& d) { d.moveCursor(3, 1); d.printText("hello"); }, {}},
      {"one letter", [](Display& d) { d.moveCursor(3, 5); d.printText("p"); }, {"0,2", "1,2"}},
      {"a colour only", [](Display& d) { d.setTextColour(2); d.moveCursor(3, 9); d.printText("l"); },
       {"1,2", "2,2"}},
      {"a byte that now pairs with the lead byte before it shifts the pairs after it",
       [](Display& d) {
         // A stands alone in column 1, so the eleven 0x88 bytes pair from column 2 on and the
         // last, in column 12, takes Z in column 13 as its trail byte. Replacing A with 0x88 makes
         // the pairs start at column 1, and Z stands alone. One written byte thus changes the look
         // of columns 1 to 13, which are tiles 0 to 3.
         d.moveCursor(5, 1);
         d.printText("A\x88\x88\x88\x88\x88\x88\x88\x88\x88\x88\x88Z");
         d.clearChangedTiles();
         d.moveCursor(5, 1);
         d.printText("\x88");
       },
       {"0,4", "1,4", "2,4", "3,4"}},
      {"the cursor moved, nothing written", [](Display& d) { d.moveCursor(20, 40); }, {}},
      {"the text cleared marks the rows that had text", [](Display& d) { d.clearScreen(ClearMode::text); },
       [] {
         std::vector<std::string> row;
         row.reserve(kTileColumns);
         for (int c = 0; c < kTileColumns; ++c) row.push_back(std::to_string(c) + ",2");
         return row;
       }()},
      {"a host's own cells", [](Display& d) { d.markCellsChanged(25, 80, 80); }, {"19,24"}},
  };
  // clang-format on
  for (const MarkCase& c : cases) {
    // A new display for each case keeps page, palette and cursor changes from leaking into the
    // next one.
    Display d = setUpDisplay();
    c.change(d);
    EXPECT_EQ(marked(d.changedTiles()), c.tiles) << c.what;
  }
}

TEST(ChangedTiles, WholePictureChangesMarkEverything) {
  const std::vector<std::pair<const char*, std::function<void(Display&)>>> cases = {
      {"the set-up", [](Display&) {}},
      {"the shown page switched", [](Display& d) { d.selectPages(0, 1); }},
      {"a palette entry changed", [](Display& d) { d.setPaletteEntry(0, 0x123); }},
      {"the standard palette", [](Display& d) { d.applyStandardPalette(); }},
      {"the page shown cleared", [](Display& d) { d.clearScreen(ClearMode::graphics); }},
  };
  for (const auto& [what, change] : cases) {
    Display d;
    d.selectPages(0, 0);
    // The set-up case checks the marks left by creating the display and selecting its pages, so
    // they must survive until the comparison. The label itself selects this behaviour: renaming it
    // in the table alone would clear the marks and fail the case.
    if (std::string(what) != "the set-up") d.clearChangedTiles();
    change(d);
    ChangedTiles all;
    all.markAll();
    EXPECT_EQ(d.changedTiles(), all) << what;
  }
}

TEST(ChangedTiles, RectanglesCoverTheMarksExactly) {
  ChangedTiles tiles;
  // Both corners passed to markPixels are included, while a PictureRect holds a position and a
  // size: 0 to 63 becomes width 64.
  tiles.markPixels(0, 0, 63, 47);      // tiles 0-1 of rows 0-2
  tiles.markPixels(320, 16, 351, 16);  // tile 10 of row 1
  tiles.markPixels(608, 384, 639, 399);
  // Equal runs in rows 0 to 2 join into one rectangle, although row 1 also holds a separate run at
  // tile 10. The order is part of the check: top to bottom by first row, then left to right.
  const std::vector<PictureRect> expected = {{0, 0, 64, 48}, {320, 16, 32, 16}, {608, 384, 32, 16}};
  EXPECT_EQ(changedRectangles(tiles), expected);
  EXPECT_TRUE(changedRectangles(ChangedTiles{}).empty());
  ChangedTiles all;
  all.markAll();
  EXPECT_EQ(changedRectangles(all), (std::vector<PictureRect>{{0, 0, 640, 400}}));
}

// ---------------------------------------------------------------- the kept frame

// One random operation of any kind the game uses, on any page, often partly off the page.
void randomOperation(Display& d, std::mt19937& gen, const BlockImage& block) {
  // Both ends are included. All randomness comes from `gen`, so a seed replays its run within one
  // build; another compiler may evaluate arguments in a different order and so draw a different
  // run.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  // Fourteen equally likely values: operations with two labels come up twice as often, and
  // `default` is reached by 13 alone.
  switch (pick(0, 13)) {
    case 0:
    case 1:
      for (int i = pick(1, 30); i > 0; --i) d.setPixel(pick(-5, 645), pick(-5, 405), pick(0, 15));
      break;
    case 2:
      // The corners are drawn independently, so they may come in either order or lie wholly
      // outside the page.
      d.drawBox(pick(-40, 660), pick(-40, 420), pick(-40, 660), pick(-40, 420), pick(0, 15),
                pick(0, 1) ? BoxStyle::filled : BoxStyle::outline);
      break;
    case 3:
    case 4: d.stampBlock(pick(-50, 650), pick(-20, 410), block); break;
    case 5: d.clearScreen(static_cast<ClearMode>(pick(0, 2))); break;
    // The first argument is the page drawn on and the second the page shown, so later operations
    // may draw where nothing is visible.
    case 6: d.selectPages(pick(0, 1), pick(0, 1)); break;
    // Half the time the colour is copied from an entry, possibly the same one, which exercises
    // both unchanged and duplicate colours.
    case 7: d.setPaletteEntry(pick(0, 15), pick(0, 1) ? d.paletteEntry(pick(0, 15)) : pick(0, 4095)); break;
    case 8:
      if (pick(0, 1)) {
        d.resetPalette();
      } else {
        d.applyStandardPalette();
      }
      break;
    case 9:
    case 10: {
      // Bytes of every kind: ASCII, lead and trail bytes, half-width katakana, bytes that make nothing.
      static const std::uint8_t kBytes[] = {'A',  ' ',  0,    0x88, 0x9F, 0xE0, 0x82,
                                            0xA0, 0xB1, 0x40, 0x7F, 0xFD, 0x81};
      std::string text;
      for (int i = pick(1, 12); i > 0; --i) text += static_cast<char>(kBytes[pick(0, std::size(kBytes) - 1)]);
      d.setTextColour(pick(0, 7));
      d.moveCursor(pick(1, 25), pick(1, 80));
      d.printText(text, pick(0, 3) == 0 ? LineEnd::yes : LineEnd::no);
      break;
    }
    case 11:
      // Four cells fit from column 77 at the latest. From 78 to 80 the text itself wraps on row
      // 24, so it scrolls once for the wrap and once more for the line end.
      d.moveCursor(24, pick(1, 80));
      d.printText(sjis("勝率"), LineEnd::yes);  // scrolls rows 1..24
      break;
    case 12:
      d.moveCursor(pick(1, 25), pick(1, 75));
      d.printNumber(pick(-999, 999));
      break;
    default:
      d.moveCursor(pick(1, 25), 79);
      d.printText(sjis("あい"));  // the second character goes to the next row
      break;
  }
}

// Runs `steps` random operations; after each, the kept frame is brought up to date from the marks
// (less any that `drop` takes away) and held against a full compose. Returns the steps at which the
// two differed.
int divergingSteps(ComposerPath path, unsigned seed, int steps,
                   const std::function<void(ChangedTiles&)>& drop = {}) {
  std::mt19937 gen(seed);
  Display d;
  d.selectPages(0, 0);
  // The pattern uses all 16 colours and shifts by 3 per line, so a misplaced row or column shows.
  // At 40 by 24 pixels the block is larger than a tile and crosses tile borders wherever it lands.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) d.setPixel(x, y, (x + 3 * y) % 16);
  const BlockImage block = d.captureBlock(0, 0, 39, 23);
  std::vector<std::uint32_t> kept(kPagePixels), full(kPagePixels);
  // Partial updates touch marked tiles only, so the kept frame has to start as a full compose. The
  // marks are then cleared, or the first step would redraw everything and test nothing.
  detail::composeFrameWith(d, kept.data(), kPageWidth, path);
  d.clearChangedTiles();
  int diverged = 0;
  for (int step = 0; step < steps; ++step) {
    randomOperation(d, gen, block);
    // A copy, so `drop` can remove marks without altering the display's own.
    ChangedTiles tiles = d.changedTiles();
    if (drop) drop(tiles);
    detail::composeChangedWith(d, tiles, kept.data(), kPageWidth, path);
    d.clearChangedTiles();
    // Both frames use the same path, so a difference points to the marks or the partial update and
    // not to a disagreement between paths.
    detail::composeFrameWith(d, full.data(), kPageWidth, path);
    if (kept != full) {
      ++diverged;
      kept = full;  // start the next step from the truth, so each fault is counted once
    }
  }
  return diverged;
}

class KeptFrame : public ::testing::TestWithParam<ComposerPath> {
 protected:
  // Skipping in SetUp keeps the test body from running instructions the processor does not have.
  void SetUp() override {
    if (!detail::composerPathAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the path";
  }
};

TEST_P(KeptFrame, EqualsAFullComposeAfterAnySequenceOfOperations) {
  for (unsigned seed = 1; seed <= 40; ++seed)
    EXPECT_EQ(divergingSteps(GetParam(), seed, 80), 0) << "seed " << seed;
}

// The check above is only worth something if it notices a mark that is missing.
TEST_P(KeptFrame, AMissingMarkIsNoticed) {
  const auto dropFirst = [](ChangedTiles& tiles) {
    for (auto& row : tiles.rows)
      if (row != 0) {
        // Clears the lowest set bit: 0b0110 & 0b0101 leaves 0b0100. The return limits the loss to
        // one tile per step.
        row &= row - 1;
        return;
      }
  };
  int diverged = 0;
  for (unsigned seed = 1; seed <= 10; ++seed) diverged += divergingSteps(GetParam(), seed, 80, dropFirst);
  // Not every lost mark shows, since a marked tile may look the same as before; the check asks for
  // at least one difference over all seeds.
  EXPECT_GT(diverged, 0);
}

// A frame composed with a wider pitch keeps its padding through partial updates too.
TEST_P(KeptFrame, PartialUpdatesKeepToTheirTilesInAWiderFrame) {
  constexpr int kPitch = kPageWidth + 16;
  Display d;
  d.selectPages(0, 0);
  // The fill value stands for "never written", so the test depends on no composed pixel being
  // equal to it.
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(kPitch) * kPageHeight, 0x12345678u);
  d.clearChangedTiles();
  d.setPixel(100, 100, 7);
  d.moveCursor(25, 80);
  d.printText("Z");
  detail::composeChangedWith(d, d.changedTiles(), frame.data(), kPitch, GetParam());
  int written = 0;
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPitch; ++x) {
      // Pixel (100, 100) lies in tile 3,6, and the letter at row 25, column 80 in tile 19,24. The
      // bound x < 640 keeps the 16 padding pixels out of the second tile.
      const bool inTiles = (x / 32 == 3 && y / 16 == 6) || (x >= 608 && x < 640 && y >= 384);
      const bool untouched = frame[static_cast<std::size_t>(y) * kPitch + x] == 0x12345678u;
      if (!inTiles) {
        EXPECT_TRUE(untouched) << x << "," << y;
      }
      if (inTiles && !untouched) ++written;
    }
  // Both tiles must be written in full, 1024 pixels, not just where the dot and the letter are.
  EXPECT_EQ(written, 2 * 32 * 16);
}

std::string pathName(const ::testing::TestParamInfo<ComposerPath>& info) {
  // Indexed by the value of ComposerPath, so the names must keep the order of that enum, and a new
  // path needs an entry here.
  static const char* const names[] = {"plain", "ssse3", "avx2"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Paths, KeptFrame,
                         ::testing::Values(ComposerPath::plain, ComposerPath::ssse3, ComposerPath::avx2),
                         pathName);

}  // namespace
}  // namespace karpo
