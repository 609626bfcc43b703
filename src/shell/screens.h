// The spine's own screens: the start-up with its title, the floor start and one main-loop pass.
// Each returns the screen that comes next; runScreen in runGame's loop runs it.
#pragma once

#include "shell/game.h"

namespace karpo {

// The title screen: drawn and shown on page 1, then drawing goes on to the hidden page 0.
void showTitle(Game& game);
// Fresh state, title, sprite bank, palette, backdrop, seeding, then the records screen.
Screen startUp(Game& game);
// Clears the text, shows page 0, draws the floor, its label and its figures; Screen::mainLoop.
Screen startFloor(Game& game);
// One pass of the main loop: key, roll, quit, the player's step, the enemies' step, the encounters.
Screen mainLoopPass(Game& game);

// The credit line of the title screen, at row 24, column 65.
inline constexpr const char* kTitleCredit = "(C) karpo devs";

}  // namespace karpo
