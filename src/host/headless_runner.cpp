// karpo --headless: the game played from a key script with virtual time.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "display/display.h"
#include "host/headless.h"
#include "host/headless_clock.h"
#include "host/headless_host.h"
#include "host/key_script_reader.h"
#include "host/signals.h"
#include "records/records_error.h"
#include "shell/game.h"
#include "shell/random.h"

namespace karpo {

namespace {

// Gives quitSignalRaised, a plain function without an object of its own, its way to the
// QuitSignals that lives on runHeadless's stack; null outside that call.
const QuitSignals* gSignals = nullptr;

bool quitSignalRaised() { return gSignals != nullptr && gSignals->raised(); }

}  // namespace

int runHeadless(const HeadlessOptions& options) {
  // The clock text is checked before the script is opened or a directory made, so a bad --clock
  // leaves nothing behind.
  std::optional<TimeOfDay> clock = parseClockText(options.clock);
  if (!clock) {
    std::fprintf(stderr, "karpo: --clock wants HH:MM:SS.CC, not '%s'\n", options.clock.c_str());
    return 2;
  }
  ScriptLineReader script;
  std::string error;
  if (!script.open(options.keysFile, error)) {
    std::fprintf(stderr, "karpo: the key script cannot be read: %s\n", error.c_str());
    return 2;
  }
  if (!options.snapshotDir.empty()) {
    std::error_code ec;
    // The error_code form reports failure through ec instead of throwing, and a directory that
    // already exists is not a failure.
    std::filesystem::create_directories(options.snapshotDir, ec);
    if (ec) {
      std::fprintf(stderr, "karpo: --snapshot %s: %s\n", options.snapshotDir.c_str(),
                   ec.message().c_str());
      return 2;
    }
  }
  const std::string scriptName = options.keysFile == "-" ? "standard input" : options.keysFile;

  // The host comes last because it is built from the game, the script and the signals, and is
  // therefore destroyed before them.
  QuitSignals signals;
  gSignals = &signals;
  Display display;
  RandomGenerator random;
  Game game(display, random);
  HeadlessHost host(game, script, *clock, options.snapshotDir, signals.fd(), quitSignalRaised);
  display.attachHost(&host);

  int status;
  // The ways a game can end meet in one status, so that the clean-up after the handlers runs for
  // each exception caught here as well as for a normal return.
  try {
    status = runGame(game);
  } catch (const ScriptEnded&) {
    status = 3;
  } catch (const ScriptFailure& failure) {
    if (failure.snapshotFailure) {
      std::fprintf(stderr, "karpo: %s\n", failure.message.c_str());
      status = 1;
    } else {
      std::fprintf(stderr, "karpo: %s %s\n", scriptName.c_str(), failure.message.c_str());
      status = 2;
    }
  } catch (const RecordsError& failure) {
    // Without a detail the brackets are left out, so the message does not end in "()".
    if (failure.detail().empty())
      std::fprintf(stderr, "karpo: %s\n", failure.what());
    else
      std::fprintf(stderr, "karpo: %s (%s)\n", failure.what(), failure.detail().c_str());
    status = 1;
  }
  // The display outlives the host, so its pointer is cleared before the host is destroyed.
  display.attachHost(nullptr);
  gSignals = nullptr;
  std::fflush(stdout);
  return status;
}

}  // namespace karpo
