// karpo in a window.
#include <cstdio>
#include <cstdlib>

#include "host/sdl_host.h"
#include "host/window.h"
#include "records/records_error.h"
#include "shell/game.h"
#include "shell/random.h"

namespace karpo {

namespace {

// How long a records failure's message stays in view when no key is pressed.
constexpr int kFailureShownMs = 5000;

}  // namespace

int runWindow(const WindowOptions& options) {
  const double startMs = steadyMilliseconds();
  Display display;
  std::string error;
  auto host = SdlHost::open(display, options, error);
  if (!host) {
    std::fprintf(stderr, "karpo: %s\n", error.c_str());
    return 1;
  }
  if (!options.recordFile.empty() && !host->recordTo(options.recordFile, error)) {
    std::fprintf(stderr, "karpo: %s\n", error.c_str());
    return 1;
  }
  RandomGenerator random;
  Game game(display, random);
  if (const char* timing = std::getenv("KARPO_TIMING"); timing && *timing && *timing != '0')
    host->timeFirstFrame(startMs, steadyMilliseconds());
  try {
    return runGame(game);
  } catch (const RecordsError& failure) {
    // The game has put the message on the text layer; the player gets to read it.
    std::fprintf(stderr, "karpo: %s (%s)\n", failure.what(), failure.detail().c_str());
    host->holdPicture(kFailureShownMs);
    return 1;
  }
}

}  // namespace karpo
