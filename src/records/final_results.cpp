// The closing scene after the fifth floor: the walk, the way down, the player's totals and win rate,
// and the choice between a new game and quitting.
#include <string>

#include "core/key_wait.h"
#include "core/playfield.h"
#include "display/shift_jis.h"
#include "records/records.h"

namespace karpo {

namespace {

void playScene(Game& game) {
  Display& display = game.display;
  const BlockImage& pose = game.sprites[PictureId::playerPose];
  const BlockImage& walk = game.sprites[PictureId::playerWalk];

  display.setPaletteEntry(0, 1);
  clearPlayfield(display);
  display.drawBox(50, 100, 100, 110, 7, BoxStyle::filled);

  // The walk along the bar, changing pose at every 5-pixel step.
  for (int d = 5; d <= 40; d += 5) {
    display.stampBlock(55 + d, 75, pose);
    display.wait(kResultsPosePause.milliseconds);
    display.stampBlock(55 + d, 75, pose);
    display.stampBlock(60 + d, 75, walk);
    display.wait(kResultsWalkPause.milliseconds);
    display.stampBlock(60 + d, 75, walk);
  }
  // The way down, 2 pixels at a time.
  for (int y = 75; y <= 249; y += 2) {
    display.stampBlock(100, y, pose);
    display.wait(kResultsDownPause.milliseconds);
    display.stampBlock(100, y, pose);
  }
  // The closing row of seven figures stays.
  for (int x = 100; x <= 400; x += 50) display.stampBlock(x, 250, pose);
}

void printResults(Game& game) {
  static const std::string results = sjis("成績");
  static const std::string won = sjis(" 勝 #####");
  static const std::string lost = sjis(" 敗");
  static const std::string rateLabel = sjis("勝率");
  static const std::string remark = sjis(" やんなっちゃうわね。 ");
  static const std::string keys = sjis(" 　     G / Q ");
  Display& display = game.display;
  const float wins = game.state.totalWins;
  const float losses = game.state.totalLosses;

  display.moveCursor(6, 27);
  display.printText("Congratulation !!", LineEnd::yes);
  display.moveCursor(8, 25);
  display.printText(results);
  display.printPicture("#####", wins);
  display.printPicture(won, losses);
  display.printText(lost, LineEnd::yes);
  // Dividing first, then multiplying, in single precision. Five floors take at least thirty won
  // throws, so the sum is not 0 for totals this game has written.
  const float sum = wins + losses;
  const float rate = sum != 0 ? wins / sum * 100.0f : 0.0f;
  display.moveCursor(10, 28);
  display.printText(rateLabel);
  display.printPicture("####.##", rate);
  display.printText(" %", LineEnd::yes);
  display.moveCursor(12, 24);
  display.printText(remark, LineEnd::yes);
  display.moveCursor(14, 23);
  display.printText(keys, LineEnd::yes);
}

}  // namespace

Step showFinalResults(Game& game) {
  game.screen = Screen::results;
  Display& display = game.display;
  display.clearScreen(ClearMode::text);
  display.moveCursor(20, 25);
  display.printText("  Clear !!      ", LineEnd::yes);
  playScene(game);
  printResults(game);

  const KeyText& key = waitForKey(game, [](const KeyText& k) { return k.is("q") || k.is("g"); });
  if (key.is("q")) return Step::quit;

  display.moveCursor(8, 23);
  display.printText(std::string(27, ' '));
  display.moveCursor(10, 23);
  display.printText(std::string(27, ' '));
  display.moveCursor(12, 23);
  display.printText(std::string(26, ' '));
  saveRecord(game);
  // The new game chooses its player afresh.
  game.playerChosen = false;
  return Step::startUp;
}

}  // namespace karpo
