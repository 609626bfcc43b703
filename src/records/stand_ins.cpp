// Until the records screen and the closing scene are built, the game plays slot 1 with no throws on
// record and ends after the fifth floor.
#include "records/records.h"
#include "records/records_error.h"

namespace karpo {

const char* recordsFailureMessage(RecordsFailure failure) {
  switch (failure) {
    case RecordsFailure::missingDirectory: return "パス名が見つかりません(ERR=76)";
    case RecordsFailure::noRoomForEntry: return "ファイルが多すぎます(ERR=67)";
    case RecordsFailure::diskFull: return "ディスクに書き込むスペースがありません(ERR=61)";
    case RecordsFailure::locked: return "ファイル･ディスクが書き込み禁止です(ERR=70)";
    case RecordsFailure::other: break;
  }
  return "パス名が不適切です(ERR=75)";
}

Screen selectPlayer(Game& game) {
  game.scene = Scene::records;
  game.display.clearScreen(ClearMode::text);
  game.state.slotNumber = 1;
  game.state.playerName = std::string(20, '\0');
  game.state.totalWins = 0;
  game.state.totalLosses = 0;
  game.playerChosen = true;
  return Screen::startFloor;
}

Screen showFinalResults(Game& game) {
  game.scene = Scene::results;
  return Screen::quit;
}

void saveRecord(Game&) {}

Screen quitGame(Game& game) {
  game.scene = Scene::quit;
  game.display.clearScreen(ClearMode::all);
  if (game.playerChosen) saveRecord(game);
  return Screen::ended;
}

}  // namespace karpo
