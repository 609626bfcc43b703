// The game as one context: the state record, the display, the random generator, the sprite bank and
// where the records file lives. Screens hand over to each other by returning the next screen to the
// loop in runGame, never by calling it, so no chain of battles, floors and restarts grows the stack.
#pragma once

#include <string>

#include "display/display.h"
#include "pictures/sprite_bank.h"
#include "shell/game_state.h"
#include "shell/random.h"

namespace karpo {

// Where control goes next.
enum class Screen {
  startUp,       // title, sprite bank, palette, backdrop, seeding, player selection
  startFloor,    // draw the current floor and its figures
  mainLoop,      // one pass of the main loop
  battle,        // a janken battle with the enemy just met
  changeFloor,   // the stairs: pause, then the next floor or the final results
  finalResults,  // the closing scene after floor 5
  quit,          // the orderly end: clear, save the chosen player's slot, exit status 0
  ended,         // the program is over
};

// What the player is looking at, as the snapshots name it.
enum class Scene { title, records, floor, battle, results, quit };
const char* sceneName(Scene scene);

struct Game {
  Game(Display& d, RandomGenerator& r) : display(d), random(r) {}

  Display& display;
  RandomGenerator& random;
  GameState state;
  SpriteBank sprites;
  Scene scene = Scene::title;
  bool playerChosen = false;            // a player has been chosen in this run: quitting saves
  std::string recordsPath = "karpo.dat";
};

// Runs the game from the title to its end; returns the exit status (0 after quitting). A records file
// failure is shown on the text layer and then thrown on as RecordsError.
int runGame(Game& game);

// Runs one screen and returns the one that comes next.
Screen runScreen(Game& game, Screen screen);

}  // namespace karpo
