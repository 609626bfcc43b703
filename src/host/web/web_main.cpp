// karpo in the browser: the game as it is, on the page's canvas, with its records in the browser's
// storage.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "host/shared/clock_text.h"
#include "host/shared/real_time_game.h"
#include "records/records_error.h"
#include "shell/session.h"

#include "host/web/page_bridge.h"
#if KARPO_PAGE_TESTS
#include "host/web/stepped_host.h"
#include "host/web/test_bridge.h"
#endif
#include "host/web/web_page.h"
#include "host/web/web_platform.h"
#include "host/web/web_records.h"
#include "host/web/web_replay.h"

// The page's address may have "clock=HH:MM:SS.CC", what the clock reads at game time 0, as the
// headless runner's --clock; the test build's, "stepped" too (stepped_host.h).
int main() try {
  std::optional<karpo::TimeOfDay> clock;
  char clockText[32];
  if (karpo_query_value("clock", clockText, sizeof clockText)) {
    clock = karpo::parseClockText(clockText);
    if (!clock) {
      karpo_game_ended(static_cast<int>(karpo::Ended::badAddress),
                       "the clock in the address must read HH:MM:SS.CC");
      return 2;
    }
  }
  if (const std::string strange = karpo::strangeStorageEntries(); !strange.empty())
    karpo::sayOnPage(strange.c_str());

  karpo::PageRecords records;
#if KARPO_PAGE_TESTS
  const bool steppedPlay = karpo_query_flag("stepped") != 0;
#endif
  karpo::fetchAddressedRecording();
  // One game after another: the page starts the next one (play again, records loaded, a recording
  // to watch).
  for (;;) {
    // A recording is watched against a copy of the records: watching never changes them.
    std::optional<karpo::RealTimeGame> game;
    try {
      game.emplace(records, karpo::takeRecordingToWatch());
    } catch (const karpo::RecordsError& failure) {
      karpo::sayOnPage((std::string("The recording cannot be watched: ") + failure.what()).c_str());
      game.emplace(records, std::nullopt);
    }
    karpo::GameSession& session = game->session();
    karpo::WebPlatform platform(session.display());
#if KARPO_PAGE_TESTS
    std::optional<karpo::SteppedHost> stepped;
    if (steppedPlay) stepped.emplace(session.display(), platform.realTime());
    karpo::DisplayHost& played = stepped ? static_cast<karpo::DisplayHost&>(*stepped) : platform.realTime();
#else
    karpo::DisplayHost& played = platform.realTime();
#endif
    // Every game's keys are recorded, as --record writes them, for the page's "download recording".
    karpo::StringSink keys;
    game->start(platform.realTime(), played, &keys, "the recording", clock);
    const karpo::PageRecording pageRecording(keys, *game->recorder());  // the last game's once done
    karpo::setRunningHost(&platform.realTime());
    const karpo::PageGame page(session, game->againstCopy());
    const karpo::GameEnd end = game->run();
    karpo::setRunningHost(nullptr);
    if (page.restartAsked()) continue;
    // A recording that ended with its game's own quit leaves its last picture in view (the quit
    // has cleared the screen), the replay said to be over, until the viewer starts a game.
    karpo::RealTimeHost& host = platform.realTime();
    const bool recordingQuit =
        !end.failed() && game->watching() && host.endedByRecording() && !host.quitAsked();
    // The game has put a failure's message on the text layer; the page says it too.
    if (!recordingQuit) host.presentNow();
    karpo_game_ended(static_cast<int>(end.failed() ? karpo::Ended::failed : karpo::Ended::over),
                     end.failed() ? end.describe().c_str() : "");
    if (recordingQuit) host.replayQuit();
    karpo::waitForPlayAgain();
  }
} catch (const std::exception& e) {
  karpo_game_ended(static_cast<int>(karpo::Ended::failed), e.what());
  return 1;
} catch (...) {
  karpo_game_ended(static_cast<int>(karpo::Ended::failed), "the game stopped on an unknown failure");
  return 1;
}
