// The closing scene after the fifth floor, the save, and quitting with the player's totals.
#include <gtest/gtest.h>

#include "core/pacing.h"
#include "support/game_rig.h"

namespace karpo {
namespace {

using test::GameRig;
using test::keysOf;
using test::ThrowPlan;

// A game whose player (slot 1, loaded from the file) stands on a floor with the given totals.
struct PlayedRig : GameRig {
  PlayedRig(const PlayerRecord& slot1, float wins, float losses) {
    writeRecord(1, slot1);
    startGame("1");
    play(Step::startFloor, Step::mainLoop);
    game.state.totalWins = wins;
    game.state.totalLosses = losses;
  }
};

TEST(FinalResults, SceneTotalsAndRateAsShown) {
  PlayedRig rig(PlayerRecord{"TARO", 0, 0}, 30, 6);
  const long before = rig.host.now();
  rig.playUntilKeysRunOut(Step::finalResults);
  EXPECT_EQ(rig.game.screen, Screen::results);
  // The pauses of the walk and of the way down, and nothing else before the choice.
  EXPECT_EQ(rig.host.now() - before, 8 * (kResultsPosePause.milliseconds + kResultsWalkPause.milliseconds) +
                                         88 * kResultsDownPause.milliseconds);
  EXPECT_EQ(rig.row(20), "                          Clear !!");
  EXPECT_EQ(rig.text(20, 25, 16), "  Clear !!      ");
  EXPECT_EQ(rig.row(6), "                          Congratulation !!");
  EXPECT_EQ(rig.row(8), "                        成績   30 勝     6 敗");
  EXPECT_EQ(rig.row(10), "                           勝率  83.33 %");
  EXPECT_EQ(rig.text(12, 24, 22), sjis(" やんなっちゃうわね。 "));
  EXPECT_EQ(rig.text(14, 23, 14), sjis(" 　     G / Q "));
  const Display& d = rig.display;
  EXPECT_EQ(d.paletteEntry(0), 1);
  EXPECT_EQ(d.readPixel(19, 19), 6);
  EXPECT_EQ(d.readPixel(500, 290), 6);
  EXPECT_EQ(d.readPixel(50, 100), 7);
  EXPECT_EQ(d.readPixel(100, 110), 7);
  // Seven figures in a row at y = 250 and none on the way there.
  for (int x = 100; x <= 400; x += 50) EXPECT_TRUE(rig.shows(x, 250, PictureId::playerPose)) << x;
  EXPECT_TRUE(rig.blank(20, 20, 499, 99));
  EXPECT_TRUE(rig.blank(101, 100, 499, 249));
  EXPECT_TRUE(rig.blank(20, 111, 99, 289));
  // Nothing is saved before the choice.
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("TARO"), 0, 0}));
}

TEST(FinalResults, RateIsDividedFirstInSinglePrecision) {
  struct Case {
    float wins, losses;
    const char* line;
  };
  const Case cases[] = {
      {45, 20, "勝率  69.23 %"},
      {30, 0, "勝率 100.00 %"},
      {21, 139, "勝率  13.12 %"},  // 21 / 160 x 100 in single precision falls just short of 13.125
      {1, 2, "勝率  33.33 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PlayedRig rig(PlayerRecord{"TARO", 0, 0}, c.wins, c.losses);
    rig.playUntilKeysRunOut(Step::finalResults);
    EXPECT_EQ(rig.row(10), std::string(27, ' ') + c.line);
  }
}

TEST(FinalResults, ShiftedKeysDoNothingAtTheChoice) {
  PlayedRig rig(PlayerRecord{"TARO", 10, 4}, 30, 6);
  rig.keys(keysOf("GQx1") + KeyText::special(kCodeUp));
  rig.playUntilKeysRunOut(Step::finalResults);
  EXPECT_EQ(rig.game.screen, Screen::results);
  EXPECT_EQ(rig.row(8), "                        成績   30 勝     6 敗");
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("TARO"), 10, 4}));
}

TEST(FinalResults, GSavesAndTheNewGameListsTheNewTotals) {
  PlayedRig rig(PlayerRecord{"TARO", 10, 4}, 30, 6);
  const int fetchesBefore = rig.host.fetches;
  rig.keys("g");
  rig.keys("x");  // ends the new game's title; the records screen drops it
  rig.lookAtFetch(fetchesBefore + 3, [&] {
    // The new game's records screen, waiting for a choice.
    EXPECT_EQ(rig.game.screen, Screen::records);
    EXPECT_EQ(rig.row(5), "     1                   TARO       30      6      83.33");
    EXPECT_FALSE(rig.game.playerChosen);
  });
  rig.keys("2");
  EXPECT_EQ(rig.play(Step::finalResults, Step::startUp), Step::startUp);
  // The totals, the rate and the remark are blanked; the other texts stay until the restart.
  EXPECT_EQ(rig.row(8), "");
  EXPECT_EQ(rig.row(10), "");
  EXPECT_EQ(rig.row(12), "");
  EXPECT_EQ(rig.row(6), "                          Congratulation !!");
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("TARO"), 30, 6}));
  EXPECT_EQ(rig.play(Step::startUp, Step::startFloor), Step::startFloor);
  EXPECT_EQ(rig.host.fetches, fetchesBefore + 3);
  EXPECT_EQ(rig.game.state.slotNumber, 2);
  EXPECT_EQ(rig.game.state.floor, 1);
}

