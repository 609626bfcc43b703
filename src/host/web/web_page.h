// The game as the page around it sees it, from one game to the next: the player's slot kept at once
// when the tab goes away, a new game on the page's word (play again, records loaded), the pace of a
// held touch key.
//
// The page calls into the game while the game sleeps (Asyncify has unwound its stack into the
// browser's event loop, so the game's state stands between two steps of its own):
//   karpo_save_now()     the tab is being hidden, closed or reloaded: the chosen player's slot is
//                        written at once with the running totals, the bytes "q" would write
//   karpo_restart()      records were loaded: the running game ends with nothing saved over them,
//                        and a new one starts from the title
//   karpo_key_repeat_ms  the desktop's key repeat, for the touch pad's held keys
#pragma once

#include "shell/session.h"

namespace karpo {

// One game on the page, from its title to its end.
class PageGame {
 public:
  // `againstCopy`: the game plays against a copy of the records (a recording watched), so a tab
  // going away keeps nothing of it.
  explicit PageGame(GameSession& session, bool againstCopy = false);
  ~PageGame();
  PageGame(const PageGame&) = delete;
  PageGame& operator=(const PageGame&) = delete;

  // The page asked for a new game before this one ended (records were loaded).
  bool restartAsked() const;
};

// Whether the game's name line takes typing now (its cursor shown): the page keeps its typing field
// focused only then, so that no caret blinks while the game waits for a digit.
void showNameLine(bool shown);

// After the end of a game: waits until the player asks for another (the page's "play again").
void waitForPlayAgain();

// A line in the page's status.
void sayOnPage(const char* text);

// Records were loaded, or a recording is to be watched: the page ends the running game (or the wait
// after one) and starts a new one from the title.
void startAgainFromTitle();

}  // namespace karpo
