// karpo in a window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "host/desktop/exit_status.h"
#include "host/desktop/file_output.h"
#include "host/desktop/key_script_files.h"
#include "host/desktop/options_paths.h"
#include "host/desktop/records_file.h"
#include "host/desktop/share_link.h"
#include "host/shared/clock_text.h"
#include "host/shared/printable.h"
#include "host/shared/real_time.h"
#include "host/shared/real_time_game.h"
#include "host/shared/recording_host.h"
#include "host/shared/scripted_keys.h"
#include "host/window/desktop_home.h"
#include "host/window/sdl_platform.h"
#include "host/window/settings.h"
#include "host/window/window_program.h"
#include "records/records_copy.h"
#include "records/records_error.h"
#include "shell/session.h"

namespace karpo {

namespace {

// How long a records failure's message stays in view when no key is pressed.
constexpr int kFailureShownMs = 5000;

// --replay: the recording read whole (from the file, or from the link or fragment given) and every
// rule of it checked, and what it plays against: with --records, that file, the recording's records
// met there as the headless runner meets them. "" or why it cannot be watched.
std::string prepareWatching(const WindowOptions& options, const std::string& recordsPath,
                            std::optional<std::string>& recording, RealTimeGame::Watched& watched) {
  // A recording that is the records file could be written over while it plays.
  if (namesSameFile(options.replayFile, recordsPath))
    return "--replay " + options.replayFile + " names the records file " + recordsPath +
           "; a recording is a file of its own";
  std::string error;
  recording = readRecordingOrLink(options.replayFile, error);
  if (!recording) return error;
  std::optional<std::string> carried;
  firstBadLine(*recording, &carried);
  if (!options.recordsFile.empty()) {
    watched = RealTimeGame::Watched::againstItself;
    if (carried) return meetScriptRecords(recordsPath, *carried);
  }
  return "";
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
  RecordsCopy noRecords;
  RecordsStorage* records = &recordsFile;
  std::optional<std::string> recording;
  auto watched = RealTimeGame::Watched::againstCopy;
  if (!options.replayFile.empty()) {
    const std::string why = prepareWatching(options, recordsPath, recording, watched);
    if (!why.empty()) {
      sayOnStderr(why);
      return kExitUsage;
    }
    // Without records of its own or --records, against a copy of what there is; a records file
    // that is not there stays so.
    if (std::error_code ec;
        watched == RealTimeGame::Watched::againstCopy && !std::filesystem::exists(recordsPath, ec))
      records = &noRecords;
  }

  std::unique_ptr<ScriptFile> scriptFile;  // --record: outlives the recorder, which writes to it at its end
  std::optional<RealTimeGame> game;
  try {
    game.emplace(*records, std::move(recording), watched);
  } catch (const RecordsError& failure) {
    sayOnStderr(failure.what());
    return kExitFailure;
  }
  GameSession& session = game->session();
  auto window = SdlPlatform::open(session.display(), options, error);
  if (!window) {
    sayOnStderr(error);
    return kExitFailure;
  }
  window->savePicturesIn(picturesDir);
  window->rememberSettingsIn(&settings);
  window->setControls(settings.remembered().controls);
  if (const char* clock = std::getenv("KARPO_CLOCK"); clock && *clock) {
    if (auto time = parseClockText(clock)) window->startClockAt(*time);
  }
  if (!options.recordFile.empty()) {
    scriptFile = ScriptFile::open(options.recordFile, error);
    if (!scriptFile) {
      sayOnStderr("cannot write the key script " + error);
      return kExitFailure;
    }
  }
  if (game->watching()) {
    if (const char* pictures = std::getenv("KARPO_REPLAY_PICTURES");
        pictures && *pictures && *pictures != '0')
      window->takePicturesAtSnapshotLines();
  }
  game->start(window->realTime(), window->game(), scriptFile.get(), options.recordFile);
  if (RecordingHost* recorder = game->recorder())
    window->takePicturesAtPolls([recorder](const std::string& name) { recorder->pictureTaken(name); });
  if (const char* timing = std::getenv("KARPO_TIMING"); timing && *timing && *timing != '0')
    window->timeFirstFrame(startMs, steadyMilliseconds());
  const GameEnd end = game->run();
  // The game has put a failure's message on the text layer; the player gets to read it.
  if (end.failed()) window->holdPicture(kFailureShownMs);
  const int status = finishGame(end);
  // A recording that is not whole is a failure too, though the game itself ended well.
  if (game->recorder() && !game->recorder()->finish() && status == kExitQuit) return kExitFailure;
  return status;
}

}  // namespace karpo
