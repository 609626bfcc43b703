// The wandering enemies: on 4 passes in 30 each enemy still on the floor tries a 5-pixel step.
#include "dungeon/enemy_steps.h"

namespace karpo {

// With no enemy met, rolls 1..4 move A and 5..8 move B, each through kOrder: a 6 gives B to the
// left. Once one is met, only 1..4 count and they move the other, so the remaining enemy keeps its
// four chances.
std::optional<EnemyStep> enemyStepFor(float met, float roll) {
  static constexpr Direction kOrder[] = {Direction::right, Direction::left, Direction::down, Direction::up};
  if (roll < 1 || roll >= 9) return std::nullopt;
  const int r = static_cast<int>(roll);
  if (met == contact::none) return EnemyStep{r <= 4 ? Enemy::a : Enemy::b, kOrder[(r - 1) % 4]};
  if (r > 4) return std::nullopt;
  if (met == contact::enemyA) return EnemyStep{Enemy::b, kOrder[r - 1]};
  if (met == contact::enemyB) return EnemyStep{Enemy::a, kOrder[r - 1]};
  return std::nullopt;
}

// Both early returns agree with enemyStepFor, which also gives nothing for these cases.
void moveEnemies(Game& game) {
  if (game.state.roll >= 9) return;
  if (game.state.contact == contact::both) return;
  if (const auto step = enemyStepFor(game.state.contact, game.state.roll))
    moveEnemy(game, step->enemy, step->direction);
}

void moveEnemy(Game& game, Enemy enemy, Direction direction) {
  Display& display = game.display;
  GameState& s = game.state;
  // References into the game state, so one body serves both enemies and the step is written
  // directly.
  float& ex = enemy == Enemy::a ? s.enemyAX : s.enemyBX;
  float& ey = enemy == Enemy::a ? s.enemyAY : s.enemyBY;
  // Kept because the redraw stamps the old place as well as the new one.
  const float oldX = ex, oldY = ey;

  // One probe on the leading side: right and down one pixel past the figure, left and up at the
  // new top-left pixel.
  float dx = 0, dy = 0;
  switch (direction) {
    case Direction::right: dx = 5; break;
    case Direction::left: dx = -5; break;
    case Direction::down: dy = 5; break;
    case Direction::up: dy = -5; break;
  }
  ex += dx;
  ey += dy;
  const int x = static_cast<int>(ex), y = static_cast<int>(ey);
  int px = x, py = y;
  if (direction == Direction::right) px = x + 10;
  if (direction == Direction::down) py = y + 10;
  // Read before anything is redrawn. Any colour other than 0 blocks the step, and the position is
  // then put back.
  s.probe1 = static_cast<float>(display.readPixel(px, py));
  if (s.probe1 != 0) {
    ex -= dx;
    ey -= dy;
    return;
  }

  bool limited = false;
  // clang-format off
  switch (direction) {
    case Direction::right: if (ex > 480) ex = 480, limited = true; break;
    case Direction::left: if (ex < 20) ex = 20, limited = true; break;
    case Direction::down: if (ey > 270) ey = 270, limited = true; break;
    case Direction::up: if (ey < 20) ey = 20, limited = true; break;
  }
  // clang-format on
  if (limited) return;

  // Reached only by a step that was neither blocked nor limited, so x and y still match the
  // position in the state.
  const BlockImage& figure = game.sprites[PictureId::enemyFigure];
  display.stampBlock(static_cast<int>(oldX), static_cast<int>(oldY), figure);
  display.stampBlock(x, y, figure);
}

}  // namespace karpo