TEST(FinalResults, QSavesAndEnds) {
  PlayedRig rig(PlayerRecord{"TARO", 10, 4}, 45, 20);
  rig.keys("q");
  EXPECT_EQ(rig.play(Step::finalResults, Step::ended), Step::ended);
  EXPECT_EQ(rig.game.screen, Screen::quit);
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("TARO"), 45, 20}));
}

TEST(FinalResults, KeyTypedDuringTheSceneIsTakenAtTheChoice) {
  PlayedRig rig(PlayerRecord{"TARO", 10, 4}, 31, 6);
  const int fetchesBefore = rig.host.fetches;
  rig.display.queueKey(KeyText("q"));
  EXPECT_EQ(rig.play(Step::finalResults, Step::ended), Step::ended);
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("TARO"), 31, 6}));
  EXPECT_EQ(rig.host.fetches, fetchesBefore);
}

// ---------------------------------------------------------------- quitting

// What the encounter test does on meeting an enemy (1 for A, 2 for B).
void meet(GameState& s, float step) {
  s.contactStep = step;
  s.contact += step;
  if (s.contact > 3) s.contact = 3;
}

TEST(Quitting, TotalsOfEveryFinishedBattleAreSaved) {
  GameRig rig;
  // Bytes in the reserved part of the slot that the save turns into zero bytes.
  rig.writeRecord(1, PlayerRecord{"TARO", 10, 4});
  std::string content = test::readFile(rig.recordsPath());
  content.replace(40, 10, std::string(10, '\x5A'));
  test::writeFile(rig.recordsPath(), content);
  rig.startGame("1");
  rig.play(Step::startFloor, Step::mainLoop);

  meet(rig.game.state, 1);
  ThrowPlan won(rig.random);
  won.throwFor(Outcome::won).throwFor(Outcome::lost).throwFor(Outcome::won).throwFor(Outcome::won);
  rig.keys(won.keys());
  ASSERT_EQ(rig.play(Step::battle, Step::mainLoop), Step::mainLoop);
  meet(rig.game.state, 2);
  ThrowPlan lost(rig.random);
  lost.throwFor(Outcome::won).throwFor(Outcome::lost).throwFor(Outcome::lost).throwFor(Outcome::won);
  lost.throwFor(Outcome::lost);
  rig.keys(lost.keys());
  ASSERT_EQ(rig.play(Step::battle, Step::mainLoop), Step::mainLoop);

  rig.keys("Qq");  // "Q" does nothing; "q" quits
  EXPECT_EQ(rig.play(Step::mainLoop, Step::ended), Step::ended);
  EXPECT_EQ(rig.game.screen, Screen::quit);
  EXPECT_EQ(test::readFile(rig.recordsPath()), [] {
    SlotBytes slot = encodeSlot(PlayerRecord{"TARO", 15, 8});
    return std::string(slot.begin(), slot.end());
  }());
  // The whole screen is cleared.
  EXPECT_TRUE(rig.blank(0, 0, 639, 399));
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(rig.row(r), "") << r;
}

TEST(Quitting, RightAfterTheChoiceWritesTheLoadedCountsBack) {
  GameRig rig;
  rig.writeRecord(2, PlayerRecord{std::string(20, '\0'), 7, 2});
  rig.keys("2");
  rig.play(Step::startUp, Step::mainLoop);
  const std::string before = test::readFile(rig.recordsPath());
  rig.keys("q");
  EXPECT_EQ(rig.play(Step::mainLoop, Step::ended), Step::ended);
  EXPECT_EQ(test::readFile(rig.recordsPath()), before);
}

// The real game loop: a quit asked for by the host (a closed window) at the records screen ends the
// game with status 0 and writes nothing; during play it saves.
TEST(Quitting, QuitRequestThroughTheGameLoop) {
  {
    GameRig rig;
    rig.writeRecord(1, PlayerRecord{"TARO", 10, 4});
    const std::string before = test::readFile(rig.recordsPath());
    rig.host.whenKeysRunOut = test::WhenKeysRunOut::requestQuit;
    EXPECT_FALSE(rig.session.run().failed());
    EXPECT_EQ(test::readFile(rig.recordsPath()), before);
  }
  GameRig rig;
  rig.writeRecord(1, PlayerRecord{"TARO", 10, 4});
  rig.keys("1");
  rig.host.whenKeysRunOut = test::WhenKeysRunOut::requestQuit;
  rig.host.onFetch = [&](Display&) { rig.game.state.totalWins = 12; };  // as if a battle had been won
  EXPECT_FALSE(rig.session.run().failed());
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("TARO"), 12, 4}));
}

// The choice after the closing scene is idle for the host (the window sleeps there); the scene's
// own pauses are not.
TEST(FinalResults, WaitingAtTheChoiceIsIdle) {
  PlayedRig rig(PlayerRecord{"TARO", 10, 4}, 30, 6);
  const long before = rig.host.now();
  rig.host.addBatch(keysOf("x"), before + 20000);
  rig.playUntilKeysRunOut(Step::finalResults);
  EXPECT_EQ(rig.game.screen, Screen::results);
  EXPECT_GE(rig.host.idleMs, 15000);
  EXPECT_LE(rig.host.idleMs, rig.host.now() - before - 8 * kResultsPosePause.milliseconds);
}

}  // namespace
}  // namespace karpo
