// The body of the game's one loop (GameSession::run): every step returns the one that comes next.
#include "battle/battle.h"
#include "display/shift_jis.h"
#include "dungeon/dungeon.h"
#include "records/records.h"
#include "records/records_error.h"
#include "shell/flow.h"

namespace karpo {

Step runStep(Game& game, Step step) {
  switch (step) {
    case Step::startUp: return startUp(game);
    case Step::selectPlayer: return selectPlayer(game);
    case Step::startFloor: return startFloor(game);
    case Step::mainLoop: return mainLoopPass(game);
    case Step::battle: return runBattle(game);
    case Step::changeFloor: return changeFloor(game);
    case Step::finalResults: return showFinalResults(game);
    case Step::quit: return quitGame(game);
    case Step::ended: break;
  }
  return Step::ended;
}

namespace {

// A records file failure ends the game: its message stands on a line of its own.
void showRecordsFailure(Display& display, const RecordsError& error) {
  if (display.cursorColumn() != 1) display.printText("", LineEnd::yes);
  display.printText(sjis(error.what()), LineEnd::yes);
}

}  // namespace

Step takeTurn(Game& game, Step step, GameEnd& end) {
  try {
    return runStep(game, step);
  } catch (const QuitRequest&) {
    // The window was closed or a signal came: whatever step was running is abandoned (a battle's
    // counts only reach the totals at its end) and the game quits in order.
    return step == Step::quit ? Step::ended : Step::quit;
  } catch (const RecordsError& error) {
    showRecordsFailure(game.display, error);
    end = GameEnd{GameEnd::Reason::recordsFailure, error.what(), error.detail()};
    return Step::ended;
  }
}

}  // namespace karpo
