// Meeting the enemies and taking the stairs.
#include "core/pacing.h"
#include "dungeon/dungeon.h"

namespace karpo {
namespace {

Step meet(GameState& s, float step) {
  s.contactStep = step;
  s.contact += s.contactStep;
  if (s.contact >= contact::both) s.contact = contact::both;
  return Step::battle;
}

}  // namespace

Step testEncounters(Game& game) {
  GameState& s = game.state;
  // Enemy A: once the player is within its columns, the pass ends here whatever its rows say.
  if (s.playerX > s.enemyAX - 10 && s.playerX < s.enemyAX + 10) {
    if (s.playerY > s.enemyAY - 10 && s.playerY < s.enemyAY + 10) return meet(s, contact::enemyA);
    return Step::mainLoop;
  }
  // Enemy B reaches one pixel further to the right, above and below.
  if (s.playerX > s.enemyBX - 10 && s.playerX <= s.enemyBX + 10) {
    if (s.playerY >= s.enemyBY - 10 && s.playerY <= s.enemyBY + 10) return meet(s, contact::enemyB);
    return Step::mainLoop;
  }
  if (s.contact == contact::both && s.playerX == s.stairsX && s.playerY == s.stairsY) {
    s.contact = contact::stairs;
    return Step::changeFloor;
  }
  return Step::mainLoop;
}

Step changeFloor(Game& game) {
  GameState& s = game.state;
  game.display.wait(kFloorChangePause.milliseconds);
  s.contactStep = 0;
  s.floor += 1;
  s.contact = contact::none;
  s.putPlayerAtStart();
  if (s.floor == 6) return Step::finalResults;
  return Step::startFloor;
}

}  // namespace karpo
