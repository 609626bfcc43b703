// karpo in a window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/desktop/exit_status.h"
#include "host/desktop/file_output.h"
#include "host/desktop/options_paths.h"
#include "host/desktop/share_link.h"
#include "host/shared/clock_text.h"
#include "host/shared/printable.h"
#include "host/shared/real_time.h"
#include "host/shared/recording_host.h"
#include "host/shared/scripted_keys.h"
#include "host/window/desktop_home.h"
#include "host/window/sdl_platform.h"
#include "host/window/settings.h"
#include "host/window/window_program.h"
#include "records/records_copy.h"
#include "records/records_error.h"
#include "records/records_file.h"
#include "shell/session.h"

namespace karpo {

namespace {

// How long a records failure's message stays in view when no key is pressed.
constexpr int kFailureShownMs = 5000;
// A recording larger than this is no recording of a game.
constexpr std::uintmax_t kLargestRecording = 64 << 20;

// The key script to watch, read whole and every line understood before the window opens: from the
// file of that name, or when there is none, from the link or fragment `path` is. Nothing, with the
// reason, when it cannot be read or a line is not understood (that line named).
std::optional<std::string> readRecording(const std::string& path, std::string& error) {
  std::error_code ec;
  if (looksLikeLink(path) && !std::filesystem::exists(path, ec)) {
    std::optional<std::string> text = recordingInLink(path, error);
    if (!text) {
      error = "--replay: the link is refused: " + error;
      return std::nullopt;
    }
    if (const std::optional<std::string> bad = firstBadLine(*text)) {
      error = "--replay: the link's recording is refused: " + *bad;
      return std::nullopt;
    }
    return text;
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "--replay " + path + ": not a key script file";
    return std::nullopt;
  }
  if (std::filesystem::file_size(path, ec) > kLargestRecording) {
    error = "--replay " + path + ": too large for a recording";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "--replay " + path + ": cannot be read";
    return std::nullopt;
  }
  if (const std::optional<std::string> bad = firstBadLine(text)) {
    error = "--replay " + path + " " + *bad;
    return std::nullopt;
  }
  return text;
}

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
      sayOnStderr("cannot make the directory for the records: " + error);
      return kExitFailure;
    }
    recordsPath = home->recordsFile.string();
    picturesDir = home->picturesDir;
  }
  if (!options.recordsFile.empty()) recordsPath = options.recordsFile;
  // A recording over the records file would wipe every player's record: refused before anything
  // is opened.
  if (!options.recordFile.empty() && namesSameFile(options.recordFile, recordsPath)) {
    sayOnStderr("--record " + options.recordFile + " names the records file " + recordsPath +
                "; record into another file");
    return kExitUsage;
  }

  RecordsFile recordsFile(recordsPath);
  RecordsStorage* records = &recordsFile;
  std::optional<std::string> recording;
  std::optional<RecordsCopy> recordsCopy;
  if (!options.replayFile.empty()) {
    recording = readRecording(options.replayFile, error);
    if (!recording) {
      sayOnStderr(error);
      return kExitUsage;
    }
    // Watching plays against a copy of the records in memory, unless --records names a file to
    // play against for real; a records file that is not there stays so.
    if (options.recordsFile.empty()) {
      try {
        std::error_code ec;
        if (std::filesystem::exists(recordsPath, ec)) {
          recordsCopy.emplace(recordsFile);
        } else {
          recordsCopy.emplace();
        }
      } catch (const RecordsError& failure) {
        sayOnStderr(failure.what());
        return kExitFailure;
      }
      records = &*recordsCopy;
    }
  }

  GameSession session;
  session.keepRecordsIn(*records);
  auto window = SdlPlatform::open(session.display(), options, error);
  if (!window) {
    sayOnStderr(error);
    return kExitFailure;
  }
  window->savePicturesIn(picturesDir);
  window->rememberSettingsIn(&settings);
  if (const char* clock = std::getenv("KARPO_CLOCK"); clock && *clock) {
    if (auto time = parseClockText(clock)) window->startClockAt(*time);
  }
  std::unique_ptr<ScriptFile> scriptFile;
  std::unique_ptr<RecordingHost> recorder;
  if (!options.recordFile.empty()) {
    scriptFile = ScriptFile::open(options.recordFile, error);
    if (!scriptFile) {
      sayOnStderr("cannot write the key script " + error);
      return kExitFailure;
    }
    recorder = std::make_unique<RecordingHost>(window->game(), *scriptFile, options.recordFile);
    session.attach(recorder.get());
    window->takePicturesAtPolls([&recorder](const std::string& name) { recorder->pictureTaken(name); });
  }
  std::optional<TextLines> replayLines;
  if (recording) {
    replayLines.emplace(std::move(*recording));
    // A recording's clock is its own: its clock line, or the headless runner's when it has none.
    window->realTime().clockAtGameStart(kScriptClockWithoutClockLine);
    if (const char* pictures = std::getenv("KARPO_REPLAY_PICTURES");
        pictures && *pictures && *pictures != '0')
      window->takePicturesAtSnapshotLines();
    window->realTime().watch(*replayLines);
  }
  if (const char* timing = std::getenv("KARPO_TIMING"); timing && *timing && *timing != '0')
    window->timeFirstFrame(startMs, steadyMilliseconds());
  const GameEnd end = session.run();
  session.attach(&window->game());
  // The game has put a failure's message on the text layer; the player gets to read it.
  if (end.failed()) window->holdPicture(kFailureShownMs);
  const int status = finishGame(end);
  // A recording that is not whole is a failure too, though the game itself ended well.
  if (recorder && !recorder->finish() && status == kExitQuit) return kExitFailure;
  return status;
}

}  // namespace karpo
