// The wandering enemies: which step by contact and roll, the single probe, the limits.
#include <gtest/gtest.h>

#include "dungeon/enemy_steps.h"
#include "support/test_game.h"

namespace karpo {
namespace {

using test::TestGame;
using D = Direction;

TEST(EnemyStepTable, ByContactAndRoll) {
  const std::optional<EnemyStep> none;
  const auto a = [](D d) { return std::optional<EnemyStep>(EnemyStep{Enemy::a, d}); };
  const auto b = [](D d) { return std::optional<EnemyStep>(EnemyStep{Enemy::b, d}); };
  struct Row {
    float contact;
    std::optional<EnemyStep> steps[8];  // roll 1..8
  };
  const Row rows[] = {
      {0, {a(D::right), a(D::left), a(D::down), a(D::up), b(D::right), b(D::left), b(D::down), b(D::up)}},
      {1, {b(D::right), b(D::left), b(D::down), b(D::up), none, none, none, none}},
      {2, {a(D::right), a(D::left), a(D::down), a(D::up), none, none, none, none}},
      {3, {none, none, none, none, none, none, none, none}},
      {4, {none, none, none, none, none, none, none, none}},
  };
  for (const Row& row : rows) {
    for (int roll = 1; roll <= 8; ++roll)
      EXPECT_EQ(enemyStepFor(row.contact, static_cast<float>(roll)), row.steps[roll - 1])
          << "contact " << row.contact << " roll " << roll;
    for (int roll = 9; roll <= 30; ++roll)
      EXPECT_EQ(enemyStepFor(row.contact, static_cast<float>(roll)), none)
          << "contact " << row.contact << " roll " << roll;
  }
}

class EnemiesTest : public ::testing::Test {
 protected:
  // Runs moveEnemies with this roll; the player stays at the start in the corner.
  void moveWithRoll(float roll) {
    t.state().roll = roll;
    moveEnemies(t.game);
  }
  TestGame t;
};

TEST_F(EnemiesTest, MoveEnemiesTakesTheStepTheRollNames) {
  t.startAtFloor(2);  // A at (280, 270), B at (480, 270): both free to go left and up
  moveWithRoll(2);    // A left
  EXPECT_EQ(t.state().enemyAX, 275);
  EXPECT_TRUE(t.showsAt(275, 270, PictureId::enemyFigure));
  EXPECT_FALSE(t.showsAt(280, 270, PictureId::enemyFigure));
  moveWithRoll(8);  // B up
  EXPECT_EQ(t.state().enemyBY, 265);
  EXPECT_TRUE(t.showsAt(480, 265, PictureId::enemyFigure));
  const Display::Page before = t.display.page(0);
  for (float roll = 9; roll <= 30; ++roll) moveWithRoll(roll);
  EXPECT_TRUE(test::samePage(t.display.page(0), before));
  EXPECT_EQ(t.state().enemyAX, 275);
  EXPECT_EQ(t.state().enemyBY, 265);
}

TEST_F(EnemiesTest, ContactDecidesWhoMoves) {
  t.startAtFloor(2, 1);  // A met: only B moves
  moveWithRoll(6);       // nothing with contact 1
  EXPECT_EQ(t.state().enemyBX, 480);
  moveWithRoll(2);  // B left
  EXPECT_EQ(t.state().enemyBX, 475);
  EXPECT_EQ(t.state().enemyAX, 0);

  t.startAtFloor(2, 2);
  moveWithRoll(2);  // A left
  EXPECT_EQ(t.state().enemyAX, 275);
  EXPECT_EQ(t.state().enemyBX, 0);
}

TEST_F(EnemiesTest, EnemyBHeldAtItsStartByTheLimits) {
  t.startAtFloor(1);
  const Display::Page before = t.display.page(0);
  moveWithRoll(5);  // right: probe (495, 270) is clear, 485 goes back to 480
  EXPECT_EQ(t.state().probe1, 0);
  moveWithRoll(7);  // down: probe (480, 285) is clear, 275 goes back to 270
  EXPECT_EQ(t.state().probe1, 0);
  EXPECT_EQ(t.state().enemyBX, 480);
  EXPECT_EQ(t.state().enemyBY, 270);
  EXPECT_TRUE(test::samePage(t.display.page(0), before));
}

TEST_F(EnemiesTest, HeldByTheBackdropOnTheLeftAndAtTheTop) {
  struct Case {
    float x, y;
    D direction;
  };
  const Case cases[] = {{20, 150, D::left}, {200, 20, D::up}, {20, 20, D::left}, {20, 20, D::up}};
  for (const Case& c : cases) {
    t.startAtFloor(1);
    t.placeEnemy(Enemy::a, c.x, c.y);
    const Display::Page before = t.display.page(0);
    moveEnemy(t.game, Enemy::a, c.direction);
    EXPECT_NE(t.state().probe1, 0);
    EXPECT_EQ(t.state().enemyAX, c.x);
    EXPECT_EQ(t.state().enemyAY, c.y);
    EXPECT_TRUE(test::samePage(t.display.page(0), before));
  }
}

TEST_F(EnemiesTest, ProbePixelOfEachDirection) {
  // A single wall pixel at the probe blocks; the same pixel one further away does not.
  struct Case {
    D direction;
    int wallX, wallY;  // the probe of a step from (200, 40), in the top corridor
    float movedX, movedY;
  };
  const Case cases[] = {{D::right, 215, 40, 205, 40},
                        {D::left, 195, 40, 195, 40},
                        {D::down, 200, 55, 200, 45},
                        {D::up, 200, 35, 200, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    t.startAtFloor(1);
    t.placeEnemy(Enemy::a, 200, 40);
    t.display.setPixel(c.wallX, c.wallY, 9);
    moveEnemy(t.game, Enemy::a, c.direction);
    EXPECT_EQ(t.state().probe1, 9);
    EXPECT_EQ(t.state().enemyAX, 200);
    EXPECT_EQ(t.state().enemyAY, 40);
    t.display.setPixel(c.wallX, c.wallY, 0);
    // Pixels beside the probe on the leading side are not looked at.
    t.display.setPixel(c.direction == D::right || c.direction == D::left ? c.wallX : c.wallX + 1,
                       c.direction == D::right || c.direction == D::left ? c.wallY + 1 : c.wallY, 9);
    moveEnemy(t.game, Enemy::a, c.direction);
    EXPECT_EQ(t.state().probe1, 0);
    EXPECT_EQ(t.state().enemyAX, c.movedX);
    EXPECT_EQ(t.state().enemyAY, c.movedY);
  }
}

TEST_F(EnemiesTest, EnemyAOfFloors3And5WalksDownTheLeftCorridorOverTheRock) {
  for (int floor : {3, 5}) {
    SCOPED_TRACE(floor);
    t.startAtFloor(floor, 0, 25, 25);
    t.placePlayer(433, 25);   // out of the way in the right corridor
    t.removeEnemy(Enemy::b);  // on floor 5 B starts in the left corridor below A
    const Display::Page floorOnly = [&] {
      TestGame bare;
      bare.startAtFloor(floor, 3, 433, 25);
      return bare.display.page(0);
    }();
    for (int i = 0; i < 49; ++i) moveEnemy(t.game, Enemy::a, D::down);
    EXPECT_EQ(t.state().enemyAX, 70);
    EXPECT_EQ(t.state().enemyAY, 270);
    // Passing over the rock left it as it was: only the enemy at its new place differs.
    t.removeEnemy(Enemy::a);
    EXPECT_TRUE(test::samePage(t.display.page(0), floorOnly));
  }
}

TEST_F(EnemiesTest, StepIntoThePlayerBlockedOnlyByItsColouredPixels) {
  t.startAtFloor(1, 0, 441, 101);  // the player in the right corridor
  // Stepping down from (441, 86) probes (441, 101), the player's clear top-left pixel.
  t.placeEnemy(Enemy::a, 441, 86);
  ASSERT_EQ(t.display.readPixel(441, 101), 0);
  moveEnemy(t.game, Enemy::a, D::down);
  EXPECT_EQ(t.state().enemyAY, 91);
  // From (451, 86) the probe (451, 101) is the player's yellow pixel (10, 0).
  t.placeEnemy(Enemy::a, 451, 86);
  ASSERT_EQ(t.display.readPixel(451, 101), 6);
  moveEnemy(t.game, Enemy::a, D::down);
  EXPECT_EQ(t.state().enemyAY, 86);
  EXPECT_EQ(t.state().probe1, 6);
}

}  // namespace
}  // namespace karpo
