// Janken battles played in-process through the game's screen loop with planned keys.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "support/game_rig.h"

namespace karpo {
namespace {

using test::GameRig;
using test::ThrowPlan;

const KeyText kUp = KeyText::special(kCodeUp);
const KeyText kLeft = KeyText::special(kCodeLeft);

// A game on floor 1 with slot 1 chosen, standing in the main loop.
struct BattleRig : GameRig {
  explicit BattleRig(const PlayerRecord* slot1 = nullptr) {
    if (slot1) writeRecord(1, *slot1);
    startGame("1");
    play(Step::startFloor, Step::mainLoop);
    freshEnemyA = {game.state.enemyAX, game.state.enemyAY};
    freshEnemyB = {game.state.enemyBX, game.state.enemyBY};
  }
  // What the encounter test does on meeting an enemy (1 for A, 2 for B).
  void meet(float step) {
    game.state.contactStep = step;
    game.state.contact += step;
    if (game.state.contact > 3) game.state.contact = 3;
  }
  ThrowPlan plan() const { return ThrowPlan(random); }
  // Runs a battle with the plan's keys through to the main loop that follows it.
  void fight(const ThrowPlan& plan) {
    keys(plan.keys());
    ASSERT_EQ(play(Step::battle, Step::mainLoop), Step::mainLoop);
  }
  // Runs a battle until its keys run out; the battle screen stays as it was then.
  void fightUntilKeysRunOut(const ThrowPlan& plan) {
    keys(plan.keys());
    playUntilKeysRunOut(Step::battle);
  }
  std::pair<float, float> freshEnemyA, freshEnemyB;
};

// Gu (1) beats Choki (2), Choki beats Pa (3), Pa beats Gu: the outcome for the player.
struct HandPair {
  int computer, player;
  Outcome outcome;
};
const HandPair kHandPairs[] = {
    {1, 1, Outcome::draw}, {1, 2, Outcome::lost}, {1, 3, Outcome::won},
    {2, 1, Outcome::won},  {2, 2, Outcome::draw}, {2, 3, Outcome::lost},
    {3, 1, Outcome::lost}, {3, 2, Outcome::won},  {3, 3, Outcome::draw},
};

TEST(Judge, TheJudgingTable) {
  for (const HandPair& c : kHandPairs)
    EXPECT_EQ(judge(c.computer, c.player), c.outcome) << "computer " << c.computer << ", player " << c.player;
}

// Each of the nine pairs played for real: the outcome, the message, the mark, the hands in the frames.
TEST(Battle, NineHandPairsPrintMarkAndCount) {
  const std::string opening = sjis("がんばってね。   ");
  const std::string lostText = sjis("やんなっちゃうわね。  ");
  const std::string wonText = sjis("その調子よ。           ");
  const PictureId hands[] = {PictureId::handGu, PictureId::handChoki, PictureId::handPa};
  for (const HandPair& pair : kHandPairs) {
    const int computer = pair.computer;
    const int player = pair.player;
    const Outcome outcome = pair.outcome;
    SCOPED_TRACE(testing::Message() << "computer " << computer << ", player " << player);
    BattleRig rig;
    rig.meet(1);
    ThrowPlan plan = rig.plan();
    plan.throwAgainst(computer, player);
    rig.fightUntilKeysRunOut(plan);
    const GameState& s = rig.game.state;
    EXPECT_EQ(s.playerHand, player);
    EXPECT_EQ(s.roll, computer);
    EXPECT_TRUE(rig.shows(150, 100, hands[computer - 1]));
    EXPECT_TRUE(rig.shows(200, 100, hands[player - 1]));
    EXPECT_EQ(s.battleLosses, outcome == Outcome::lost ? 1 : 0);
    EXPECT_EQ(s.battleWins, outcome == Outcome::won ? 1 : 0);
    const std::string& message = outcome == Outcome::lost  ? lostText
                                 : outcome == Outcome::won ? wonText
                                                           : opening;
    EXPECT_EQ(rig.text(8, 42, static_cast<int>(message.size())), message);
    EXPECT_EQ(rig.shows(100, 150, PictureId::enemyFigure), outcome == Outcome::lost);
    EXPECT_EQ(rig.shows(260, 150, PictureId::playerWalk), outcome == Outcome::won);
    if (outcome != Outcome::lost) {
      EXPECT_TRUE(rig.blank(100, 90, 114, 164));
    }
    if (outcome != Outcome::won) {
      EXPECT_TRUE(rig.blank(260, 90, 283, 173));
    }
    EXPECT_EQ(rig.game.screen, Screen::battle);
  }
}

TEST(Battle, ScreenAsDrawnBeforeTheFirstThrow) {
  PlayerRecord taro{"TARO", 12, 3};
  BattleRig rig(&taro);
  rig.meet(1);
  rig.fightUntilKeysRunOut(rig.plan());
  const Display& d = rig.display;
  EXPECT_EQ(d.paletteEntry(0), 0x001);
  EXPECT_EQ(d.paletteEntry(12), 0x231);
  EXPECT_EQ(d.readPixel(19, 19), 6);
  EXPECT_EQ(d.readPixel(500, 290), 6);
  EXPECT_EQ(d.readPixel(142, 90), 6);
  EXPECT_EQ(d.readPixel(238, 140), 6);
  EXPECT_EQ(d.readPixel(320, 106), 6);
  EXPECT_EQ(d.readPixel(490, 132), 6);
  EXPECT_TRUE(rig.shows(155, 150, PictureId::enemyFigure));
  EXPECT_TRUE(rig.shows(205, 150, PictureId::playerPose));
  EXPECT_EQ(rig.row(3), "               ★ Janken Game ★");
  EXPECT_EQ(rig.row(5), "           勝数                 勝数");
  EXPECT_EQ(rig.row(14), "             トータル    12 勝     3 敗");
  EXPECT_EQ(rig.row(15), "             勝率  =     80.00  %");
  EXPECT_EQ(rig.row(17), "             G=start   Gu=1   Choki=2   Pa=3");
  EXPECT_EQ(rig.row(8), std::string(41, ' ') + "がんばってね。");
  // The floor label stays below the panel.
  EXPECT_EQ(rig.row(20), "                         地下 1 階");
  EXPECT_EQ(d.cell(3, 16).colour, 3);
  EXPECT_EQ(d.cell(15, 14).colour, 3);
  EXPECT_EQ(d.cell(17, 14).colour, 2);
  EXPECT_EQ(d.cell(8, 42).colour, 7);
  EXPECT_EQ(d.textColour(), 7);
  EXPECT_EQ(rig.game.state.battleWins, 0);
  EXPECT_EQ(rig.game.state.battleLosses, 0);
  EXPECT_EQ(rig.game.screen, Screen::battle);
}

TEST(Battle, RateLineOfTheTotalsBeforeTheBattle) {
  struct Case {
    double wins, losses;
    const char* rate;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, "勝率  =      0.00  %"},  // nothing is divided
      {1, 2, "勝率  =     33.33  %"},
      {2, 1, "勝率  =     66.67  %"},
      {1, 31, "勝率  =      3.13  %"},
      {21, 139, "勝率  =     13.13  %"},  // 2100 / 160 is 13.125 exactly; 21 / 160 x 100 is not
      {100, 0, "勝率  =    100.00  %"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    PlayerRecord record{"Ann", c.wins, c.losses};
    BattleRig rig(&record);
    rig.meet(2);
    rig.fightUntilKeysRunOut(rig.plan());
    EXPECT_EQ(rig.row(15), std::string(13, ' ') + c.rate);
  }
}

TEST(Battle, WonBattleReturnsToTheSameFloorWithoutTheBeatenEnemy) {
  BattleRig rig;
  GameState& s = rig.game.state;
  s.playerX = 45;  // where the battle began
  s.playerY = 25;
  rig.meet(1);
  ThrowPlan plan = rig.plan();
  plan.throwFor(Outcome::won).throwFor(Outcome::lost).throwFor(Outcome::won).throwFor(Outcome::won);
  rig.fight(plan);
  EXPECT_EQ(rig.game.screen, Screen::floor);
  EXPECT_EQ(s.floor, 1);
  EXPECT_EQ(s.contact, 1);
  EXPECT_EQ(s.contactStep, 1);
  EXPECT_EQ(s.playerX, 45);
  EXPECT_EQ(s.playerY, 25);
  EXPECT_EQ(s.enemyAX, 0);
  EXPECT_EQ(s.enemyAY, 0);
  EXPECT_EQ(std::make_pair(s.enemyBX, s.enemyBY), rig.freshEnemyB);
  EXPECT_EQ(s.totalWins, 3);
  EXPECT_EQ(s.totalLosses, 1);
  EXPECT_EQ(rig.display.activePage(), 0);
  EXPECT_TRUE(rig.shows(static_cast<int>(rig.freshEnemyB.first), static_cast<int>(rig.freshEnemyB.second),
                        PictureId::enemyFigure));
  EXPECT_FALSE(rig.shows(static_cast<int>(rig.freshEnemyA.first), static_cast<int>(rig.freshEnemyA.second),
                         PictureId::enemyFigure));
  // The battle's texts are gone; the floor label is printed afresh.
  EXPECT_EQ(rig.row(3), "");
  EXPECT_EQ(rig.row(14), "");
  EXPECT_EQ(rig.row(20), "                         地下 1 階");
}

TEST(Battle, LostBattleBringsBothEnemiesBackAndTheFigureToTheStart) {
  BattleRig rig;
  GameState& s = rig.game.state;
  rig.meet(1);
  ThrowPlan first = rig.plan();
  first.repeat(Outcome::won, 3);
  rig.fight(first);
  ASSERT_EQ(s.contact, 1);
  s.playerX = 101;
  s.playerY = 25;
  rig.meet(2);
  ThrowPlan second = rig.plan();
  second.throwFor(Outcome::lost).throwFor(Outcome::won).throwFor(Outcome::lost).throwFor(Outcome::won);
  second.throwFor(Outcome::lost);
  rig.fight(second);
  EXPECT_EQ(s.contact, 0);
  EXPECT_EQ(s.contactStep, 0);
  EXPECT_EQ(s.playerX, 25);
  EXPECT_EQ(s.playerY, 25);
  EXPECT_EQ(std::make_pair(s.enemyAX, s.enemyAY), rig.freshEnemyA);
  EXPECT_EQ(std::make_pair(s.enemyBX, s.enemyBY), rig.freshEnemyB);
  EXPECT_EQ(s.totalWins, 3 + 2);
  EXPECT_EQ(s.totalLosses, 0 + 3);
  EXPECT_TRUE(rig.shows(25, 25, PictureId::playerWalk));
  EXPECT_EQ(rig.game.screen, Screen::floor);
}

TEST(Battle, ThirdLostThrowIsMarkedAndTheBattleWaitsForG) {
  BattleRig rig;
  rig.meet(1);
  ThrowPlan plan = rig.plan();
  plan.repeat(Outcome::lost, 2).throwFor(Outcome::won).throwFor(Outcome::lost);
  auto keys = plan.keys();
  keys.pop_back();  // no "g" after the third lost throw, only keys that do not go on
  for (const char* k : {"G", "q", "1"}) keys.emplace_back(k);
  rig.keys(keys);
  rig.playUntilKeysRunOut(Step::battle);
  const GameState& s = rig.game.state;
  EXPECT_EQ(s.battleLosses, 3);
  EXPECT_EQ(s.battleWins, 1);
  EXPECT_TRUE(rig.shows(100, 150, PictureId::enemyFigure));
  EXPECT_TRUE(rig.shows(100, 120, PictureId::enemyFigure));
  EXPECT_TRUE(rig.shows(100, 90, PictureId::enemyFigure));
  EXPECT_TRUE(rig.shows(260, 150, PictureId::playerWalk));
  EXPECT_EQ(rig.game.screen, Screen::battle);
  EXPECT_EQ(s.totalLosses, 0);  // the totals change only when the battle ends
  EXPECT_EQ(s.contact, 1);
}

TEST(Battle, ThreeWinsOneLossFourDrawsAddThreeAndOne) {
  PlayerRecord record{"TARO", 10, 4};
  BattleRig rig(&record);
  rig.meet(1);
  ThrowPlan plan = rig.plan();
  plan.throwFor(Outcome::draw).throwFor(Outcome::won).throwFor(Outcome::draw).throwFor(Outcome::lost);
  plan.throwFor(Outcome::draw).throwFor(Outcome::won).throwFor(Outcome::draw).throwFor(Outcome::won);
  rig.fight(plan);
  EXPECT_EQ(rig.game.state.totalWins, 13);
  EXPECT_EQ(rig.game.state.totalLosses, 5);
  EXPECT_EQ(rig.game.state.contact, 1);
}

TEST(Battle, SecondBattleShowsTheTotalsTheFirstLeft) {
  BattleRig rig;
  rig.meet(1);
  ThrowPlan first = rig.plan();
  first.throwFor(Outcome::won).throwFor(Outcome::lost).throwFor(Outcome::won).throwFor(Outcome::won);
  rig.fight(first);
  rig.meet(2);
  rig.fightUntilKeysRunOut(rig.plan());
  EXPECT_EQ(rig.row(14), "             トータル     3 勝     1 敗");
  EXPECT_EQ(rig.row(15), "             勝率  =     75.00  %");
}

TEST(Battle, KeysOtherThanTheDigitsAndGDoNothing) {
  BattleRig rig;
  rig.meet(1);
  ThrowPlan plan = rig.plan();
  // While the hand spins: "g", "G", "q" and cursor keys are dropped; the spinning goes on.
  plan.spin(KeyText("g")).spin(KeyText("G")).spin(KeyText("q")).spin(kUp).spin(kLeft).spin(KeyText("4"));
  // While a throw waits: "G", "q", digits and cursor keys do not go on and judge nothing.
  plan.throwFor(Outcome::won, {KeyText("G"), KeyText("q"), KeyText("1"), KeyText("2"), kUp});
  auto keys = plan.keys();
  keys.pop_back();  // no "g" after the won throw: the battle keeps waiting
  keys.emplace_back("G");
  keys.emplace_back("3");
  rig.keys(keys);
  rig.playUntilKeysRunOut(Step::battle);
  const GameState& s = rig.game.state;
  EXPECT_EQ(s.battleWins, 1);
  EXPECT_EQ(s.battleLosses, 0);
  EXPECT_EQ(s.playerHand, plan.lastPlayerHand);
  EXPECT_EQ(rig.game.screen, Screen::battle);
  EXPECT_FALSE(rig.shows(260, 120, PictureId::playerWalk));
  EXPECT_EQ(rig.display.keysWaiting(), 0u);
}

TEST(Battle, DrawPrintsAndMarksNothingAndStillWaitsForG) {
  BattleRig rig;
  rig.meet(1);
  ThrowPlan plan = rig.plan();
  plan.throwFor(Outcome::won).throwFor(Outcome::draw);
  auto keys = plan.keys();
  keys.pop_back();  // the draw is not followed by "g"
  const std::string drawDigit = keys.back().bytes();
  // Another digit while the draw waits is not judged.
  keys.emplace_back(drawDigit == "1" ? "2" : "1");
  rig.keys(keys);
  rig.playUntilKeysRunOut(Step::battle);
  const GameState& s = rig.game.state;
  EXPECT_EQ(s.battleWins, 1);
  EXPECT_EQ(s.battleLosses, 0);
  EXPECT_EQ(s.playerHand, std::stoi(drawDigit));
  // The message box still shows the won throw's text, and no second mark appeared.
  const std::string wonText = sjis("その調子よ。           ");
  EXPECT_EQ(rig.text(8, 42, static_cast<int>(wonText.size())), wonText);
  EXPECT_TRUE(rig.blank(260, 120, 283, 143));
  EXPECT_TRUE(rig.blank(100, 90, 114, 164));
}

// A quit asked for by the host (a closed window) abandons the battle: only finished battles count.
TEST(Battle, QuitRequestAbandonsTheBattleAndSavesTheTotalsBeforeIt) {
  PlayerRecord record{"TARO", 10, 4};
  BattleRig rig(&record);
  rig.meet(1);
  ThrowPlan plan = rig.plan();
  plan.repeat(Outcome::won, 2);
  rig.keys(plan.keys());
  rig.host.whenKeysRunOut = test::WhenKeysRunOut::requestQuit;
  EXPECT_THROW(rig.play(Step::battle, Step::mainLoop), QuitRequest);
  EXPECT_EQ(rig.game.state.battleWins, 2);
  EXPECT_EQ(rig.game.state.totalWins, 10);
  // The game then quits in order, as the game's loop does on a quit request.
  EXPECT_EQ(runStep(rig.game, Step::quit), Step::ended);
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("TARO"), 10, 4}));
}

