// Meeting the enemies and taking the stairs.
#include "dungeon/dungeon.h"
#include "shell/pacing.h"

namespace karpo {
namespace {

Screen meet(GameState& s, float step) {
  s.contactStep = step;
  s.contact += s.contactStep;
  if (s.contact >= 3) s.contact = 3;
  return Screen::battle;
}

}  // namespace

Screen testEncounters(Game& game) {
  GameState& s = game.state;
  // Enemy A: once the player is within its columns, the pass ends here whatever its rows say.
  if (s.playerX > s.enemyAX - 10 && s.playerX < s.enemyAX + 10) {
    if (s.playerY > s.enemyAY - 10 && s.playerY < s.enemyAY + 10) return meet(s, 1);
    return Screen::mainLoop;
  }
  // Enemy B reaches one pixel further to the right, above and below.
  if (s.playerX > s.enemyBX - 10 && s.playerX <= s.enemyBX + 10) {
    if (s.playerY >= s.enemyBY - 10 && s.playerY <= s.enemyBY + 10) return meet(s, 2);
    return Screen::mainLoop;
  }
  if (s.contact == 3 && s.playerX == s.stairsX && s.playerY == s.stairsY) {
    s.contact = 4;
    return changeFloor(game);
  }
  return Screen::mainLoop;
}

Screen changeFloor(Game& game) {
  GameState& s = game.state;
  game.display.wait(kFloorChangePause.milliseconds);
  s.contactStep = 0;
  s.floor += 1;
  s.contact = 0;
  s.playerX = 25;
  s.playerY = 25;
  if (s.floor == 6) return Screen::finalResults;
  return Screen::startFloor;
}

}  // namespace karpo
