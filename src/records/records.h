// The records screen, the final results and quitting.
#pragma once

#include "core/game.h"
#include "records/slot_format.h"

namespace karpo {

// The records screen: Step::startFloor once a player is chosen, Step::quit on "q".
Step selectPlayer(Game& game);
// The closing scene after floor 5: Step::startUp after "g" (saved, restart), Step::quit on "q".
Step showFinalResults(Game& game);
// What a save writes: the chosen player's slot, the name as it was loaded and the running totals.
struct SlotSave {
  int slot = 0;
  PlayerRecord record;
};
SlotSave recordToSave(const Game& game);
// Writes the chosen player's slot with the running totals.
void saveRecord(Game& game);
// Clears the screen, saves the chosen player's slot if there is one; Step::ended.
Step quitGame(Game& game);

}  // namespace karpo
