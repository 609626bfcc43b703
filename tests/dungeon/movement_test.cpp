// The player's walk: 4-pixel steps tested by two probe pixels read back from the page.
#include <gtest/gtest.h>

#include "support/test_game.h"

namespace karpo {
namespace {

using test::TestGame;

class MovementTest : public ::testing::Test {
 protected:
  // A floor with no enemies in the way: both taken off the playfield.
  void floorWithoutEnemies(int floor, float x = 25, float y = 25) {
    t.startAtFloor(floor, 0, x, y);
    t.removeEnemy(Enemy::a);
    t.removeEnemy(Enemy::b);
  }
  void expectAt(float x, float y) {
    EXPECT_EQ(t.state().playerX, x);
    EXPECT_EQ(t.state().playerY, y);
    EXPECT_TRUE(t.showsAt(x, y, PictureId::playerWalk)) << "figure not shown at " << x << "," << y;
  }
  // Walks one way until a step is blocked; returns the number of steps made.
  int walkToTheWall(Direction direction) {
    for (int steps = 0; steps < 200; ++steps) {
      const float x = t.state().playerX, y = t.state().playerY;
      movePlayer(t.game, direction);
      if (t.state().playerX == x && t.state().playerY == y) return steps;
    }
    return -1;
  }
  TestGame t;
};

TEST_F(MovementTest, FromTheStartOneStepUpAndLeftThenTheBackdropHolds) {
  floorWithoutEnemies(1);
  movePlayer(t.game, Direction::up);
  expectAt(25, 21);
  const Display::Page before = t.display.page(0);
  movePlayer(t.game, Direction::up);
  expectAt(25, 21);
  EXPECT_NE(t.state().probe1, 0);  // (25, 17) and (49, 17): brick
  EXPECT_NE(t.state().probe2, 0);
  EXPECT_TRUE(test::samePage(t.display.page(0), before));

  movePlayer(t.game, Direction::down);
  movePlayer(t.game, Direction::left);
  expectAt(21, 25);
  movePlayer(t.game, Direction::left);
  expectAt(21, 25);
}

TEST_F(MovementTest, RightAndBottomCorridorsEndAtTheBorder) {
  floorWithoutEnemies(1);
  EXPECT_EQ(walkToTheWall(Direction::right), (473 - 25) / 4);
  expectAt(473, 25);
  EXPECT_NE(t.state().probe1, 0);  // (501, 25): the brick beyond the border
  EXPECT_EQ(walkToTheWall(Direction::down), (265 - 25) / 4);
  expectAt(473, 265);
  EXPECT_EQ(walkToTheWall(Direction::left), (473 - 21) / 4);
  expectAt(21, 265);
  EXPECT_EQ(walkToTheWall(Direction::up), (265 - 21) / 4);
  expectAt(21, 21);
}

TEST_F(MovementTest, LeftCorridorIsTooNarrowNearTheRockForAnyOtherColumn) {
  floorWithoutEnemies(3);
  // Down the left corridor along x = 25: x + 24 = 49 stays clear of the rock at 80.
  EXPECT_EQ(walkToTheWall(Direction::down), (265 - 25) / 4);
  expectAt(25, 265);
  // From the top corridor the rock's top row y = 70 stops a walk down at y = 45.
  t.placePlayer(101, 25);
  EXPECT_EQ(walkToTheWall(Direction::down), 5);
  expectAt(101, 45);
}

TEST_F(MovementTest, RightNotchIsReachedAlongY173AndHoldsTheFigure) {
  floorWithoutEnemies(1, 469, 173);
  EXPECT_EQ(walkToTheWall(Direction::left), (469 - 401) / 4);
  expectAt(401, 173);
  EXPECT_EQ(t.state().probe1, t.display.readPixel(397, 173));
  EXPECT_NE(t.state().probe1, 0);
  EXPECT_EQ(walkToTheWall(Direction::up), 0);
  EXPECT_EQ(walkToTheWall(Direction::down), 0);
  expectAt(401, 173);
}

TEST_F(MovementTest, BottomNotchIsReachedOnlyAlongX349) {
  struct Case {
    float x;
    float reachedY;  // 237: the stairs picture or the rock beside the opening stops the figure
  };
  const Case cases[] = {{349, 209}, {345, 237}, {353, 237}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    floorWithoutEnemies(2, c.x, 265);
    walkToTheWall(Direction::up);
    expectAt(c.x, c.reachedY);
  }
}

TEST_F(MovementTest, BlockedStepLeavesPictureAndPositionAndTheColoursRead) {
  floorWithoutEnemies(1, 401, 173);
  const Display::Page before = t.display.page(0);
  movePlayer(t.game, Direction::left);
  expectAt(401, 173);
  EXPECT_TRUE(test::samePage(t.display.page(0), before));
  EXPECT_EQ(t.state().probe1, t.display.readPixel(397, 173));
  EXPECT_EQ(t.state().probe2, t.display.readPixel(397, 197));
  EXPECT_EQ(t.state().probe2, 0);  // the row below the stairs picture is clear; one probe blocks
}

// Only the two probe corners are read: an enemy standing between them, on the leading edge, does not
// block the step.
TEST_F(MovementTest, OnlyTheTwoCornersAreProbed) {
  floorWithoutEnemies(1, 201, 25);
  // The right step probes (229, 25) and (229, 49); the enemy covers x 226..240, y 30..44.
  t.placeEnemy(Enemy::a, 226, 30);
  movePlayer(t.game, Direction::right);
  EXPECT_EQ(t.state().playerX, 205);
  EXPECT_EQ(t.state().probe1, 0);
  EXPECT_EQ(t.state().probe2, 0);
}

TEST_F(MovementTest, AnEnemyPixelAtAProbeBlocks) {
  floorWithoutEnemies(1, 201, 25);
  // The enemy's pixel (3, 2) has colour 5: put it at the right probe (229, 25).
  t.placeEnemy(Enemy::a, 226, 23);
  ASSERT_EQ(t.display.readPixel(229, 25), 5);
  movePlayer(t.game, Direction::right);
  EXPECT_EQ(t.state().playerX, 201);
  EXPECT_EQ(t.state().probe1, 5);
}

TEST_F(MovementTest, OverlappingFiguresPartAgainExactly) {
  floorWithoutEnemies(1, 201, 25);
  t.placeEnemy(Enemy::a, 226, 30);
  const Display::Page apart = t.display.page(0);
  for (int i = 0; i < 5; ++i) movePlayer(t.game, Direction::right);
  ASSERT_EQ(t.state().playerX, 221);  // overlapping the enemy's columns 226..
  EXPECT_FALSE(t.showsAt(221, 25, PictureId::playerWalk));
  for (int i = 0; i < 5; ++i) movePlayer(t.game, Direction::left);
  ASSERT_EQ(t.state().playerX, 201);
  EXPECT_TRUE(test::samePage(t.display.page(0), apart));
  EXPECT_TRUE(t.showsAt(226, 30, PictureId::enemyFigure));
}

// The limits lie beyond the walls of every floor, but hold a figure on a page without walls.
TEST_F(MovementTest, LimitsHoldTheFigureWhereNothingIsDrawn) {
  t.buildPicturesAndBackdrop();
  t.display.clearScreen(ClearMode::graphics);
  struct Case {
    float x, y;
    Direction direction;
    float limitedX, limitedY;
  };
  const Case cases[] = {{21, 100, Direction::left, 20, 100},
                        {100, 21, Direction::up, 100, 20},
                        {477, 100, Direction::right, 480, 100},
                        {100, 273, Direction::down, 100, 275}};
  for (const Case& c : cases) {
    t.display.clearScreen(ClearMode::graphics);
    t.state().playerX = c.x;
    t.state().playerY = c.y;
    movePlayer(t.game, c.direction);
    EXPECT_EQ(t.state().playerX, c.limitedX);
    EXPECT_EQ(t.state().playerY, c.limitedY);
    EXPECT_EQ(t.display.page(0), Display::Page{}) << "nothing is drawn at a limit";
  }
}

}  // namespace
}  // namespace karpo