TEST(Battle, AThousandBattlesLeaveHeapAndStackWhereTheyWere) {
  BattleRig rig;
  rig.host.keepTaken = false;
  std::uintptr_t stackAtFirstPoll = 0;
  rig.host.onFetch = [&](Display&) {
    if (stackAtFirstPoll == 0) stackAtFirstPoll = test::stackMark();
  };
  std::size_t heapAfterWarmUp = 0;
  std::uintptr_t stackAfterWarmUp = 0;
  GameState& s = rig.game.state;
  for (int battle = 1; battle <= 1000; ++battle) {
    stackAtFirstPoll = 0;
    // Alternate a won battle against enemy A and a lost one against enemy B.
    const bool win = battle % 2 == 1;
    rig.meet(win ? 1 : 2);
    ThrowPlan plan = rig.plan();
    plan.repeat(win ? Outcome::won : Outcome::lost, 3);
    rig.fight(plan);
    if (HasFatalFailure()) return;
    if (battle == 10) {
      heapAfterWarmUp = test::heapInUse();
      stackAfterWarmUp = stackAtFirstPoll;
    }
  }
  EXPECT_EQ(s.totalWins, 1500);
  EXPECT_EQ(s.totalLosses, 1500);
  EXPECT_EQ(stackAtFirstPoll, stackAfterWarmUp);
  EXPECT_LE(test::heapInUse(), heapAfterWarmUp + 4096);
}

// Waiting for "g" after a throw is idle for the host (the window sleeps there).
TEST(Battle, WaitingForGIsIdle) {
  BattleRig rig;
  rig.meet(1);
  ThrowPlan plan = rig.plan();
  plan.throwFor(Outcome::won);
  auto keys = plan.keys();
  keys.pop_back();  // no "g" yet
  rig.keys(keys);
  rig.host.addBatch({KeyText("x")}, rig.host.now() + 20000);
  const long idleBefore = rig.host.idleMs;
  rig.playUntilKeysRunOut(Step::battle);
  EXPECT_EQ(rig.game.screen, Screen::battle);
  EXPECT_EQ(rig.game.state.battleWins, 1);
  EXPECT_GE(rig.host.idleMs - idleBefore, 15000);
}

}  // namespace
}  // namespace karpo
