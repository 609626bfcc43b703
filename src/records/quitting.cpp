// Saving the chosen player's slot, and the orderly end of the program.
#include "records/records.h"
#include "records/records_storage.h"

namespace karpo {

SlotSave recordToSave(const Game& game) {
  // The name goes back in the 20-byte form it was loaded in; the totals widen exactly.
  return {static_cast<int>(game.state.slotNumber),
          PlayerRecord{game.state.playerName, static_cast<double>(game.state.totalWins),
                       static_cast<double>(game.state.totalLosses)}};
}

void saveRecord(Game& game) {
  const SlotSave save = recordToSave(game);
  RecordsAccess access(*game.records);
  access.records().writeSlot(save.slot, save.record);
  access.close();
}

Step quitGame(Game& game) {
  game.screen = Screen::quit;
  game.display.clearScreen(ClearMode::all);
  if (game.playerChosen) saveRecord(game);
  return Step::ended;
}

}  // namespace karpo
