// The nine pictures built from their tables, and the brick backdrop.
#include <gtest/gtest.h>

#include <set>

#include "pictures/picture_tables.h"
#include "support/test_game.h"

namespace karpo {
namespace {

using test::TestGame;

// GoogleTest builds a new fixture for each test, so a test may clear the display or rebuild the
// bank without disturbing the others.
class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override { t.buildPicturesAndBackdrop(); }
  TestGame t;
};

TEST_F(PicturesTest, EachImageEqualsItsTableAndItsCapturedSize) {
  for (const PicturePlacement& layout : picturePlacements()) {
    SCOPED_TRACE(static_cast<int>(layout.id));
    const BlockImage& image = t.image(layout.id);
    // The capture corners are inclusive, hence the + 1: columns 160 to 189 make 30. The sizes are
    // asserted before the pixel loops, which take their bounds from the image.
    ASSERT_EQ(image.width, layout.captureX2 - layout.captureX1 + 1);
    ASSERT_EQ(image.height, layout.captureY2 - layout.captureY1 + 1);
    // Only the width must match the table; an image may be taller than its table.
    EXPECT_EQ(image.width, layout.table.columns);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // Captured rows below the table's last row have no table entry and must be colour 0.
        const int expected = y < layout.table.rows ? layout.table.colour(x, y) : 0;
        // A fatal check, so a shifted picture stops at its first wrong pixel instead of reporting
        // hundreds.
        ASSERT_EQ(image.at(x, y), expected) << "pixel " << x << "," << y;
      }
  }
}

// The tables read with the blanks between their groups left out: a few pixels known from the
// artist's drawings, independent of the table reader.
TEST_F(PicturesTest, KnownPixelsOfThePictures) {
  struct Case {
    PictureId id;
    int x, y, colour;
  };
  // Coordinates count from 0 at the picture's top left. Several cases are neighbours across an
  // edge, such as handGu with 0 at (1, 16) and 2 at (2, 16), so a shift by one column fails.
  const Case cases[] = {
      {PictureId::playerPose, 8, 1, 6},     {PictureId::playerPose, 11, 1, 8},
      {PictureId::playerPose, 12, 17, 4},   {PictureId::playerPose, 21, 15, 8},
      {PictureId::playerWalk, 7, 1, 8},     {PictureId::playerWalk, 10, 0, 6},
      {PictureId::playerWalk, 23, 23, 0},   {PictureId::brickTile, 4, 0, 11},
      {PictureId::brickTile, 3, 0, 10},     {PictureId::brickTile, 9, 5, 11},
      {PictureId::brickTile, 14, 9, 11},    {PictureId::enemyFigure, 4, 2, 5},
      {PictureId::enemyFigure, 7, 5, 4},    {PictureId::enemyFigure, 9, 12, 0},
      {PictureId::enemyFigure, 8, 12, 6},   {PictureId::rockBlock, 3, 0, 10},
      {PictureId::rockBlock, 4, 0, 12},     {PictureId::rockBlock, 13, 12, 10},
      {PictureId::rockBlock, 0, 15, 0},     {PictureId::rockBlock, 14, 44, 0},
      {PictureId::stairsPicture, 0, 0, 3},  {PictureId::stairsPicture, 14, 14, 1},
      {PictureId::stairsPicture, 12, 2, 7}, {PictureId::handGu, 2, 16, 2},
      {PictureId::handGu, 1, 16, 0},        {PictureId::handChoki, 4, 4, 2},
      {PictureId::handChoki, 3, 4, 0},      {PictureId::handPa, 14, 1, 2},
      {PictureId::handPa, 27, 13, 2},       {PictureId::handPa, 28, 13, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.image(c.id).at(c.x, c.y), c.colour)
        << "picture " << static_cast<int>(c.id) << " at " << c.x << "," << c.y;
}

TEST_F(PicturesTest, EachPictureUsesItsOwnColours) {
  struct Case {
    PictureId id;
    std::set<int> colours;
  };
  const Case cases[] = {
      {PictureId::playerPose, {0, 4, 6, 8}}, {PictureId::playerWalk, {0, 4, 6, 8}},
      {PictureId::brickTile, {10, 11}},      {PictureId::enemyFigure, {0, 2, 4, 5, 6}},
      {PictureId::rockBlock, {0, 10, 12}},   {PictureId::stairsPicture, {1, 3, 7}},
      {PictureId::handGu, {0, 2}},           {PictureId::handChoki, {0, 2}},
      {PictureId::handPa, {0, 2}},
  };
  for (const Case& c : cases) {
    const BlockImage& image = t.image(c.id);
    // Comparing whole sets catches a missing colour as well as a stray one.
    EXPECT_EQ(std::set<int>(image.pixels.begin(), image.pixels.end()), c.colours)
        << "picture " << static_cast<int>(c.id);
  }
}

TEST_F(PicturesTest, RockBlockIs15By45WithItsLast30RowsBlank) {
  const BlockImage& rock = t.image(PictureId::rockBlock);
  ASSERT_EQ(rock.width, 15);
  ASSERT_EQ(rock.height, 45);
  for (int y = 15; y < 45; ++y)
    for (int x = 0; x < 15; ++x) ASSERT_EQ(rock.at(x, y), 0) << x << "," << y;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) ASSERT_NE(rock.at(x, y), 0) << x << "," << y;
}

