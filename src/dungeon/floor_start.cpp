// The floor start: the floor drawn afresh from the game state, its label and its figures.
#include "display/shift_jis.h"
#include "dungeon/dungeon.h"

namespace karpo {

Step startFloor(Game& game) {
  Display& display = game.display;
  const GameState& s = game.state;
  game.screen = Screen::floor;

  display.setTextColour(7);
  display.clearScreen(ClearMode::text);
  display.selectPages(0, 0);
  // Must come before the figures: it clears the playfield and sets the enemy positions that s, a
  // reference to the same state, gives below.
  setUpFloor(game);

  display.moveCursor(20, 25);
  display.printText(sjis(" 地下"));
  // The number brings its own blanks, so floor 2 adds " 2 " between the two words.
  display.printNumber(s.floor);
  display.printText(sjis("階"), LineEnd::yes);

  display.stampBlock(static_cast<int>(s.playerX), static_cast<int>(s.playerY),
                     game.sprites[PictureId::playerWalk]);
  const BlockImage& enemy = game.sprites[PictureId::enemyFigure];
  // setUpFloor has parked a met enemy at 0, 0, so stamping it would draw a figure in the corner.
  if (s.contact != contact::enemyA && s.contact != contact::both)
    display.stampBlock(static_cast<int>(s.enemyAX), static_cast<int>(s.enemyAY), enemy);
  if (s.contact != contact::enemyB && s.contact != contact::both)
    display.stampBlock(static_cast<int>(s.enemyBX), static_cast<int>(s.enemyBY), enemy);
  return Step::mainLoop;
}

}  // namespace karpo
