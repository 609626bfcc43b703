// karpo in the browser: the game as it is, on the page's canvas, with its records in the browser's
// storage.
#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "display/composer_detail.h"

#include "core/pacing.h"
#include "host/shared/clock_text.h"
#include "records/records_file.h"
#include "shell/session.h"

#include "host/web/web_host.h"
#include "host/web/web_page.h"

// The page's address: "stepped" and "clock=HH:MM:SS.CC" (web_host.h).
EM_JS(int, karpo_query_flag, (const char* name), {
  return new URLSearchParams(location.search).has(UTF8ToString(name)) ? 1 : 0;
});
EM_JS(int, karpo_query_value, (const char* name, char* out, int capacity), {
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (v === null) return 0;
  stringToUTF8(v, out, capacity);
  return 1;
});

// Keeps slot n in the browser's storage, under the slot's lock where the browser has locks,
// waiting up to waitMs for it: 1 kept, 0 another page held the slot all along, -1 no room, -2 the
// storage failed otherwise.
EM_ASYNC_JS(int, karpo_store_slot, (int n, const void* bytes, int size, int waitMs), {
  return await Module.karpo.storeSlot(n, HEAPU8.slice(bytes, bytes + size), waitMs);
});

EM_JS(void, karpo_game_ended, (int status, const char* message), {
  Module.karpo.gameEnded(status, UTF8ToString(message));
});

namespace {

// A slot's write goes to the browser's storage first (what survives the page), then to the copy of
// the file the game reads from.
ssize_t writeSlotToStorage(int fd, const void* data, std::size_t size, off_t offset) {
  const int n = static_cast<int>(offset / static_cast<off_t>(karpo::kSlotSize)) + 1;
  const int kept = karpo_store_slot(n, data, static_cast<int>(size), karpo::kRecordsLockWaitMs);
  if (kept <= 0) {
    errno = kept == 0 ? EAGAIN : kept == -1 ? ENOSPC : EIO;
    return -1;
  }
  return ::pwrite(fd, data, size, offset);
}

karpo::WebHost* theHost = nullptr;

}  // namespace

// The game time so far, for the measuring script (tools/measure_web.sh).
extern "C" EMSCRIPTEN_KEEPALIVE double karpo_game_time() {
  return theHost ? static_cast<double>(theHost->gameTime()) : 0;
}

// Milliseconds that composing the current picture `frames` times takes on the composer's plain path
// (0) or its SIMD path (1), for the measuring script.
extern "C" EMSCRIPTEN_KEEPALIVE double karpo_compose_ms(int simd, int frames) {
  if (!theHost) return -1;
  static std::vector<std::uint32_t> out(karpo::kPagePixels);
  const auto path = simd ? karpo::detail::ComposerPath::ssse3 : karpo::detail::ComposerPath::plain;
  const double start = emscripten_get_now();
  for (int i = 0; i < frames; ++i) karpo::detail::composeFrameWith(theHost->display(), out.data(), karpo::kPageWidth, path);
  return emscripten_get_now() - start;
}

int main() {
  karpo::WebOptions options;
  options.stepped = karpo_query_flag("stepped") != 0;
  char clock[32];
  if (karpo_query_value("clock", clock, sizeof clock)) {
    options.clock = karpo::parseClockText(clock);
    if (!options.clock) {
      karpo_game_ended(2, "the clock in the address must read HH:MM:SS.CC");
      return 2;
    }
  }
  karpo::RecordsFile::setWriteFunction(writeSlotToStorage);

  // One game after another: the page starts the next one (play again, records loaded).
  for (;;) {
    karpo::GameSession session;
    karpo::WebHost host(session.display(), options);
    session.attach(&host);
    theHost = &host;
    const karpo::PageGame page(session);
    const karpo::GameEnd end = session.run();
    theHost = nullptr;
    if (page.restartAsked()) continue;
    // The game has put a failure's message on the text layer; the page says it too.
    host.draw();
    karpo_game_ended(end.failed() ? 1 : 0, end.failed() ? end.describe().c_str() : "");
    karpo::waitForPlayAgain();
  }
}
