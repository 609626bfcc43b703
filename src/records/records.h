// The records screen, the final results and quitting.
#pragma once

#include "shell/game.h"

namespace karpo {

// The records screen: Screen::startFloor once a player is chosen, Screen::quit on "q".
Screen selectPlayer(Game& game);
// The closing scene after floor 5: Screen::startUp after "g" (saved, restart), Screen::quit on "q".
Screen showFinalResults(Game& game);
// Writes the chosen player's slot with the running totals.
void saveRecord(Game& game);
// Clears the screen, saves the chosen player's slot if there is one; Screen::ended.
Screen quitGame(Game& game);

}  // namespace karpo
