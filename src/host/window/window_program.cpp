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

// The game's recording goes to karpo.resume and, with --record, to that file too.
class BothSinks : public ScriptSink {
 public:
  BothSinks(ScriptSink& first, ScriptSink& second) : first_(first), second_(second) {}
  bool write(std::string_view text) override {
    const bool one = first_.write(text);
    return second_.write(text) && one;
  }
  bool close() override {
    const bool one = first_.close();
    return second_.close() && one;
  }

 private:
  ScriptSink& first_;
  ScriptSink& second_;
};

// Where a game is recorded as it is played, so that one a closed window or a signal ended can go on
// where it was: beside the records file, karpo.dat's karpo.resume.
std::filesystem::path resumeFileOf(const std::string& recordsPath) {
  return std::filesystem::path(recordsPath).replace_extension(".resume");
}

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

// Where a run keeps the records and F12's pictures.
struct Places {
  std::string recordsPath = "karpo.dat";
  std::filesystem::path picturesDir;  // empty: the current directory
};

// From a terminal the records stay in the current directory; the desktop's menu entry keeps them,
// and the pictures, in the desktop's places; --records names the file. The exit status, once the
// reason is said on stderr, when the run cannot go on.
std::optional<int> choosePlaces(const WindowOptions& options, Places& places) {
  if (options.desktop) {
    std::string error;
    const std::optional<DesktopHome> home = desktopHome(error);
    if (!home) {
      sayOnStderr("cannot make the directory for the records: " + error);
      return kExitFailure;
    }
    places.recordsPath = home->recordsFile.string();
    places.picturesDir = home->picturesDir;
  }
  if (!options.recordsFile.empty()) places.recordsPath = options.recordsFile;
  // A recording over the records file would wipe every player's record: refused before anything
  // is opened.
  if (!options.recordFile.empty() && namesSameFile(options.recordFile, places.recordsPath)) {
    sayOnStderr("--record " + options.recordFile + " names the records file " + places.recordsPath +
                "; record into another file");
    return kExitUsage;
  }
  return std::nullopt;
}

// What the environment sets (the tests set it): the clock's start (KARPO_CLOCK) and, for a recording
// watched, a picture at each of its snapshot lines (KARPO_REPLAY_PICTURES).
void takeSettingsFromEnvironment(SdlPlatform& window, bool watching) {
  if (const char* clock = std::getenv("KARPO_CLOCK"); clock && *clock) {
    if (auto time = parseClockText(clock)) window.startClockAt(*time);
  }
  if (const char* pictures = std::getenv("KARPO_REPLAY_PICTURES");
      watching && pictures && *pictures && *pictures != '0')
    window.takePicturesAtSnapshotLines();
}

// What this run plays: a recording watched (--replay), the player's game gone on with (--resume,
// `recording` the one kept in `resumePath`), or a new game. `againstNoRecords`: a recording watched
// against a copy of a records file that is not there. The exit status, once the reason is said on
// stderr, when the run cannot go on.
std::optional<int> chooseGame(const WindowOptions& options, const std::string& recordsPath,
                              const std::filesystem::path& resumePath, std::optional<std::string>& recording,
                              RealTimeGame::Watched& watched, bool& againstNoRecords) {
  if (!options.replayFile.empty()) {
    const std::string why = prepareWatching(options, recordsPath, recording, watched);
    if (!why.empty()) {
      sayOnStderr(why);
      return kExitUsage;
    }
    // Without records of its own or --records, against a copy of what there is; a records file
    // that is not there stays so.
    std::error_code ec;
    againstNoRecords =
        watched == RealTimeGame::Watched::againstCopy && !std::filesystem::exists(recordsPath, ec);
    return std::nullopt;
  }
  // The two recordings of one game in one file would be written over each other.
  if (!options.recordFile.empty() && namesSameFile(options.recordFile, resumePath.string())) {
    sayOnStderr("--record " + options.recordFile + " names the file the game is kept in for --resume, " +
                resumePath.string() + "; record into another file");
    return kExitUsage;
  }
  if (options.resume) {
    std::string error;
    recording = readRecording(resumePath.string(), error);
    if (recording) {
      watched = RealTimeGame::Watched::resumed;
    } else {
      sayOnStderr("no game to go on with (" + error + "); a new game starts");
    }
  } else if (std::error_code ec; std::filesystem::file_size(resumePath, ec) > 0 && !ec) {
    sayOnStderr(resumePath.string() + " holds a game that ended before its time: karpo --resume goes on " +
                "with it; this game is recorded over it");
  }
  return std::nullopt;
}