TEST_F(PicturesTest, BackdropPixels) {
  struct Case {
    int x, y, colour;
  };
  // The cases sit on both sides of the borders: (631, 391) is the last brick pixel, (632, 392)
  // just beyond it is 0, and (633, 393) is 6.
  const Case cases[] = {
      {2, 2, 10},   {1, 1, 6},      {633, 393, 6}, {632, 200, 0},  {0, 0, 0},
      {639, 0, 15}, {300, 399, 15}, {2, 4, 11},    {631, 391, 10}, {632, 392, 0},
      {1, 200, 6},  {400, 393, 6},  {0, 393, 0},   {634, 200, 15}, {200, 394, 15},
  };
  ASSERT_EQ(t.display.activePage(), 0);
  for (const Case& c : cases) EXPECT_EQ(t.display.readPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(PicturesTest, BrickPatternFillsTheBackdropWithoutAGapOrColourZero) {
  const BlockImage& brick = t.image(PictureId::brickTile);
  // The area is 630 by 390 pixels, exactly 42 by 26 tiles, so no tile is cut. The pattern starts
  // at (2, 2), hence the - 2: x = 17 gives 15 % 15 = 0, the tile's first column again.
  for (int y = 2; y <= 391; ++y)
    for (int x = 2; x <= 631; ++x)
      ASSERT_EQ(t.display.readPixel(x, y), brick.at((x - 2) % 15, (y - 2) % 15)) << x << "," << y;
}

TEST_F(PicturesTest, DrawingsAreLeftOnPageZeroUntilTheBackdropClearsThem) {
  // The fixture's own game already has its backdrop, so a second game builds the sprite bank
  // alone.
  TestGame fresh;
  fresh.display.selectPages(0, 1);
  buildSpriteBank(fresh.game);
  EXPECT_EQ(fresh.display.captureBlock(160, 100, 189, 129), fresh.image(PictureId::handPa));
  // The last of the four pictures drawn on the shared place is the stairs.
  EXPECT_EQ(fresh.display.captureBlock(100, 50, 114, 64), fresh.image(PictureId::stairsPicture));
  // The backdrop would put a brick colour here, so 0 shows that it has not been drawn yet.
  EXPECT_EQ(fresh.display.readPixel(300, 300), 0);
  EXPECT_EQ(fresh.display.page(1), Display::Page{});
}

TEST_F(PicturesTest, EnemyStampedTwiceOnClearGroundLeavesItClear) {
  const BlockImage& enemy = t.image(PictureId::enemyFigure);
  // The backdrop must go first, since the last check expects a wholly blank page.
  t.display.clearScreen(ClearMode::graphics);
  t.display.stampBlock(200, 200, enemy);
  EXPECT_TRUE(t.showsAt(200, 200, PictureId::enemyFigure));
  // A second stamp at the same place undoes the first, as exclusive-or does: 0 ^ 6 = 6, then 6 ^ 6
  // = 0.
  t.display.stampBlock(200, 200, enemy);
  EXPECT_EQ(t.display.page(0), Display::Page{});
}

// A restart draws the pictures again over whatever page 0 holds; only the rock's blank rows come
// from the page, and the game keeps them clear.
TEST_F(PicturesTest, RebuildOverADirtyPageGivesTheSameImages) {
  // A copy, because the rebuild below writes into the same bank.
  const SpriteBank first = t.game.sprites;
  // No picture uses colour 9, so any pixel taken over from the old page would show as a
  // difference.
  t.display.drawBox(0, 0, 639, 399, 9, BoxStyle::filled);
  // These 15 columns and 30 rows lie directly below the shared place at (100, 50) to (114, 64),
  // where rows 15 to 44 of the rock are captured.
  t.display.drawBox(100, 65, 114, 94, 0, BoxStyle::filled);
  buildSpriteBank(t.game);
  EXPECT_EQ(t.game.sprites.images, first.images);
}

}  // namespace
}  // namespace karpo
