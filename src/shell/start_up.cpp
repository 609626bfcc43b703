// The start of every game: the title, the pictures, the palette, the backdrop, the seed, the records.
#include "core/pacing.h"
#include "display/shift_jis.h"
#include "pictures/pictures.h"
#include "shell/flow.h"

namespace karpo {
namespace {

struct TitleLine {
  int row;
  int column;
  const char* text;  // UTF-8 here; the text layer takes its Shift-JIS form
};

constexpr TitleLine kTitleLines[] = {
    {5, 10, "    ジャンケン　カルポ  ver1.02 "},
    {7, 10, "     地下５階まで行って下さい。"},
    {9, 10, "  各階の敵にジャンケンで３勝すれば勝ち、"},
    {11, 10, "２回連続して勝てばその階はクリアーします。"},
    {13, 10, "  途中でやめる時は Q を押して下さい。"},
    {17, 18, " 暫くお待ち下さい。"},
    {23, 65, "KARPO102.EXE"},
    {24, 65, kTitleCredit},
};

// The title stays in view until its time is up or a key comes; the key is left for the records screen.
// Nothing on it changes meanwhile: a host may sleep until a key or the end.
void holdTitle(Display& display) {
  for (int held = 0; held < kTitleHoldMs; held += kIdlePollMs) {
    if (display.keyArrived()) return;
    display.idleUntilKey(kIdlePollMs, kTitleHoldMs - held - kIdlePollMs);
  }
}

}  // namespace

void showTitle(Game& game) {
  Display& display = game.display;
  display.selectPages(1, 1);
  display.clearScreen(ClearMode::all);
  display.drawBox(20, 20, 500, 300, 6, BoxStyle::outline);
  // The line end after the credit, on row 24, scrolls the whole title up one row.
  for (const TitleLine& line : kTitleLines) {
    display.moveCursor(line.row, line.column);
    display.printText(sjis(line.text), LineEnd::yes);
  }
  // The pictures are drawn on the hidden page while the title asks the player to wait.
  display.selectPages(0, 1);
}

Step startUp(Game& game) {
  game.screen = Screen::title;
  game.state = GameState{};
  game.playerChosen = false;
  GameState& s = game.state;

  showTitle(game);
  buildSpriteBank(game);
  game.display.applyStandardPalette();
  drawBackdrop(game);
  s.floor = 1;
  s.contact = contact::none;
  s.contactStep = 0;
  game.random.seedRandom(RandomGenerator::secondsSinceMidnight(game.display.readClock()));
  s.putPlayerAtStart();
  holdTitle(game.display);
  // The records screen runs on the text layer while the title's frame on page 1 stays in view.
  return Step::selectPlayer;
}

}  // namespace karpo
