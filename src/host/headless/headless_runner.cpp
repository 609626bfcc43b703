// karpo --headless: the game played from a key script with virtual time.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/desktop/exit_status.h"
#include "host/desktop/file_output.h"
#include "host/desktop/key_script_files.h"
#include "host/desktop/options_paths.h"
#include "host/desktop/records_file.h"
#include "host/desktop/script_line_reader.h"
#include "host/desktop/signals.h"
#include "host/headless/headless_clip.h"
#include "host/headless/headless_host.h"
#include "host/headless/headless_runner.h"
#include "host/shared/printable.h"
#include "shell/session.h"

namespace karpo {

namespace {

// The host takes its signal test as a plain function pointer, which carries no object, so the
// QuitSignals of the running game is reached through this pointer. It is set only while
// runHeadless plays.
const QuitSignals* gSignals = nullptr;

bool quitSignalRaised() { return gSignals != nullptr && gSignals->raised(); }

}  // namespace

int runHeadless(const HeadlessOptions& options) {
  // A script over the records file would be played as it is written over: refused before anything
  // is opened, whatever names they go by.
  if (options.keysFile != "-" && namesSameFile(options.keysFile, options.recordsFile)) {
    sayOnStderr("--keys " + options.keysFile + " names the records file " + options.recordsFile +
                "; a key script is a file of its own");
    return kExitUsage;
  }
  // Before the script is opened: opening a pipe waits for its writer, and a quit signal then ends the
  // run in order too.
  QuitSignals signals;
  gSignals = &signals;
  struct Forget {
    ~Forget() { gSignals = nullptr; }
  } forget;
  ScriptLineReader script;
  std::string error;
  if (!script.open(options.keysFile, error)) {
    if (signals.raised()) return kExitQuit;
    sayOnStderr("the key script cannot be read: " + error);
    return kExitUsage;
  }
  if (!options.snapshotDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.snapshotDir, ec);
    if (ec) {
      sayOnStderr("--snapshot " + options.snapshotDir + ": " + ec.message());
      return kExitUsage;
    }
  }
  std::optional<HeadlessClip> clip;
  if (!options.gifFile.empty()) {
    if (!canReplaceFile(options.gifFile, error)) {
      sayOnStderr("--gif " + error);
      return kExitFailure;
    }
    clip.emplace(options.gifFrom, options.gifTo);
  }
  const std::string scriptName = options.keysFile == "-" ? "standard input" : options.keysFile;

  RecordsFile records(options.recordsFile);
  GameSession session(records);
  HeadlessHost host(session.game(), script, options.clock, options.snapshotDir, signals.fd(),
                    quitSignalRaised, options.clockGiven);
  host.meetRecordsWith(
      [&options](const std::string& bytes) { return meetScriptRecords(options.recordsFile, bytes); });
  session.attach(&host);
  if (clip) host.recordClip(&*clip);

  int status;
  try {
    status = finishGame(session.run());
  } catch (const ScriptEnded&) {
    status = kExitScriptEnded;
  } catch (const ScriptFailure& failure) {
    if (failure.snapshotFailure) {
      sayOnStderr(failure.message);
      status = kExitFailure;
    } else {
      sayOnStderr(scriptName + " " + failure.message);
      status = kExitUsage;
    }
  }
  if (clip) {
    const std::string gif = clip->finish(session.game().display, host.elapsedMs(), error);
    if (gif.empty() || !replaceFile(options.gifFile, gif, error)) {
      sayOnStderr("--gif " + (gif.empty() ? options.gifFile + ": " : "") + error);
      status = kExitFailure;
    }
  }
  session.attach(nullptr);
  std::fflush(stdout);
  return status;
}

}  // namespace karpo
