// Building the sprite bank and laying the brick backdrop, at every game start.
#pragma once

#include "core/game.h"

namespace karpo {

void buildSpriteBank(Game& game);  // active page 0, shown page 1
void drawBackdrop(Game& game);     // active page 0, bank built

}  // namespace karpo
