// The player's walk: a 4-pixel step, tested by two pixels read back from the page ahead of the figure.
#include "dungeon/dungeon.h"

namespace karpo {

void movePlayer(Game& game, Direction direction) {
  Display& display = game.display;
  GameState& s = game.state;
  const float oldX = s.playerX, oldY = s.playerY;

  // The step, then the two leading corners of the figure's box widened by one pixel right and below.
  float dx = 0, dy = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  switch (direction) {
    case Direction::up: dy = -4; break;
    case Direction::down: dy = 4; break;
    case Direction::right: dx = 4; break;
    case Direction::left: dx = -4; break;
  }
  s.playerX += dx;
  s.playerY += dy;
  const int x = static_cast<int>(s.playerX), y = static_cast<int>(s.playerY);
  switch (direction) {
    case Direction::up: x1 = x, y1 = y, x2 = x + 24, y2 = y; break;
    case Direction::down: x1 = x, y1 = y + 24, x2 = x + 24, y2 = y + 24; break;
    case Direction::right: x1 = x + 24, y1 = y, x2 = x + 24, y2 = y + 24; break;
    case Direction::left: x1 = x, y1 = y, x2 = x, y2 = y + 24; break;
  }
  s.probe1 = static_cast<float>(display.readPixel(x1, y1));
  s.probe2 = static_cast<float>(display.readPixel(x2, y2));
  if (s.probe1 != 0 || s.probe2 != 0) {
    s.playerX -= dx;
    s.playerY -= dy;
    return;
  }

  // The limits lie beyond the border; the drawn walls stop the figure before them.
  bool limited = false;
  // clang-format off
  switch (direction) {
    case Direction::up: if (s.playerY < 20) s.playerY = 20, limited = true; break;
    case Direction::down: if (s.playerY > 275) s.playerY = 275, limited = true; break;
    case Direction::right: if (s.playerX > 480) s.playerX = 480, limited = true; break;
    case Direction::left: if (s.playerX < 20) s.playerX = 20, limited = true; break;
  }
  // clang-format on
  if (limited) return;

  const BlockImage& figure = game.sprites[PictureId::playerWalk];
  display.stampBlock(static_cast<int>(oldX), static_cast<int>(oldY), figure);
  display.stampBlock(x, y, figure);
}

}  // namespace karpo
