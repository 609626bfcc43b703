// Until the battle is built, meeting an enemy counts as a won battle.
#include "battle/battle.h"

namespace karpo {

Screen runBattle(Game& game) {
  game.scene = Scene::battle;
  return Screen::startFloor;
}

}  // namespace karpo
