// The janken battle: the battle screen, the computer's spinning hand, the throws, judging, the marks
// and the counts, and the end of a battle.
#include "battle/battle.h"

#include <string>

#include "core/key_wait.h"
#include "core/pacing.h"
#include "core/playfield.h"
#include "display/shift_jis.h"

namespace karpo {

namespace {

constexpr int kComputerFrameX = 150;
constexpr int kPlayerFrameX = 200;
constexpr int kMessageRow = 8;
constexpr int kMessageColumn = 42;

void printAt(Display& display, int row, int column, const std::string& text) {
  display.moveCursor(row, column);
  display.printText(text, LineEnd::yes);
}

void drawBattleScreen(Game& game) {
  static const std::string title = sjis("★ Janken Game ★");
  static const std::string winsLabel = sjis("勝数");
  static const std::string totalPicture = sjis("トータル #####");
  static const std::string wonPicture = sjis(" 勝 #####");
  static const std::string lost = sjis(" 敗");
  static const std::string ratePicture = sjis("勝率  =   ####.## ");
  static const std::string keys = sjis("G=start   Gu=1   Choki=2   Pa=3");
  static const std::string opening = sjis("がんばってね。   ");
  Display& display = game.display;
  GameState& state = game.state;

  display.applyStandardPalette();
  clearPlayfield(display);
  display.drawBox(142, 90, 187, 140, 6, BoxStyle::outline);
  display.drawBox(193, 90, 238, 140, 6, BoxStyle::outline);

  display.setTextColour(3);
  printAt(display, 3, 16, title);
  printAt(display, 5, 12, winsLabel);
  printAt(display, 5, 33, winsLabel);
  display.moveCursor(14, 14);
  display.printPicture(totalPicture, state.totalWins);
  display.printPicture(wonPicture, state.totalLosses);
  display.printText(lost, LineEnd::yes);
  // The rate of the totals as they stood before this battle: multiplying first, then dividing, in
  // single precision; with no throws on record nothing is divided and the 0 of the wins is shown.
  const float sum = state.totalWins + state.totalLosses;
  const float rate = sum != 0 ? state.totalWins * 100.0f / sum : state.totalWins;
  display.moveCursor(15, 14);
  display.printPicture(ratePicture, rate);
  display.printText(" %", LineEnd::yes);

  display.setTextColour(2);
  printAt(display, 17, 14, keys);
  display.setTextColour(7);

  display.stampBlock(155, 150, game.sprites[PictureId::enemyFigure]);
  display.stampBlock(205, 150, game.sprites[PictureId::playerPose]);
  display.drawBox(320, 106, 490, 132, 6, BoxStyle::outline);
  printAt(display, kMessageRow, kMessageColumn, opening);

  state.battleLosses = 0;
  state.battleWins = 0;
}

PictureId handPicture(int thrown) {
  switch (thrown) {
    case hand::gu: return PictureId::handGu;
    case hand::choki: return PictureId::handChoki;
    default: return PictureId::handPa;
  }
}

}  // namespace

Outcome judge(int computerHand, int playerHand) {
  const int c = computerHand;
  const int p = playerHand;
  // The lost throw is tested first, then the won one; equal hands are a draw.
  using namespace hand;
  if ((c == gu && p == choki) || (c == choki && p == pa) || (c == pa && p == gu)) return Outcome::lost;
  if ((c == gu && p == pa) || (c == choki && p == gu) || (c == pa && p == choki)) return Outcome::won;
  return Outcome::draw;
}

void showHand(Game& game, int thrown, int x) {
  // The fill lets the new hand replace the old one under the exclusive-or stamp.
  game.display.drawBox(x, 100, x + 29, 129, 0, BoxStyle::filled);
  game.display.stampBlock(x, 100, game.sprites[handPicture(thrown)]);
}

bool judgeThrow(Game& game) {
  static const std::string lostMessage = sjis("やんなっちゃうわね。  ");
  static const std::string wonMessage = sjis("その調子よ。           ");
  Display& display = game.display;
  GameState& state = game.state;

  switch (judge(static_cast<int>(state.roll), static_cast<int>(state.playerHand))) {
    case Outcome::lost:
      printAt(display, kMessageRow, kMessageColumn, lostMessage);
      state.battleLosses += 1;
      display.stampBlock(100, static_cast<int>(180 - 30 * state.battleLosses),
                         game.sprites[PictureId::enemyFigure]);
      break;
    case Outcome::won:
      printAt(display, kMessageRow, kMessageColumn, wonMessage);
      state.battleWins += 1;
      display.stampBlock(260, static_cast<int>(180 - 30 * state.battleWins),
                         game.sprites[PictureId::playerWalk]);
      break;
    case Outcome::draw: break;
  }

  // The next throw waits for exactly "g"; every other key is read and dropped.
  waitForKey(game, [](const KeyText& key) { return key.is("g"); });

  if (state.battleLosses == 3) {
    display.clearScreen(ClearMode::text);
    // Both enemies of the floor count as unmet again, and the player starts the floor afresh.
    state.contact = contact::none;
    state.contactStep = 0;
    state.putPlayerAtStart();
    state.totalWins += state.battleWins;
    state.totalLosses += state.battleLosses;
    return true;
  }
  if (state.battleWins == 3) {
    display.clearScreen(ClearMode::text);
    state.totalWins += state.battleWins;
    state.totalLosses += state.battleLosses;
    return true;
  }
  return false;
}

Step runBattle(Game& game) {
  static const char* const digits[] = {"1", "2", "3"};
  Display& display = game.display;
  GameState& state = game.state;
  game.screen = Screen::battle;
  drawBattleScreen(game);
  // The throw loop: the computer's hand spins until a digit stops it. "g", "q" and the cursor keys
  // are read and dropped; the player cannot leave a battle.
  for (;;) {
    display.wait(kThrowSpinPause.milliseconds);
    state.lastKey = display.pollKey();
    state.roll = static_cast<float>(game.random.drawInRange(3));
    showHand(game, static_cast<int>(state.roll), kComputerFrameX);
    for (int hand = 1; hand <= 3; ++hand) {
      if (!state.lastKey.is(digits[hand - 1])) continue;
      state.playerHand = static_cast<float>(hand);
      showHand(game, hand, kPlayerFrameX);
      if (judgeThrow(game)) return Step::startFloor;
    }
  }
}

}  // namespace karpo
