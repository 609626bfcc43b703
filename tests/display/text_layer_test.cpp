// The text layer: writing, the cursor, line ends and the scroll, wrapping, clearing.
#include <gtest/gtest.h>

#include "display/display.h"
#include "display/shift_jis.h"
#include "support/text_helpers.h"

namespace karpo {
namespace {

using test::cellsText;
using test::rowText;

// Rows 1..25 each labelled with their number, so a scroll shows where each went.
void labelRows(Display& d) {
  // No line ends are used: one on row 24 would scroll the labels already written.
  for (int row = 1; row <= kTextRows; ++row) {
    d.moveCursor(row, 1);
    d.printText("row " + std::to_string(row));
  }
}

TEST(TextLayer, WritesFromTheCursorInTheCurrentColour) {
  Display d;
  d.moveCursor(4, 10);
  d.setTextColour(3);
  d.printText("abc");
  // Text goes in columns 10 to 12, leaving the cursor at 13. The cell at column 9 must still equal
  // a default TextCell, which shows that nothing before the cursor was touched.
  EXPECT_EQ(cellsText(d, 4, 10, 3), "abc");
  EXPECT_EQ(d.cell(4, 10).colour, 3);
  EXPECT_EQ(d.cursorRow(), 4);
  EXPECT_EQ(d.cursorColumn(), 13);
  d.setTextColour(2);
  EXPECT_EQ(d.cell(4, 10).colour, 3) << "text already written keeps its colour";
  EXPECT_EQ(d.cell(4, 9), TextCell{});
}

TEST(TextLayer, ADoubleByteCharacterTakesTwoCells) {
  Display d;
  const std::string text = sjis("勝ち!");
  d.printText(text);
  // Two characters of two bytes plus one single byte: five cells, so the cursor stops at column 6.
  ASSERT_EQ(text.size(), 5u);
  EXPECT_EQ(cellsText(d, 1, 1, 5), text);
  EXPECT_EQ(d.cursorColumn(), 6);
}

TEST(TextLayer, ASpaceOverACharacterBlanksTheCell) {
  Display d;
  d.printText("X");
  d.moveCursor(1, 1);
  d.printText(" ");
  EXPECT_EQ(d.cell(1, 1).byte, ' ');
}

TEST(TextLayer, LineEndGoesToColumnOneOfTheNextRow) {
  Display d;
  d.moveCursor(10, 30);
  d.printText("x", LineEnd::yes);
  EXPECT_EQ(d.cursorRow(), 11);
  EXPECT_EQ(d.cursorColumn(), 1);
  // An empty text still carries out its line end.
  d.printText("", LineEnd::yes);
  EXPECT_EQ(d.cursorRow(), 12);
}

TEST(TextLayer, ALineEndOnRow24ScrollsRowsOneTo24) {
  Display d;
  labelRows(d);
  d.setTextColour(2);
  d.moveCursor(24, 70);
  d.printText("end", LineEnd::yes);
  EXPECT_EQ(rowText(d, 1), "row 2") << "row 1's text is lost";
  // Row 23 is left out of the loop because the former row 24 now holds both its label and "end";
  // its two parts are checked separately below.
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(rowText(d, row), "row " + std::to_string(row + 1));
  EXPECT_EQ(rowText(d, 23).substr(0, 6), "row 24");
  EXPECT_EQ(cellsText(d, 23, 70, 3), "end");
  EXPECT_EQ(d.cell(23, 70).colour, 2) << "a scrolled character keeps its colour";
  // The freed row holds default cells, although the current text colour is 2 at that moment.
  for (int c = 1; c <= kTextColumns; ++c) EXPECT_EQ(d.cell(24, c), TextCell{}) << c;
  EXPECT_EQ(rowText(d, 25), "row 25") << "row 25 stands apart";
  EXPECT_EQ(d.cursorRow(), 24);
  EXPECT_EQ(d.cursorColumn(), 1);
}

TEST(TextLayer, AFullRowEndsWithOneLineEndOnly) {
  Display d;
  d.moveCursor(5, 1);
  // The eightieth character fills the row without moving on by itself. If it wrapped at once, the
  // line end would add a second move and the cursor would reach row 7 instead of 6.
  d.printText(std::string(80, 'a'), LineEnd::yes);
  EXPECT_EQ(rowText(d, 5), std::string(80, 'a'));
  EXPECT_EQ(d.cursorRow(), 6);
  EXPECT_EQ(d.cursorColumn(), 1);
}

TEST(TextLayer, TextPastColumn80WrapsToTheNextRow) {
  Display d;
  d.moveCursor(3, 78);
  d.printText("abcde");
  EXPECT_EQ(cellsText(d, 3, 78, 3), "abc");
  EXPECT_EQ(cellsText(d, 4, 1, 2), "de");
  EXPECT_EQ(d.cursorRow(), 4);
  EXPECT_EQ(d.cursorColumn(), 3);
}

TEST(TextLayer, WrappingOnRow24Scrolls) {
  Display d;
  labelRows(d);
  d.moveCursor(24, 80);
  // The y fits in column 80 of row 24. The z needs a new row, which causes the scroll, so y ends
  // up on row 23 and z starts the emptied row 24.
  d.printText("yz");
  EXPECT_EQ(rowText(d, 1), "row 2");
  EXPECT_EQ(d.cell(23, 80).byte, 'y');
  EXPECT_EQ(rowText(d, 24), "z");
  EXPECT_EQ(rowText(d, 25), "row 25");
}

TEST(TextLayer, ADoubleByteCharacterIsNeverSplitAcrossRows) {
  Display d;
  const std::string kanji = sjis("勝");
  d.moveCursor(2, 80);
  d.printText(kanji);
  // The character needs two cells and one is left, so it moves whole to row 3. The skipped cell
  // stays as it was and is not filled with a space.
  EXPECT_EQ(d.cell(2, 80), TextCell{});
  EXPECT_EQ(cellsText(d, 3, 1, 2), kanji);
  EXPECT_EQ(d.cursorColumn(), 3);
}

TEST(TextLayer, ALoneLeadByteTakesOneCell) {
  Display d;
  const std::string cut = sjis("勝").substr(0, 1);
  d.printText(cut + "A");
  EXPECT_EQ(cellsText(d, 1, 1, 2), cut + "A");
  EXPECT_EQ(d.cursorColumn(), 3);
}

TEST(TextLayer, RowTwentyFiveWrapsOntoItself) {
  Display d;
  labelRows(d);
  d.moveCursor(25, 79);
  // Columns 79 and 80 take a and b, then c goes to column 1 of the same row, over the r of its
  // label.
  d.printText("abc");
  EXPECT_EQ(rowText(d, 24), "row 24") << "nothing scrolls";
  EXPECT_EQ(cellsText(d, 25, 79, 2), "ab");
  EXPECT_EQ(d.cell(25, 1).byte, 'c');
}

TEST(TextLayer, TheCursorIsKeptInsideTheGrid) {
  Display d;
  // Row and column are limited separately: 0 becomes 1 and 99 becomes 80, then 40 becomes 25 and
  // -3 becomes 1.
  d.moveCursor(0, 99);
  EXPECT_EQ(d.cursorRow(), 1);
  EXPECT_EQ(d.cursorColumn(), 80);
  d.moveCursor(40, -3);
  EXPECT_EQ(d.cursorRow(), 25);
  EXPECT_EQ(d.cursorColumn(), 1);
}

// The expected effect of one mode on the text of rows 1 to 24 and on the active page.
struct ClearCase {
  ClearMode mode;
  bool textCleared;
  bool graphicsCleared;
};

class ClearScreen : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearScreen, ClearsWhatTheModeSays) {
  const ClearCase c = GetParam();
  Display d;
  test::setUp(d);
  labelRows(d);
  // A pixel goes on page 1 while page 0 is shown, then page 0 becomes active again. Clearing must
  // therefore act on page 0 and leave the 9 on page 1.
  d.selectPages(1, 0);
  d.setPixel(3, 4, 9);
  d.selectPages(0, 0);
  d.setPixel(5, 6, 12);
  // Moves the cursor away from the top left, so the checks below prove that clearing brings it
  // back, in graphics mode too.
  d.moveCursor(7, 8);

