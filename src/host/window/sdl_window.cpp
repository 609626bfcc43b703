// karpo in a window.
#include <cstdio>
#include <cstdlib>

#include "host/common/clock_text.h"
#include "host/common/exit_status.h"
#include "host/common/options_paths.h"
#include "host/common/printable.h"
#include "host/common/real_time.h"
#include "host/common/recording_host.h"
#include "host/window/sdl_host.h"
#include "host/window/sdl_window.h"
#include "shell/session.h"

namespace karpo {

namespace {

// How long a records failure's message stays in view when no key is pressed.
constexpr int kFailureShownMs = 5000;

}  // namespace

int runWindow(const WindowOptions& options) {
  const double startMs = steadyMilliseconds();
  GameSession session;
  // A recording over the records file would wipe every player's record: refused before anything
  // is opened.
  const std::string& records = session.game().recordsPath;
  if (!options.recordFile.empty() && namesSameFile(options.recordFile, records)) {
    tell("--record " + options.recordFile + " names the records file " + records +
         "; record into another file");
    return kExitUsage;
  }
  std::string error;
  auto host = SdlHost::open(session.display(), options, error);
  if (!host) {
    tell(error);
    return kExitFailure;
  }
  if (const char* clock = std::getenv("KARPO_CLOCK"); clock && *clock) {
    if (auto time = parseClockText(clock)) host->startClockAt(*time);
  }
  std::unique_ptr<RecordingHost> recorder;
  if (!options.recordFile.empty()) {
    recorder = RecordingHost::open(*host, options.recordFile, error);
    if (!recorder) {
      tell(error);
      return kExitFailure;
    }
    session.attach(recorder.get());
    host->takePicturesAtPolls([&recorder](const std::string& name) { recorder->pictureTaken(name); });
  }
  if (const char* timing = std::getenv("KARPO_TIMING"); timing && *timing && *timing != '0')
    host->timeFirstFrame(startMs, steadyMilliseconds());
  const GameEnd end = session.run();
  session.attach(host.get());
  // The game has put a failure's message on the text layer; the player gets to read it.
  if (end.failed()) host->holdPicture(kFailureShownMs);
  return finishGame(end);
}

}  // namespace karpo
