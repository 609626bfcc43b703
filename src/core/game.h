// The game as one context: the state record, the display, the random generator, the sprite bank and
// where the records are kept. Every step of the game reads and writes it; none owns it.
#pragma once

#include <string>

#include "core/game_state.h"
#include "core/random.h"
#include "core/sprite_bank.h"
#include "display/display.h"

namespace karpo {

class RecordsStorage;  // records/records_storage.h

// A step of the game's flow. Each step returns the one that comes next to the one loop that runs
// them (GameSession::run), never calling it, so no chain of battles, floors and restarts grows the stack.
enum class Step {
  startUp,       // title, sprite bank, palette, backdrop, seeding
  selectPlayer,  // the records screen: choose or register a player
  startFloor,    // draw the current floor and its figures
  mainLoop,      // one pass of the main loop
  battle,        // a janken battle with the enemy just met
  changeFloor,   // the stairs: pause, then the next floor or the final results
  finalResults,  // the closing scene after floor 5
  quit,          // the orderly end: clear, save the chosen player's slot, exit status 0
  ended,         // the program is over
};

// What the player is looking at, as the snapshots name it.
enum class Screen { title, records, floor, battle, results, quit };
const char* screenName(Screen screen);

struct Game {
  Game(Display& d, RandomGenerator& r) : display(d), random(r) {}

  Display& display;
  RandomGenerator& random;
  GameState state;
  SpriteBank sprites;
  Screen screen = Screen::title;      // what the player is looking at
  bool playerChosen = false;          // a player has been chosen in this run: quitting saves
  RecordsStorage* records = nullptr;  // the session's (shell/session.h); the records steps use it
};

}  // namespace karpo
