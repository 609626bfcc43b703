// The floor start: the floor drawn afresh from the game state, its label and its figures.
#include "display/shift_jis.h"
#include "dungeon/dungeon.h"
#include "shell/screens.h"

namespace karpo {

// Paints from the back forward: the text layer is cleared, setUpFloor runs, then the label and
// figures go on top. The reference s reads the live state, so the label and stamps use whatever
// values setUpFloor leaves there.
Screen startFloor(Game& game) {
  Display& display = game.display;
  const GameState& s = game.state;
  game.scene = Scene::floor;

  display.setTextColour(7);
  display.clearScreen(ClearMode::text);
  display.selectPages(0, 0);
  setUpFloor(game);

  display.moveCursor(20, 25);
  display.printText(sjis(" 地下"));
  display.printNumber(s.floor);
  display.printText(sjis("階"), LineEnd::yes);

  display.stampBlock(static_cast<int>(s.playerX), static_cast<int>(s.playerY),
                     game.sprites[PictureId::playerWalk]);
  const BlockImage& enemy = game.sprites[PictureId::enemyFigure];
  // Contact 1 leaves out enemy A, 2 leaves out B, 3 leaves out both and 0 draws both.
  if (s.contact != 1 && s.contact != 3)
    display.stampBlock(static_cast<int>(s.enemyAX), static_cast<int>(s.enemyAY), enemy);
  if (s.contact != 2 && s.contact != 3)
    display.stampBlock(static_cast<int>(s.enemyBX), static_cast<int>(s.enemyBY), enemy);
  return Screen::mainLoop;
}

}  // namespace karpo
