// karpo in a window.
#include <cstdio>
#include <cstdlib>

#include "host/shared/clock_text.h"
#include "host/desktop/exit_status.h"
#include "host/desktop/options_paths.h"
#include "host/desktop/printable.h"
#include "host/shared/real_time.h"
#include "host/desktop/recording_host.h"
#include "host/window/desktop_home.h"
#include "host/window/sdl_host.h"
#include "host/window/sdl_window.h"
#include "host/window/settings.h"
#include "shell/session.h"

namespace karpo {

namespace {

// How long a records failure's message stays in view when no key is pressed.
constexpr int kFailureShownMs = 5000;

}  // namespace

int runWindow(const WindowOptions& given) {
  const double startMs = steadyMilliseconds();
  SettingsFile settings(configDirectory() / "karpo.conf");
  const WindowOptions options = applySettings(settings.load(), given);
  std::string error;
  // From a terminal the records stay in the current directory; the desktop's menu entry keeps
  // them, and the pictures, in the desktop's places.
  std::string recordsPath = "karpo.dat";
  std::filesystem::path picturesDir;
  if (options.desktop) {
    const std::optional<DesktopHome> home = desktopHome(error);
    if (!home) {
      tell("cannot make the directory for the records: " + error);
      return kExitFailure;
    }
    recordsPath = home->recordsFile.string();
    picturesDir = home->picturesDir;
  }
  if (!options.recordsFile.empty()) recordsPath = options.recordsFile;
  // A recording over the records file would wipe every player's record: refused before anything
  // is opened.
  if (!options.recordFile.empty() && namesSameFile(options.recordFile, recordsPath)) {
    tell("--record " + options.recordFile + " names the records file " + recordsPath +
         "; record into another file");
    return kExitUsage;
  }

  GameSession session;
  session.game().recordsPath = recordsPath;
  auto host = SdlHost::open(session.display(), options, error);
  if (!host) {
    tell(error);
    return kExitFailure;
  }
  host->savePicturesIn(picturesDir);
  host->rememberSettingsIn(&settings, options.fullscreen ? options.scale : host->screen().wholeScale());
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
  const int status = finishGame(end);
  // A recording that is not whole is a failure too, though the game itself ended well.
  if (recorder && !recorder->finish() && status == kExitQuit) return kExitFailure;
  return status;
}

}  // namespace karpo
