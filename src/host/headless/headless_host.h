// The machine the headless runner gives the game: keys from a key script, a virtual clock that
// moves only when the game lets time pass, snapshots written as the script asks for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "display/display.h"
#include "host/shared/key_script_reader.h"
#include "core/game.h"

namespace karpo {

// Thrown out of the game's key poll when the script has ended and no key waits.
struct ScriptEnded {};
// Thrown when a script line cannot be understood or the script cannot be read (`message` names
// the line), or a snapshot cannot be written (`snapshotFailure`).
struct ScriptFailure {
  std::string message;
  bool snapshotFailure = false;
};

class HeadlessHost : public DisplayHost {
 public:
  // `script` is read as the game polls; `quitFd` (readable once a quit signal has come, -1 for
  // none) and `quitRaised` let a signal end a wait for the script. `snapshotDir` empty: snapshots
  // are announced but not written.
  //
  // The script's leading lines are read when the game first reads the clock, up to its first
  // press, type or wait: a `clock` line among them sets what the clock reads then, unless
  // `clockFixed` (--clock on the command line); a snapshot among them is written at once.
  HeadlessHost(Game& game, ScriptLineReader& script, TimeOfDay clockStart, std::filesystem::path snapshotDir,
               int quitFd = -1, bool (*quitRaised)() = nullptr, bool clockFixed = false);

  void fetchKeys(Display& display) override;
  void letTimePass(Display& display, int milliseconds) override;
  TimeOfDay timeOfDay() override;

  std::int64_t elapsedMs() const { return now_; }
  // Writes snapshot `name` now and announces it on standard output; when standard output cannot be
  // written any more, says so on standard error and asks the game to quit in order.
  void snapshot(const std::string& name);

 private:
  bool quitSignalled(Display& display);
  // The next understood line, or nothing at the end of the script or when a quit came.
  std::optional<ScriptLine> nextLine(Display& display);
  // Carries out a line of keys or a wait; false when a wait now holds the lines after it.
  bool carryOut(Display& display, ScriptLine& line);
  void readLeadingLines(Display& display);

  Game& game_;
  ScriptLineReader& script_;
  TimeOfDay clockStart_;
  std::filesystem::path snapshotDir_;
  int quitFd_;
  bool (*quitRaised_)();
  std::int64_t now_ = 0;        // virtual milliseconds since the start
  std::int64_t heldUntil_ = 0;  // a wait holds later lines until then
  bool ended_ = false;
  bool announcing_ = true;  // standard output still takes the announcements
  bool clockFixed_;
  bool leadRead_ = false;              // the lines before the first press, type or wait are read
  std::optional<ScriptLine> pending_;  // the press, type or wait that ended them
};

}  // namespace karpo
