// karpo in the browser: the game as it is, on the page's canvas, with its records in the browser's
// storage.
#include <emscripten.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "display/composer_detail.h"

#include "host/shared/clock_text.h"
#include "host/shared/real_time_game.h"
#include "records/records_error.h"
#include "shell/session.h"

#include "host/web/stepped_host.h"
#include "host/web/web_page.h"
#include "host/web/web_platform.h"
#include "host/web/web_records.h"
#include "host/web/web_replay.h"

// The page's address: "stepped" (stepped_host.h) and "clock=HH:MM:SS.CC", what the clock reads at
// game time 0, as the headless runner's --clock.
// clang-format off
EM_JS(int, karpo_query_flag, (const char* name), {
  return new URLSearchParams(location.search).has(UTF8ToString(name)) ? 1 : 0;
});
EM_JS(int, karpo_query_value, (const char* name, char* out, int capacity), {
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (v === null) return 0;
  stringToUTF8(v, out, capacity);
  return 1;
});

EM_JS(void, karpo_game_ended, (int status, const char* message), {
  Module.karpo.gameEnded(status, UTF8ToString(message));
});
// clang-format on

namespace {

karpo::WebPlatform* thePlatform = nullptr;

}  // namespace

// The game time so far, for the measuring script (tools/measure_web.sh).
extern "C" EMSCRIPTEN_KEEPALIVE double karpo_game_time() {
  return thePlatform ? static_cast<double>(thePlatform->realTime().gameTime()) : 0;
}

// Milliseconds that composing the current picture `frames` times takes on the composer's plain path
// (0) or its SIMD path (1), for the measuring script.
extern "C" EMSCRIPTEN_KEEPALIVE double karpo_compose_ms(int simd, int frames) {
  if (!thePlatform) return -1;
  static std::vector<std::uint32_t> out(karpo::kPagePixels);
  const auto path = simd ? karpo::detail::ComposerPath::ssse3 : karpo::detail::ComposerPath::plain;
  const double start = emscripten_get_now();
  for (int i = 0; i < frames; ++i)
    karpo::detail::composeFrameWith(thePlatform->realTime().display(), out.data(), karpo::kPageWidth, path);
  return emscripten_get_now() - start;
}

int main() try {
  std::optional<karpo::TimeOfDay> clock;
  char clockText[32];
  if (karpo_query_value("clock", clockText, sizeof clockText)) {
    clock = karpo::parseClockText(clockText);
    if (!clock) {
      karpo_game_ended(2, "the clock in the address must read HH:MM:SS.CC");
      return 2;
    }
  }
  if (const std::string strange = karpo::strangeStorageEntries(); !strange.empty())
    karpo::sayOnPage(strange.c_str());

  karpo::PageRecords records;
  const bool steppedPlay = karpo_query_flag("stepped") != 0;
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
    std::optional<karpo::SteppedHost> stepped;
    if (steppedPlay) stepped.emplace(session.display(), platform.realTime());
    // Every game's keys are recorded, as --record writes them, for the page's "download recording".
    karpo::StringSink keys;
    game->start(platform.realTime(),
                stepped ? static_cast<karpo::DisplayHost&>(*stepped) : platform.realTime(), &keys,
                "the recording", clock);
    const karpo::PageRecording pageRecording(keys, *game->recorder());  // the last game's once done
    thePlatform = &platform;
    const karpo::PageGame page(session, game->againstCopy());
    const karpo::GameEnd end = game->run();
    thePlatform = nullptr;
    if (page.restartAsked()) continue;
    // The game has put a failure's message on the text layer; the page says it too.
    platform.realTime().presentNow();
    karpo_game_ended(end.failed() ? 1 : 0, end.failed() ? end.describe().c_str() : "");
    karpo::waitForPlayAgain();
  }
} catch (const std::exception& e) {
  karpo_game_ended(1, e.what());
  return 1;
} catch (...) {
  karpo_game_ended(1, "the game stopped on an unknown failure");
  return 1;
}
