// One pass of the main loop, the player's walk on a floor.
#include "core/pacing.h"
#include "dungeon/dungeon.h"

namespace karpo {

Step mainLoopPass(Game& game) {
  GameState& s = game.state;
  // The pace of the loop: one short pause per pass keeps the wandering enemies watchable.
  game.display.wait(kMainLoopPassMs);

  s.lastKey = game.display.pollKey();
  s.roll = static_cast<float>(game.random.drawInRange(30));  // every pass, the quitting one too
  if (s.lastKey.is("q")) return Step::quit;

  if (s.lastKey == KeyText::special(kCodeUp)) movePlayer(game, Direction::up);
  if (s.lastKey == KeyText::special(kCodeDown)) movePlayer(game, Direction::down);
  if (s.lastKey == KeyText::special(kCodeRight)) movePlayer(game, Direction::right);
  if (s.lastKey == KeyText::special(kCodeLeft)) movePlayer(game, Direction::left);

  moveEnemies(game);
  return testEncounters(game);
}

}  // namespace karpo
