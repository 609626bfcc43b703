// The game as the page around it sees it (web_page.h).
#include "host/web/web_page.h"

#include "host/web/page_bridge.h"
#include "host/web/web_records.h"
#include "records/records.h"

namespace karpo {

namespace {

// Set only between a PageGame's constructor and destructor and not owned here; it is null between
// games, so the functions below test it before use.
GameSession* playing = nullptr;
bool restarting = false;
bool nameLineShown = false;
bool playingCopy = false;  // against a copy of the records: nothing of it is kept
RealTimeHost* runningHost_ = nullptr;

}  // namespace

PageGame::PageGame(GameSession& session, bool againstCopy) {
  playing = &session;
  playingCopy = againstCopy;
  restarting = false;
  nameLineShown = false;
  karpo_game_started();
}

PageGame::~PageGame() { playing = nullptr; }

bool PageGame::restartAsked() const { return restarting; }

void showNameLine(bool shown) {
  // Called for every picture presented, so the page hears only of changes; each new PageGame
  // starts again from false.
  if (shown == nameLineShown) return;
  nameLineShown = shown;
  karpo_name_line(shown ? 1 : 0);
}

void waitForPlayAgain() { karpo_wait_play_again(); }

void sayOnPage(const char* text) { karpo_status(text); }

void startAgainFromTitle() { karpo_start_again(); }

int keepPlayerSlotNow() {
  if (playing == nullptr || playing->ended() || !playing->game().playerChosen) return 0;
  if (playingCopy) return 0;
  const SlotSave save = recordToSave(playing->game());
  return static_cast<int>(keepSlotNow(save.slot, save.record));
}

bool endForNewRecords() {
  if (playing == nullptr || playing->ended()) return false;
  // With no player chosen, keepPlayerSlotNow also returns 0 from here on, so the old game's record
  // cannot land on the loaded ones while the quit is still pending.
  playing->game().playerChosen = false;
  // Makes main's loop go straight to the next game, without the end message or the wait for play
  // again.
  restarting = true;
  playing->display().requestQuit();
  return true;
}

void setRunningHost(RealTimeHost* host) { runningHost_ = host; }

RealTimeHost* runningHost() { return runningHost_; }

}  // namespace karpo
