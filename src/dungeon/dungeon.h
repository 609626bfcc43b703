// The five floors: their drawing, the player's walk, the wandering enemies, encounters and stairs.
#pragma once

#include "shell/game.h"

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

// Screen::mainLoop when nothing happens, Screen::battle after an encounter, or what changeFloor leads to.
Screen testEncounters(Game& game);
// Screen::startFloor for floors 2..5, Screen::finalResults after floor 5.
Screen changeFloor(Game& game);

}  // namespace karpo
