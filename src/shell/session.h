// karpo embedded: the one object a host needs to run the game.
//
//   karpo::GameSession session(records);     // a RecordsStorage of the host's (the desktop's file,
//                                            // the page's storage); owns the display, the generator
//                                            // and the game
//   MyHost host(session.display());          // keys in, time passing, the clock (a DisplayHost)
//   session.attach(&host);
//   karpo::GameEnd end = session.run();      // or: while (session.step()) {} and session.end()
//   ... read the picture any time through session.display() (display/composer.h) ...
//
// Running returns how the game ended instead of throwing it at the host: a quit, or a records file
// failure with the message the player read and what the system said. Exceptions of the host's own
// (a script that ended, say) pass through untouched.
#pragma once

#include <string>

#include "core/game.h"
#include "core/random.h"
#include "display/display.h"
#include "records/records_storage.h"

namespace karpo {

struct GameEnd {
  enum class Reason { quit, recordsFailure };
  Reason reason = Reason::quit;
  std::string message;  // the failure's message as the player read it (UTF-8); empty after a quit
  std::string detail;   // what the system said (errno text and the file); may be empty

  bool failed() const { return reason != Reason::quit; }
  // One line for standard error: the message, and the detail in brackets when there is one.
  std::string describe() const;
};

class GameSession {
 public:
  // The game keeps its records in `records`, which outlives the session's game.
  explicit GameSession(RecordsStorage& records) { game_.records = &records; }
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  Display& display() { return display_; }
  const Display& display() const { return display_; }
  Game& game() { return game_; }
  const Game& game() const { return game_; }
  RandomGenerator& random() { return random_; }

  // Where the records are kept from now on: `records`, which outlives the session's game.
  void keepRecordsIn(RecordsStorage& records) { game_.records = &records; }
  // The host that fills the key queue and lets time pass; nullptr detaches it.
  void attach(DisplayHost* host) { display_.attachHost(host); }

  // Runs one step of the game (a screen, a main-loop pass, a battle...); false once the game is over.
  bool step();
  // Runs the game from the title to its end.
  GameEnd run();
  // The game is over (its end is said by end()).
  bool ended() const { return next_ == Step::ended; }
  const GameEnd& end() const { return end_; }

 private:
  Display display_;
  RandomGenerator random_;
  Game game_{display_, random_};
  Step next_ = Step::startUp;
  GameEnd end_;
};

}  // namespace karpo
