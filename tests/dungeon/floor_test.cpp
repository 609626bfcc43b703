// The five floors as drawn: palette, rock, corridors, stairs, enemy starts, met enemies parked.
#include <gtest/gtest.h>

#include "support/test_game.h"

namespace karpo {
namespace {

using test::TestGame;

// One floor's expected values: the two palette entries that vary, the starts of enemies A and B,
// and the player position that counts as being on the stairs.
struct FloorCase {
  int floor;
  int rock, corridor;  // palette entries 12 and 0
  float ax, ay, bx, by;
  float stairsX, stairsY;
};

// The stairs position also tells which notch is cut into the rock: (401, 173) goes with the right
// notch on floors 1, 3 and 5, (349, 209) with the bottom notch on floors 2 and 4.
const FloorCase kFloors[] = {
    {1, 567, 1, 480, 25, 480, 270, 401, 173},  {2, 105, 288, 280, 270, 480, 270, 349, 209},
    {3, 577, 770, 70, 25, 480, 270, 401, 173}, {4, 835, 16, 280, 270, 480, 270, 349, 209},
    {5, 561, 1025, 70, 25, 25, 70, 401, 173},
};

class FloorTest : public ::testing::TestWithParam<FloorCase> {
 protected:
  TestGame t;
};

TEST_P(FloorTest, PaletteEnemiesAndStairs) {
  const FloorCase& f = GetParam();
  t.startAtFloor(f.floor);
  EXPECT_EQ(t.display.paletteEntry(12), f.rock);
  EXPECT_EQ(t.display.paletteEntry(0), f.corridor);
  // The rest of the standard set stands as applied.
  EXPECT_EQ(t.display.paletteEntry(10), 800);
  EXPECT_EQ(t.display.paletteEntry(11), 620);
  EXPECT_EQ(t.display.paletteEntry(15), 0);
  // Entry 4 is not among those a floor changes, so it keeps its default.
  EXPECT_EQ(t.display.paletteEntry(4), Display::defaultPalette()[4]);
  const GameState& s = t.state();
  EXPECT_EQ(s.enemyAX, f.ax);
  EXPECT_EQ(s.enemyAY, f.ay);
  EXPECT_EQ(s.enemyBX, f.bx);
  EXPECT_EQ(s.enemyBY, f.by);
  EXPECT_EQ(s.stairsX, f.stairsX);
  EXPECT_EQ(s.stairsY, f.stairsY);
}

TEST_P(FloorTest, PaletteChangesElsewhereNeverCarryIntoAFloor) {
  const FloorCase& f = GetParam();
  t.buildPicturesAndBackdrop();
  // Spoils all 16 entries after the pictures are built, so whatever is right afterwards was put
  // there by setUpFloor. It must restore the defaults as well as its own colours.
  for (int i = 0; i < 16; ++i) t.display.setPaletteEntry(i, 4095);
  t.state().floor = static_cast<float>(f.floor);
  setUpFloor(t.game);
  Display::Palette expected = Display::defaultPalette();
  expected[10] = 800, expected[11] = 620, expected[13] = 500, expected[1] = 545;
  expected[3] = 32, expected[7] = 1091, expected[15] = 0;
  expected[12] = f.rock, expected[0] = f.corridor;
  EXPECT_EQ(t.display.palette(), expected);
}

TEST_P(FloorTest, DrawnTwiceGivesTheSamePage) {
  const FloorCase& f = GetParam();
  t.buildPicturesAndBackdrop();
  t.state().floor = static_cast<float>(f.floor);
  setUpFloor(t.game);
  const Display::Page first = t.display.page(0);
  // Scribble over the playfield, as a battle screen does, then draw the floor again.
  t.display.drawBox(19, 19, 500, 290, 9, BoxStyle::filled);
  t.display.stampBlock(100, 100, t.image(PictureId::handGu));
  setUpFloor(t.game);
  EXPECT_TRUE(test::samePage(t.display.page(0), first));
}

TEST_P(FloorTest, GeometryOfRockCorridorsAndBorder) {
  const FloorCase& f = GetParam();
  t.buildPicturesAndBackdrop();
  t.state().floor = static_cast<float>(f.floor);
  setUpFloor(t.game);
  const Display& d = t.display;
  const BlockImage& rock = t.image(PictureId::rockBlock);
  // Outside the notch the block holds the rock pattern in every 15 x 15 cell.
  for (int y = 70; y <= 234; ++y)
    for (int x = 80; x <= 424; ++x) {
      // The block is 345 by 165 pixels, exactly 23 by 11 cells of 15. The right notch cuts columns
      // 385 to 424 out of rows 172 to 197, the bottom one columns 333 to 373 from row 208 down.
      const bool rightNotch = x >= 385 && y >= 172 && y <= 197;
      const bool bottomNotch = x >= 333 && x <= 373 && y >= 208;
      // Only this floor's own notch is skipped. The place of the other one must be solid rock.
      if (f.stairsX == 401 ? rightNotch : bottomNotch) continue;
      // Cells count from the block's corner (80, 70), so pixel (95, 70) must equal pattern pixel
      // (0, 0) again. ASSERT stops at the first wrong pixel instead of reporting thousands.
      ASSERT_EQ(d.readPixel(x, y), rock.at((x - 80) % 15, (y - 70) % 15)) << x << "," << y;
    }
  // The corridors are clear, the border is colour 6, the brick lies beyond.
  for (int x = 20; x <= 499; ++x) {
    // Rows 69 and 235 lie directly above and below the block, as columns 79 and 425 below lie
    // directly beside it.
    ASSERT_EQ(d.readPixel(x, 69), 0) << x;
    ASSERT_EQ(d.readPixel(x, 235), 0) << x;
    ASSERT_EQ(d.readPixel(x, 19), 6) << x;
    ASSERT_EQ(d.readPixel(x, 290), 6) << x;
    ASSERT_NE(d.readPixel(x, 18), 0) << x;
  }
  for (int y = 20; y <= 289; ++y) {
    ASSERT_EQ(d.readPixel(79, y), 0) << y;
    ASSERT_EQ(d.readPixel(425, y), 0) << y;
    ASSERT_EQ(d.readPixel(19, y), 6) << y;
    ASSERT_EQ(d.readPixel(500, y), 6) << y;
  }
}

// The generator names the instances floor1 to floor5. GoogleTest needs these names to be unique
// and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Floors, FloorTest, ::testing::ValuesIn(kFloors),
                         [](const auto& info) { return "floor" + std::to_string(info.param.floor); });

TEST(FloorStairs, RightNotchOpeningAndPicture) {
  TestGame t;
  t.startAtFloor(1);
  const Display& d = t.display;
  const BlockImage& stairs = t.image(PictureId::stairsPicture);
  // The picture is 15 wide and fills columns 385 to 399, the inner end of the notch. The opening
  // checked next starts at column 400.
  EXPECT_TRUE(t.showsAt(385, 182, PictureId::stairsPicture));
  for (int y = 172; y <= 197; ++y)
    for (int x = 400; x <= 425; ++x) ASSERT_EQ(d.readPixel(x, y), 0) << x << "," << y;
  for (int x = 385; x <= 399; ++x) EXPECT_EQ(d.readPixel(x, 197), 0) << x;
  // A left step from (401, 173) probes this pixel, so its colour is what stops the player at the
  // stairs. The lower probe, (397, 197), falls on the clear row beneath the picture.
  EXPECT_NE(d.readPixel(397, 173), 0);  // rock, above the picture
  EXPECT_NE(d.readPixel(399, 171), 0);
  EXPECT_EQ(stairs.width, 15);
}

TEST(FloorStairs, BottomNotchOpeningAndPicture) {
  TestGame t;
  t.startAtFloor(2);
  const Display& d = t.display;
  // The picture fills columns 333 to 347, left of the opening, which runs from column 348 to 373
  // and reaches down into the corridor at row 235.
  EXPECT_TRUE(t.showsAt(333, 220, PictureId::stairsPicture));
  for (int y = 208; y <= 235; ++y)
    for (int x = 348; x <= 373; ++x) ASSERT_EQ(d.readPixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(d.readPixel(340, 235), 0);
  // This pixel is directly above the picture's last column, and the next one directly right of the
  // opening. Both must still be rock.
  EXPECT_NE(d.readPixel(347, 219), 0);
  EXPECT_NE(d.readPixel(374, 220), 0);
}

// Met enemies are parked at (0, 0) and not drawn; the others start afresh.
TEST(FloorEnemies, ParkedByContactAndDrawnOnlyWhenOnTheFloor) {
  struct Case {
    float contact;
    bool aOnFloor, bOnFloor;
  };
  // Contact 1 means A was met, 2 means B, and 3 means both.
  const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contact);
    // A new game for each case, so no enemy drawn earlier can satisfy showsAt.
    TestGame t;
    t.startAtFloor(2, c.contact);
    const GameState& s = t.state();
    // Compares two truth values: the enemy is at (0, 0) exactly when it should be off the floor.
    EXPECT_EQ(s.enemyAX == 0 && s.enemyAY == 0, !c.aOnFloor);
    EXPECT_EQ(s.enemyBX == 0 && s.enemyBY == 0, !c.bOnFloor);
    EXPECT_EQ(t.showsAt(280, 270, PictureId::enemyFigure), c.aOnFloor);
    EXPECT_EQ(t.showsAt(480, 270, PictureId::enemyFigure), c.bOnFloor);
    EXPECT_TRUE(t.showsAt(25, 25, PictureId::playerWalk));
    EXPECT_EQ(s.stairsX, 349);
    // Nothing is drawn at (0, 0) for a parked enemy: the backdrop corner is as laid.
    EXPECT_EQ(t.display.readPixel(0, 0), 0);
    EXPECT_EQ(t.display.readPixel(2, 2), 10);
  }
}

TEST(FloorEnemies, OddContactValuesParkNobody) {
  TestGame t;
  t.buildPicturesAndBackdrop();
  t.state().floor = 4;
  // Contact is 4 only while the stairs are taken. Only 1, 2 and 3 park an enemy, so both get their
  // normal starts.
  t.state().contact = 4;
  setUpFloor(t.game);
  EXPECT_EQ(t.state().enemyAX, 280);
  EXPECT_EQ(t.state().enemyBX, 480);
}

}  // namespace
}  // namespace karpo
