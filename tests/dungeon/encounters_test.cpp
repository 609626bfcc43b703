// Meeting the enemies and taking the stairs.
#include <gtest/gtest.h>

#include "core/pacing.h"
#include "support/test_game.h"

namespace karpo {
namespace {

using test::TestGame;

// Only positions matter to the encounter test; the floor behind them is not read.
class EncountersTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so contact starts at 0 unless a test sets it.
  // The stairs position is that of floor 1.
  void SetUp() override {
    t.state().floor = 1;
    t.state().stairsX = 401;
    t.state().stairsY = 173;
  }
  // Sets positions only. Contact and contactStep keep their values, so a test that loops over
  // cases has to set contact again itself. An enemy that should play no part goes to a far corner
  // such as (0, 0), away from the player's columns.
  void place(float px, float py, float ax, float ay, float bx, float by) {
    GameState& s = t.state();
    s.playerX = px, s.playerY = py;
    s.enemyAX = ax, s.enemyAY = ay, s.enemyBX = bx, s.enemyBY = by;
  }
  TestGame t;
};

TEST_F(EncountersTest, WindowOfEnemyAIsNineEachWay) {
  struct Case {
    float dx, dy;
    bool met;
  };
  // Offsets are player minus enemy. Nine is the last distance that meets and ten the first that
  // does not, tried on each side of both axes.
  const Case cases[] = {{0, 0, true},    {9, 9, true},   {-9, -9, true},  {9, -9, true}, {10, 0, false},
                        {-10, 0, false}, {0, 10, false}, {0, -10, false}, {-5, 0, true}, {-10, -10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    place(200 + c.dx, 40 + c.dy, 200, 40, 0, 0);
    // A case that met left contact at 1, which would otherwise carry into the next one.
    t.state().contact = 0;
    EXPECT_EQ(testEncounters(t.game), c.met ? Step::battle : Step::mainLoop);
    EXPECT_EQ(t.state().contact, c.met ? 1 : 0);
    if (c.met) {
      EXPECT_EQ(t.state().contactStep, 1);
    }
  }
}

TEST_F(EncountersTest, WindowOfEnemyBReachesTenRightAboveAndBelow) {
  struct Case {
    float dx, dy;
    bool met;
  };
  // B's window is lopsided: dx runs from -9 to 10 and dy from -10 to 10. So (10, -10) meets while
  // (-10, 0) does not.
  const Case cases[] = {{10, -10, true}, {10, 10, true}, {-9, -10, true}, {-9, 10, true}, {-10, 0, false},
                        {11, 0, false},  {0, 11, false}, {0, -11, false}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    place(200 + c.dx, 150 + c.dy, 0, 0, 200, 150);
    // Starting from 1, as if A had been met, shows that B adds 2 to the count: 1 + 2 = 3.
    t.state().contact = 1;
    EXPECT_EQ(testEncounters(t.game), c.met ? Step::battle : Step::mainLoop);
    EXPECT_EQ(t.state().contact, c.met ? 3 : 1);
    if (c.met) {
      EXPECT_EQ(t.state().contactStep, 2);
    }
  }
}

TEST_F(EncountersTest, TheSamePlaceMeetsBButNotA) {
  place(45, 25, 300, 300, 35, 35);  // dx 10, dy -10 from B
  EXPECT_EQ(testEncounters(t.game), Step::battle);
  EXPECT_EQ(t.state().contact, 2);
  place(45, 25, 35, 35, 300, 300);
  t.state().contact = 0;
  EXPECT_EQ(testEncounters(t.game), Step::mainLoop);
  EXPECT_EQ(t.state().contact, 0);
}

TEST_F(EncountersTest, PassEndsWithoutTestingBWhenAsColumnsMatch) {
  // A is 7 columns away but 148 rows off, so it is not met, yet its matching columns end the pass.
  // B, only 2 pixels away on both axes, goes untested.
  place(473, 173, 480, 25, 475, 175);
  EXPECT_EQ(testEncounters(t.game), Step::mainLoop);
  EXPECT_EQ(t.state().contact, 0);
  // Once A has walked out of the player's columns, B is met.
  t.state().enemyAX = 495;
  EXPECT_EQ(testEncounters(t.game), Step::battle);
  EXPECT_EQ(t.state().contact, 2);
}

TEST_F(EncountersTest, PassEndsWithoutTestingTheStairsWhenBsColumnsMatch) {
  // The player stands on the stairs with contact 3, so only B can keep them shut: dx is -4, inside
  // its columns, while dy is -77, far outside its rows.
  place(401, 173, 0, 0, 405, 250);
  t.state().contact = 3;
  EXPECT_EQ(testEncounters(t.game), Step::mainLoop);
  EXPECT_EQ(t.state().contact, 3);
  EXPECT_EQ(t.state().floor, 1);
}

TEST_F(EncountersTest, ContactAddsUpAndStopsAtThree) {
  struct Case {
    float before;
    bool enemyA;
    float after;
  };
  // A adds 1 and B adds 2, capped at 3. From 2, meeting B would give 4 and is held at 3; from 3,
  // meeting A is held likewise.
  const Case cases[] = {{0, true, 1}, {0, false, 2}, {1, false, 3},
                        {2, true, 3}, {3, true, 3},  {2, false, 3}};
  for (const Case& c : cases) {
    if (c.enemyA)
      place(100, 40, 100, 40, 0, 0);
    else
      place(100, 40, 0, 0, 100, 40);
    t.state().contact = c.before;
    EXPECT_EQ(testEncounters(t.game), Step::battle);
    EXPECT_EQ(t.state().contact, c.after) << c.before;
  }
}

TEST_F(EncountersTest, StairsOpenOnlyWithBothEnemiesMet) {
  for (float contact : {0.f, 1.f, 2.f}) {
    place(401, 173, 0, 0, 0, 0);
    t.state().contact = contact;
    EXPECT_EQ(testEncounters(t.game), Step::mainLoop) << contact;
    EXPECT_EQ(t.state().floor, 1);
  }
  // One pixel off the stairs position is not on the stairs.
  place(405, 173, 0, 0, 0, 0);
  // With contact at 3, position is the only condition left to fail. The value also carries into
  // the successful attempt below.
  t.state().contact = 3;
  EXPECT_EQ(testEncounters(t.game), Step::mainLoop);

  place(401, 173, 0, 0, 0, 0);
  // A non-zero value makes the later reset by changeFloor visible.
  t.state().contactStep = 2;
  const long before = t.host.now();
  EXPECT_EQ(testEncounters(t.game), Step::changeFloor);
  // Taking the stairs raises contact from 3 to 4, and changeFloor then clears it to 0.
  EXPECT_EQ(t.state().contact, 4);
  EXPECT_EQ(t.host.now(), before);  // the pause is the floor change's own
  EXPECT_EQ(changeFloor(t.game), Step::startFloor);
  EXPECT_EQ(t.host.now() - before, kFloorChangePause.milliseconds);
  const GameState& s = t.state();
  EXPECT_EQ(s.floor, 2);
  EXPECT_EQ(s.contact, 0);
  EXPECT_EQ(s.contactStep, 0);
  EXPECT_EQ(s.playerX, 25);
  EXPECT_EQ(s.playerY, 25);
}

TEST_F(EncountersTest, StairsOfFloorFiveLeadToTheFinalResults) {
  place(401, 173, 0, 0, 0, 0);
  t.state().floor = 5;
  t.state().contact = 3;
  EXPECT_EQ(testEncounters(t.game), Step::changeFloor);
  // The floor number still goes up, from 5 to 6, but the next step is the results instead of
  // startFloor.
  EXPECT_EQ(changeFloor(t.game), Step::finalResults);
  EXPECT_EQ(t.state().floor, 6);
}

TEST_F(EncountersTest, ContactIsFourWhileTheStairsAreTaken) {
  place(401, 173, 0, 0, 0, 0);
  t.state().contact = 3;
  // No real contact value is -1, so the test also fails if the hook is never called.
  float seen = -1;
  // The hook samples contact while the pause is running, since changeFloor has already cleared it
  // by the time it returns.
  t.host.onTimePass = [&](Display&, int) { seen = t.state().contact; };
  runStep(t.game, testEncounters(t.game));
  EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace karpo
