// The five floors: their drawing, the player's walk, the wandering enemies, encounters and stairs.
#pragma once

#include "core/game.h"

namespace karpo {

enum class Direction { up, down, right, left };
enum class Enemy { a, b };

void setUpFloor(Game& game);
void parkMetEnemies(Game& game);
void cutStairsRight(Game& game);
void cutStairsBottom(Game& game);

void movePlayer(Game& game, Direction direction);

void moveEnemies(Game& game);
void moveEnemy(Game& game, Enemy enemy, Direction direction);

// The floor start: clears the text, shows page 0, draws the floor, its label and its figures;
// Step::mainLoop.
Step startFloor(Game& game);
// One pass of the main loop: key, roll, quit, the player's step, the enemies' step, the encounters.
Step mainLoopPass(Game& game);

// Step::mainLoop when nothing happens, Step::battle after an encounter, Step::changeFloor on the
// stairs of a cleared floor.
Step testEncounters(Game& game);
// Step::startFloor for floors 2..5, Step::finalResults after floor 5.
Step changeFloor(Game& game);

}  // namespace karpo
