// karpo --headless: the game played from a key script with virtual time.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/desktop/exit_status.h"
#include "host/desktop/file_output.h"
#include "host/desktop/signals.h"
#include "host/headless/headless_clip.h"
#include "host/headless/headless_host.h"
#include "host/headless/headless_runner.h"
#include "host/shared/key_script_reader.h"
#include "host/shared/printable.h"
#include "records/records_file.h"
#include "shell/session.h"

namespace karpo {

namespace {

const QuitSignals* gSignals = nullptr;

bool quitSignalRaised() { return gSignals != nullptr && gSignals->raised(); }

}  // namespace

int runHeadless(const HeadlessOptions& options) {
  ScriptLineReader script;
  std::string error;
  if (!script.open(options.keysFile, error)) {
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

  QuitSignals signals;
  gSignals = &signals;
  RecordsFile records(options.recordsFile);
  GameSession session;
  session.keepRecordsIn(records);
  HeadlessHost host(session.game(), script, options.clock, options.snapshotDir, signals.fd(),
                    quitSignalRaised, options.clockGiven);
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
  gSignals = nullptr;
  std::fflush(stdout);
  return status;
}

}  // namespace karpo
