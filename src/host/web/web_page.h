// The game as the page around it sees it, from one game to the next: the player's slot kept at once
// when the tab goes away, a new game on the page's word (play again, records loaded), the running
// game's host for the measuring script. The page asks for these through page_bridge.cpp.
#pragma once

#include "host/shared/real_time_host.h"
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

// The tab is going away: the chosen player's slot, written as a save writes it, at once. The game's
// own saves wait for the slot's lock; this write cannot wait (the page may be gone before a lock is
// granted), and needs none: the slot is one storage entry replaced whole, so no page ever reads it
// half written. A Stored, or 0 when there is nothing to write (no player chosen, or the game is over
// and has saved or failed, or it plays against a copy of the records).
int keepPlayerSlotNow();

// Records were loaded: the running game ends at its next wait without writing its player's slot over
// them. False when no game was running (the next one reads the new records).
bool endForNewRecords();

// The real-time host of the game running, or none between games.
void setRunningHost(RealTimeHost* host);
RealTimeHost* runningHost();

}  // namespace karpo
