// The one loop of the game: every screen returns the one that comes next.
#include "battle/battle.h"
#include "display/shift_jis.h"
#include "dungeon/dungeon.h"
#include "records/records.h"
#include "records/records_error.h"
#include "shell/game.h"
#include "shell/screens.h"

namespace karpo {

const char* sceneName(Scene scene) {
  switch (scene) {
    case Scene::title: return "title";
    case Scene::records: return "records";
    case Scene::floor: return "floor";
    case Scene::battle: return "battle";
    case Scene::results: return "results";
    case Scene::quit: return "quit";
  }
  return "title";
}

Screen runScreen(Game& game, Screen screen) {
  switch (screen) {
    case Screen::startUp: return startUp(game);
    case Screen::startFloor: return startFloor(game);
    case Screen::mainLoop: return mainLoopPass(game);
    case Screen::battle: return runBattle(game);
    case Screen::changeFloor: return changeFloor(game);
    case Screen::finalResults: return showFinalResults(game);
    case Screen::quit: return quitGame(game);
    case Screen::ended: break;
  }
  return Screen::ended;
}

namespace {

// A records file failure ends the game: its message stands on a line of its own.
void showRecordsFailure(Display& display, const RecordsError& error) {
  if (display.cursorColumn() != 1) display.printText("", LineEnd::yes);
  display.printText(sjis(error.what()), LineEnd::yes);
}

}  // namespace

int runGame(Game& game) {
  Screen screen = Screen::startUp;
  while (screen != Screen::ended) {
    try {
      screen = runScreen(game, screen);
    } catch (const QuitRequest&) {
      // The window was closed or a signal came: whatever screen was running is abandoned (a battle's
      // counts only reach the totals at its end) and the game quits in order.
      screen = screen == Screen::quit ? Screen::ended : Screen::quit;
    } catch (const RecordsError& error) {
      showRecordsFailure(game.display, error);
      throw;
    }
  }
  return 0;
}

}  // namespace karpo
