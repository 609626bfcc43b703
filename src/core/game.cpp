/*
 * Turns a screen value into a constant lowercase string that callers need not free.
 */
#include "core/game.h"

namespace karpo {

const char* screenName(Screen screen) {
  switch (screen) {
    case Screen::title: return "title";
    case Screen::records: return "records";
    case Screen::floor: return "floor";
    case Screen::battle: return "battle";
    case Screen::results: return "results";
    case Screen::quit: return "quit";
  }
  // Reached only by a value that matches no enumerator.
  return "title";
}

}  // namespace karpo