  d.clearScreen(c.mode);
  EXPECT_EQ(d.cursorRow(), 1);
  EXPECT_EQ(d.cursorColumn(), 1);
  EXPECT_EQ(rowText(d, 3), c.textCleared ? "" : "row 3");
  EXPECT_EQ(rowText(d, 24), c.textCleared ? "" : "row 24");
  EXPECT_EQ(rowText(d, 25), "row 25") << "row 25 is never cleared";
  EXPECT_EQ(d.readPixel(5, 6), c.graphicsCleared ? 0 : 12);
  // Pages are stored line by line, so pixel (3, 4) is at index 4 * 640 + 3 = 2563. Reading the
  // page directly avoids switching the active page.
  EXPECT_EQ(d.page(1)[4 * kPageWidth + 3], 9) << "only the active page is cleared";
}

INSTANTIATE_TEST_SUITE_P(Modes, ClearScreen,
                         ::testing::Values(ClearCase{ClearMode::all, true, true},
                                           ClearCase{ClearMode::graphics, false, true},
                                           ClearCase{ClearMode::text, true, false}));

TEST(TextLayer, SwitchingPagesLeavesTheTextAsItWas) {
  Display d;
  test::setUp(d);
  labelRows(d);
  // A copy of the grid, so the later comparison is with the text as it stood before the switches.
  const Display::TextGrid before = d.textGrid();
  d.selectPages(1, 1);
  d.selectPages(0, 1);
  EXPECT_EQ(d.textGrid(), before);
}

TEST(TextLayer, EveryWriteCountsAsAChange) {
  Display d;
  d.clearChangedTiles();
  // Reads the marks and then clears them, so each call reports on what was done since the previous
  // one.
  auto moved = [&] {
    const bool m = d.changedTiles().any();
    d.clearChangedTiles();
    return m;
  };
  d.printText("a");
  EXPECT_TRUE(moved());
  d.printNumber(1);
  EXPECT_TRUE(moved());
  d.printPicture("##", 1);
  EXPECT_TRUE(moved());
  // This leaves marks because row 1 holds text from the writes above; clearing also homes the
  // cursor, hence the explicit moves that follow.
  d.clearScreen(ClearMode::text);
  EXPECT_TRUE(moved());
  d.moveCursor(5, 1);
  d.printText("c");  // something for the scroll to move
  EXPECT_TRUE(moved());
  d.moveCursor(24, 1);
  // The text is empty, so any mark comes from the scroll, which carries the c from row 5 to row 4.
  d.printText("", LineEnd::yes);  // a line end on row 24 scrolls
  EXPECT_TRUE(moved());
}

}  // namespace
}  // namespace karpo
