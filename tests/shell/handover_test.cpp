// However long the chain of hand-overs (battles, floors, restarts), nothing piles up: the stack
// stands where it stood and the heap does not grow.
#include <gtest/gtest.h>

#include "core/pacing.h"
#include "support/karpo_run.h"
#include "support/test_game.h"

namespace karpo {
namespace {

using test::TestGame;

// Drives a game the quick way through its screens: at every main-loop pass the player is put next
// to an enemy still on the floor, or on the stairs once both are met. The keys "1" and "g" go
// round and round for whatever screen waits for them (the records screen, a battle, the results).
class Steering {
 public:
  explicit Steering(TestGame& t) : t_(t) {
    t.host.keepTaken = false;
    t.host.cycle = test::keysOf("1g");
    t.host.onTimePass = [this](Display& d, int ms) { onTimePass(d, ms); };
    t.host.onFetch = [this](Display& d) {
      if (t_.game.screen == Screen::results && stopAtResults) d.requestQuit();
    };
  }

  int passes = 0;
  std::uintptr_t firstMark = 0, mark1000 = 0, lastMark = 0;
  std::size_t heapAt100 = 0, heapLast = 0;
  int stopAfterPasses = -1;    // ask the program to end at this pass
  bool stopAtResults = false;  // ask it to end once the closing scene waits for a key

 private:
  void onTimePass(Display& display, int ms) {
    if (ms != kMainLoopPassMs || t_.game.screen != Screen::floor) return;
    ++passes;
    lastMark = test::stackMark();
    heapLast = test::heapInUse();
    if (passes == 1) firstMark = lastMark;
    if (passes == 1000) mark1000 = lastMark;
    if (passes == 100) heapAt100 = heapLast;
    if (passes == stopAfterPasses) display.requestQuit();

    GameState& s = t_.game.state;
    if (s.contact != 1 && s.contact != 3) {
      s.playerX = s.enemyAX, s.playerY = s.enemyAY;
    } else if (s.contact == 1) {
      s.playerX = s.enemyBX, s.playerY = s.enemyBY;
    } else {
      s.playerX = s.stairsX, s.playerY = s.stairsY;
    }
  }
  TestGame& t_;
};

TEST(HandOvers, ThousandsOfBattlesFloorsAndRestartsPileNothingUp) {
  test::TempDir dir;
  TestGame t;
  t.keepRecordsIn((dir.path() / "karpo.dat").string());
  Steering steering(t);

  int battles = 0, floorChanges = 0, restarts = 0, calls = 0;
  Step screen = Step::startUp;
  while (calls < 8000) {
    const float floorBefore = t.state().floor;
    Step next = runStep(t.game, screen);
    ++calls;
    if (screen == Step::battle) ++battles;
    if (screen == Step::startUp) ++restarts;
    if (t.state().floor == floorBefore + 1) ++floorChanges;
    // The closing scene's "g" restarts; until the closing scene is built, its stand-in ends instead.
    if (screen == Step::finalResults && next == Step::quit) next = Step::startUp;
    ASSERT_NE(next, Step::ended) << "after " << calls << " screens";
    screen = next;
  }
  RecordProperty("battles", battles);
  RecordProperty("floorChanges", floorChanges);
  RecordProperty("restarts", restarts);
  RecordProperty("heapAt100", static_cast<int>(steering.heapAt100));
  RecordProperty("heapLast", static_cast<int>(steering.heapLast));
  EXPECT_GE(battles, 1000);
  EXPECT_GE(floorChanges, 200);
  EXPECT_GE(restarts, 40);
  ASSERT_GE(steering.passes, 1000);
  EXPECT_EQ(steering.mark1000, steering.firstMark);
  EXPECT_EQ(steering.lastMark, steering.firstMark);
  // The heap in use at a main-loop pass late in the run is what it was at pass 100.
  EXPECT_LE(steering.heapLast, steering.heapAt100 + 1024);
}

TEST(HandOvers, TheGameLoopRunsFiveFloorsAtOneStackDepth) {
  test::TempDir dir;
  TestGame t;
  t.keepRecordsIn((dir.path() / "karpo.dat").string());
  Steering steering(t);
  steering.stopAtResults = true;
  steering.stopAfterPasses = 5000;
  EXPECT_FALSE(t.session.run().failed());
  EXPECT_EQ(t.game.screen, Screen::quit);
  EXPECT_GE(steering.passes, 15);  // two battles and the stairs on each of five floors
  EXPECT_EQ(steering.lastMark, steering.firstMark);
  EXPECT_EQ(t.state().floor, 6);
}

}  // namespace
}  // namespace karpo
