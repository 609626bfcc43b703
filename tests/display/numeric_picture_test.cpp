// The numeric pictures and the plain number form, as they land on the text layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/display.h"
#include "display/shift_jis.h"
#include "text_helpers.h"

namespace karpo {
namespace {

using test::cellsText;

// What printPicture writes from column 1 of row 1, and where it leaves the cursor.
std::string picture(std::string_view pictureUtf8, double value) {
  Display d;
  d.moveCursor(1, 1);
  d.printPicture(sjis(pictureUtf8), value);
  EXPECT_EQ(d.cursorRow(), 1);
  return cellsText(d, 1, 1, d.cursorColumn() - 1);
}

struct PictureCase {
  const char* picture;
  double value;
  const char* shown;  // UTF-8, converted for the comparison
};

class NumericPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(NumericPicture, WritesTheField) {
  const PictureCase& c = GetParam();
  EXPECT_EQ(picture(c.picture, c.value), sjis(c.shown)) << c.picture << " with " << c.value;
}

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

TEST(NumericPicture, KeepsTheCharactersAfterTheFieldAndEndsTheLine) {
  Display d;
  d.moveCursor(3, 10);
  d.printPicture(sjis("#.## 点"), 1.0, LineEnd::yes);
  EXPECT_EQ(cellsText(d, 3, 10, 7), sjis("1.00 点"));
  EXPECT_EQ(d.cursorRow(), 4);
  EXPECT_EQ(d.cursorColumn(), 1);
}

TEST(NumericPicture, ASecondFieldIsWrittenAsItIs) {
  EXPECT_EQ(picture("## ##", 5), " 5 ##");
}

TEST(NumericPicture, AHugeDecimalFieldDoesNotRunWild) {
  const std::string field = "#." + std::string(70, '#');
  const std::string shown = picture(field, 0.25);
  ASSERT_EQ(shown.size(), 72u);
  EXPECT_EQ(shown.substr(0, 4), "0.25");
  EXPECT_EQ(shown.find_first_not_of('0', 4), std::string::npos);
}

struct NumberCase {
  double value;
  const char* shown;
};

class PlainNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PlainNumber, BlankOrMinusDigitsBlank) {
  Display d;
  d.printNumber(GetParam().value);
  EXPECT_EQ(cellsText(d, 1, 1, d.cursorColumn() - 1), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PlainNumber,
                         ::testing::Values(NumberCase{1, " 1 "}, NumberCase{9, " 9 "},
                                           NumberCase{0, " 0 "}, NumberCase{-4, "-4 "},
                                           NumberCase{1234567, " 1234567 "}, NumberCase{0.5, " 0.5 "},
                                           NumberCase{std::nan(""), " NaN "}));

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
