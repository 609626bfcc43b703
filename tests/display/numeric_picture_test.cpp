// The numeric pictures and the plain number form, as they land on the text layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "display/display.h"
#include "display/shift_jis.h"
#include "support/text_helpers.h"

namespace karpo {
namespace {

using test::cellsText;

// What printPicture writes from column 1 of row 1, and where it leaves the cursor.
std::string picture(std::string_view pictureUtf8, double value) {
  Display d;
  d.moveCursor(1, 1);
  d.printPicture(sjis(pictureUtf8), value);
  // The length of the output is worked out from the cursor, which holds just while the text stays
  // on one row; after a wrap the column would say nothing about it.
  EXPECT_EQ(d.cursorRow(), 1);
  return cellsText(d, 1, 1, d.cursorColumn() - 1);
}

struct PictureCase {
  const char* picture;
  double value;
  const char* shown;  // UTF-8, converted for the comparison
};

// Several tables of cases feed the one test. A # is a digit place, filled from the right with
// blanks in front. A value too wide for its places is written in full after a %, so 100 in ##
// gives %100.
class NumericPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(NumericPicture, WritesTheField) {
  const PictureCase& c = GetParam();
  // Both texts are UTF-8 in the source but are compared as Shift-JIS bytes, one byte to a cell.
  EXPECT_EQ(picture(c.picture, c.value), sjis(c.shown)) << c.picture << " with " << c.value;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TheGamesPictures, NumericPicture,
    ::testing::Values(
        PictureCase{"#####", 3, "    3"}, PictureCase{"#####", 0, "    0"},
        PictureCase{"####.##", 66.666, "  66.67"},
        PictureCase{"####.##", static_cast<double>(66.666f), "  66.67"},
        PictureCase{"####.##", 200.0f / 3.0f, "  66.67"}, PictureCase{"####.##", 0.5, "   0.50"},
        PictureCase{"####.##", 100, " 100.00"},
        // one win in 32 throws: the half goes up
        PictureCase{"####.##", 1.0f / 32.0f * 100.0f, "   3.13"},
        PictureCase{"####.##", 70000, "%70000.00"},
        PictureCase{"     ###.##", 0, "       0.00"},
        PictureCase{"勝率  =   ####.## ", 50, "勝率  =     50.00 "},
        PictureCase{"######", 123, "   123"}, PictureCase{" ######", 45, "     45"},
        PictureCase{"トータル #####", 12, "トータル    12"},
        PictureCase{" 勝 #####", 7, " 勝     7"}));

INSTANTIATE_TEST_SUITE_P(
    Rounding, NumericPicture,
    ::testing::Values(
        PictureCase{"####.##", 9.995, "  10.00"},      // the carry runs into the integer part
        PictureCase{"##.##", 99.999, "%100.00"},       // and out of the field
        PictureCase{"####.##", 0.004, "   0.00"}, PictureCase{"####.##", 0.005, "   0.01"},
        PictureCase{"####.##", 0.0004, "   0.00"},     // far below the last place
        PictureCase{"###", 2.5, "  3"}, PictureCase{"###", 2.4999, "  2"},
        PictureCase{"#.#", 0.95, "1.0"},
        PictureCase{"###.#", 1.0f / 3.0f, "  0.3"},
        PictureCase{".##", 0.5, ".50"},                // no "#" before the point: no "0"
        PictureCase{"####.##", 1e-30, "   0.00"}));

INSTANTIATE_TEST_SUITE_P(
    Overflow, NumericPicture,
    ::testing::Values(PictureCase{"#####", 123456, "%123456"},
                      PictureCase{"####.##", 99999999, "%99999999.00"},  // four more than the field
                      PictureCase{"##", 100, "%100"}));

// Values the game never writes: a sensible form, never a crash.
INSTANTIATE_TEST_SUITE_P(
    OddValues, NumericPicture,
    ::testing::Values(PictureCase{"####.##", -3.5, "  -3.50"},
                      PictureCase{"####.##", -0.001, "   0.00"},  // rounds to zero: no sign
                      PictureCase{"####.##", std::nan(""), "%NaN"},
                      PictureCase{"#####", std::numeric_limits<double>::infinity(), "%Inf"},
                      PictureCase{"#####", -std::numeric_limits<double>::infinity(), "-%Inf"},
                      PictureCase{"####.##", 1.5e20, "%1.5E+20"},
                      PictureCase{"# 点", 1e300, "%1E+300 点"},
                      PictureCase{"no field ", 3, "no field  3 "}));
// clang-format on

TEST(NumericPicture, KeepsTheCharactersAfterTheFieldAndEndsTheLine) {
  Display d;
  d.moveCursor(3, 10);
  d.printPicture(sjis("#.## 点"), 1.0, LineEnd::yes);
  // Four cells of number, a space and a double-byte character make seven cells.
  EXPECT_EQ(cellsText(d, 3, 10, 7), sjis("1.00 点"));
  EXPECT_EQ(d.cursorRow(), 4);
  EXPECT_EQ(d.cursorColumn(), 1);
}

// 0x81 is a lead byte, but # (0x23) lies below the trail bytes, which start at 0x40. The byte
// therefore stays a character of its own, and the three # form a field that gives two blanks and a
// 5.
TEST(NumericPicture, ALeadByteWithNoTrailDoesNotSwallowTheField) {
  Display d;
  d.moveCursor(1, 1);
  d.printPicture("\x81###", 5);
  EXPECT_EQ(cellsText(d, 1, 1, 4), "\x81  5");
}

// The first run of # takes the value; the second is copied like other text.
TEST(NumericPicture, ASecondFieldIsWrittenAsItIs) { EXPECT_EQ(picture("## ##", 5), " 5 ##"); }

TEST(NumericPicture, AHugeDecimalFieldDoesNotRunWild) {
  // One #, the point and seventy more # make 72 bytes. That is short of the 80 columns, so
  // picture() can still read the result off one row.
  const std::string field = "#." + std::string(70, '#');
  const std::string shown = picture(field, 0.25);
  ASSERT_EQ(shown.size(), 72u);
  EXPECT_EQ(shown.substr(0, 4), "0.25");
  // The 68 decimals from index 4 on must be zeros, since 0.25 is exact in binary and has nothing
  // further to show.
  EXPECT_EQ(shown.find_first_not_of('0', 4), std::string::npos);
}

struct NumberCase {
  double value;
  const char* shown;
};

class PlainNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PlainNumber, BlankOrMinusDigitsBlank) {
  Display d;
  // A new display's cursor is at row 1, column 1. The number takes a sign cell, holding a minus or
  // a blank, then its digits and one blank, so -4 fills three cells.
  d.printNumber(GetParam().value);
  EXPECT_EQ(cellsText(d, 1, 1, d.cursorColumn() - 1), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PlainNumber,
                         ::testing::Values(NumberCase{1, " 1 "}, NumberCase{9, " 9 "}, NumberCase{0, " 0 "},
                                           NumberCase{-4, "-4 "}, NumberCase{1234567, " 1234567 "},
                                           NumberCase{0.5, " 0.5 "}, NumberCase{std::nan(""), " NaN "}));

TEST(PlainNumber, LineEndGoesToTheNextRow) {
  Display d;
  d.moveCursor(5, 7);
  d.printNumber(3, LineEnd::yes);
  EXPECT_EQ(cellsText(d, 5, 7, 3), " 3 ");
  EXPECT_EQ(d.cursorRow(), 6);
  EXPECT_EQ(d.cursorColumn(), 1);
}

}  // namespace
}  // namespace karpo