// The player's game recorded into the resume file as it goes, besides --record's file when there is
// one (`bothFiles`): where the recorder writes, `name` the name it says. Without the resume file
// (said on stderr), --record's alone.
ScriptSink* recordForResume(const std::filesystem::path& resumePath, ScriptFile* recordFile,
                            std::unique_ptr<ScriptFile>& resumeFile, std::optional<BothSinks>& bothFiles,
                            std::string& name) {
  std::string error;
  resumeFile = ScriptFile::open(resumePath, error);
  if (!resumeFile) {
    sayOnStderr("cannot keep the game for --resume: " + error);
    return recordFile;
  }
  if (recordFile) return &bothFiles.emplace(*recordFile, *resumeFile);
  name = resumePath.string();
  return resumeFile.get();
}

// After the player's game: the resume file kept when the game can be gone on with (said on
// stderr), else removed.
void settleResumeFile(const std::filesystem::path& resumePath, bool goesOn) {
  if (goesOn) {
    sayOnStderr("karpo --resume goes on with this game where it was (kept in " + resumePath.string() + ")");
    return;
  }
  std::error_code ec;
  std::filesystem::remove(resumePath, ec);
}

}  // namespace

int runWindow(const WindowOptions& given) {
  const double startMs = steadyMilliseconds();
  SettingsFile settings(configDirectory() / "karpo.conf");
  const WindowOptions options = applySettings(settings.load(), given);
  Places places;
  if (const std::optional<int> refused = choosePlaces(options, places)) return *refused;
  const std::string& recordsPath = places.recordsPath;
  std::string error;

  RecordsFile recordsFile(recordsPath);
  RecordsCopy noRecords;
  std::optional<std::string> recording;
  auto watched = RealTimeGame::Watched::againstCopy;
  bool againstNoRecords = false;
  // A game of the player's is recorded into the resume file as it goes; --resume first plays the one
  // there, unseen, up to where it ended.
  const std::filesystem::path resumePath = resumeFileOf(recordsPath);
  const bool ownGame = options.replayFile.empty();
  if (const std::optional<int> refused =
          chooseGame(options, recordsPath, resumePath, recording, watched, againstNoRecords))
    return *refused;
  RecordsStorage* records = &recordsFile;
  if (againstNoRecords) records = &noRecords;

  std::unique_ptr<ScriptFile> scriptFile;  // --record: outlives the recorder, which writes to it at its end
  std::unique_ptr<ScriptFile> resumeFile;
  std::optional<BothSinks> bothFiles;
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
  window->savePicturesIn(places.picturesDir);
  window->rememberSettingsIn(&settings);
  window->setControls(settings.remembered().controls);
  takeSettingsFromEnvironment(*window, game->watching());
  if (!options.recordFile.empty()) {
    scriptFile = ScriptFile::open(options.recordFile, error);
    if (!scriptFile) {
      sayOnStderr("cannot write the key script " + error);
      return kExitFailure;
    }
  }
  ScriptSink* recordInto = scriptFile.get();
  std::string recordName = options.recordFile;
  if (ownGame) recordInto = recordForResume(resumePath, scriptFile.get(), resumeFile, bothFiles, recordName);
  game->start(window->realTime(), window->game(), recordInto, recordName);
  if (RecordingHost* recorder = game->recorder())
    window->takePicturesAtPolls([recorder](const std::string& name) { recorder->pictureTaken(name); });
  if (const char* timing = std::getenv("KARPO_TIMING"); timing && *timing && *timing != '0')
    window->timeFirstFrame(startMs, steadyMilliseconds());
  const GameEnd end = game->run();
  const bool endedByKeys = !window->realTime().quitAsked();
  // The game has put a failure's message on the text layer; the player gets to read it.
  if (end.failed()) window->holdPicture(kFailureShownMs);
  // A recording that ends with its game's own quit: its last picture stays until the viewer leaves.
  if (!end.failed() && endedByKeys && game->watching() && window->realTime().endedByRecording())
    window->holdLastPicture();
  const int status = finishGame(end);
  // A recording that is not whole is a failure too, though the game itself ended well.
  const bool recorded = !game->recorder() || game->recorder()->finish();
  // A game that ended by its own keys, before a player was chosen, or whose recording is not whole,
  // has nothing to go on with.
  if (resumeFile)
    settleResumeFile(resumePath, !end.failed() && !endedByKeys && session.game().playerChosen && recorded &&
                                     !game->recorder()->stopped());
  if (!recorded && status == kExitQuit) return kExitFailure;
  return status;
}

}  // namespace karpo
