// The game as the page around it sees it (web_page.h).
#include "host/web/web_page.h"

#include <emscripten.h>

#include <cstdint>

#include "host/shared/key_repeat.h"
#include "host/web/web_records.h"
#include "records/records.h"

// The page's side (pre.js, lifecycle.js).
// The JavaScript inside stays as written.
// clang-format off

EM_JS(void, karpo_name_line, (int shown), { Module.karpo.nameLine(shown !== 0); });
EM_JS(void, karpo_game_started, (), { Module.karpo.gameStarted(); });
EM_ASYNC_JS(void, karpo_wait_play_again, (), { await Module.karpo.playAgainAsked(); });
EM_JS(void, karpo_status, (const char* text), { Module.karpo.status(UTF8ToString(text)); });
EM_JS(void, karpo_records_loaded, (), { Module.karpo.recordsLoaded(); });
// clang-format on

namespace karpo {

namespace {

GameSession* playing = nullptr;
bool restarting = false;
bool nameLineShown = false;
bool playingCopy = false;  // against a copy of the records: nothing of it is kept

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
  if (shown == nameLineShown) return;
  nameLineShown = shown;
  karpo_name_line(shown ? 1 : 0);
}

void waitForPlayAgain() { karpo_wait_play_again(); }

void sayOnPage(const char* text) { karpo_status(text); }

void startAgainFromTitle() { karpo_records_loaded(); }

}  // namespace karpo

extern "C" {

// The tab is going away: the chosen player's slot, written as a save writes it, at once. The game's
// own saves wait for the slot's lock; this write cannot wait (the page may be gone before a lock is
// granted), and needs none: the slot is one storage entry replaced whole, so no page ever reads it
// half written. 1 written, 0 nothing to write (no player chosen, or the game is over and has saved
// or failed, or it plays against a copy of the records), -1 no room, -2 the storage failed.
EMSCRIPTEN_KEEPALIVE int karpo_save_now() {
  if (karpo::playing == nullptr || karpo::playing->ended() || !karpo::playing->game().playerChosen) return 0;
  if (karpo::playingCopy) return 0;
  const karpo::SlotSave save = karpo::recordToSave(karpo::playing->game());
  return karpo::keepSlotNow(save.slot, save.record);
}

// Records were loaded: the running game ends at its next wait without writing its player's slot
// over them. 1 when a game was running, 0 when none was (the next one reads the new records).
EMSCRIPTEN_KEEPALIVE int karpo_restart() {
  if (karpo::playing == nullptr || karpo::playing->ended()) return 0;
  karpo::playing->game().playerChosen = false;
  karpo::restarting = true;
  karpo::playing->display().requestQuit();
  return 1;
}

// The pace of a held key: 0 the first repeat's delay, 1 the interval after it, in milliseconds.
EMSCRIPTEN_KEEPALIVE int karpo_key_repeat_ms(int which) {
  return which == 0 ? karpo::kKeyRepeatDelayMs : karpo::kKeyRepeatIntervalMs;
}

}  // extern "C"