namespace karpo {
namespace {

// Pictures and values of every kind: the text layer stays whole, the cursor inside the grid, and a
// value that fits its field takes exactly the picture's width with the picture's other characters
// kept as they were.
TEST(NumericPicture, AnyPictureAndValueKeepTheTextLayerWhole) {
  // The seed is fixed, so that a failing round fails again on the next run.
  std::mt19937 gen(2024);
  const double oddValues[] = {std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(),
                              -1e-300,
                              -0.0,
                              1e15,
                              -123.456,
                              0.5,
                              99.995};
  // The last three are single bytes that can meet in any order: 0x82 followed by 0x40 makes a
  // pair, 0x82 before a # has no trail byte, and 0xFF is neither lead nor trail.
  const std::string pieces[] = {"#", "##", ".", ".#", "%", " ", "a", sjis("勝"), "\x82", "\xFF", "\x40"};
  for (int round = 0; round < 2000; ++round) {
    std::string pictureBytes;
    // Zero to eleven pieces, so the empty picture is tried as well.
    const int length = static_cast<int>(gen() % 12);
    for (int i = 0; i < length; ++i) pictureBytes += pieces[gen() % std::size(pieces)];
    double value;
    // About one value in three is an odd one. The rest are a whole number below 100000 times a
    // power of two from 2^-20 to 2^19: 3 with exponent -1 is 1.5. This gives tiny fractions as
    // well as values far too wide for a short field, up to about 5.2e10.
    if (gen() % 3 == 0)
      value = oddValues[gen() % std::size(oddValues)];
    else
      value = std::ldexp(static_cast<double>(gen() % 100000), static_cast<int>(gen() % 40) - 20);
    Display d;
    d.moveCursor(static_cast<int>(gen() % 25) + 1, static_cast<int>(gen() % 80) + 1);
    d.printPicture(pictureBytes, value, gen() % 2 ? LineEnd::yes : LineEnd::no);
    ASSERT_GE(d.cursorRow(), 1);
    ASSERT_LE(d.cursorRow(), kTextRows);
    ASSERT_GE(d.cursorColumn(), 1);
    // One past the last column is allowed: when a row has just been filled the cursor waits there,
    // and it wraps when the next character comes.
    ASSERT_LE(d.cursorColumn(), kTextColumns + 1);
  }
}

TEST(NumericPicture, AValueThatFitsTakesThePicturesWidth) {
  std::mt19937 gen(7);
  for (int round = 0; round < 500; ++round) {
    // One to six places before the point and none to three after it. With the longest texts around
    // the field the picture is 18 bytes, so it stays on the first row.
    const int places = static_cast<int>(gen() % 6) + 1;
    const int decimals = static_cast<int>(gen() % 4);
    const std::string before = gen() % 2 ? sjis("勝率 ") : " ";
    const std::string after = gen() % 2 ? sjis(" 点") : "";
    std::string field(static_cast<std::size_t>(places), '#');
    if (decimals > 0) field.append(".").append(static_cast<std::size_t>(decimals), '#');
    // Below 10^(places - 1), so rounding up cannot make it overflow.
    const double value = static_cast<double>(gen() % 1000000) / 1000000.0 * std::pow(10.0, places - 1);
    std::string pictureBytes = before;
    pictureBytes.append(field).append(after);
    Display d;
    d.printPicture(pictureBytes, value);
    // An ASSERT, because the slices below use the picture's byte offsets and mean nothing if the
    // width is wrong.
    ASSERT_EQ(d.cursorColumn() - 1, static_cast<int>(pictureBytes.size())) << field << " with " << value;
    const std::string shown = cellsText(d, 1, 1, static_cast<int>(pictureBytes.size()));
    EXPECT_EQ(shown.substr(0, before.size()), before);
    EXPECT_EQ(shown.substr(shown.size() - after.size()), after);
    const std::string number = shown.substr(before.size(), field.size());
    EXPECT_EQ(number.find('%'), std::string::npos) << number;
    if (decimals > 0) {
      // The field keeps its full width, so the point stands right after the places wherever the
      // digits begin.
      EXPECT_EQ(number[static_cast<std::size_t>(places)], '.') << number;
    }
    // Rounding can be off by at most half a unit of the last place, 0.005 with two decimals. The
    // extra 1e-9 allows for floating-point error at a tie, and std::stod skips the leading blanks.
    EXPECT_NEAR(std::stod(number), value, 0.5 * std::pow(10.0, -decimals) + 1e-9) << number;
  }
}

}  // namespace
}  // namespace karpo
