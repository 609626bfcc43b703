// The machine the headless runner gives the game: keys from a key script, a virtual clock that
// moves only when the game lets time pass, snapshots written as the script asks for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "core/game.h"
#include "display/display.h"
#include "host/desktop/script_line_reader.h"
#include "host/headless/headless_clip.h"
#include "host/shared/scripted_keys.h"

namespace karpo {

// Thrown out of the game's key poll when the script has ended and no key waits.
struct ScriptEnded {};

class HeadlessHost : public DisplayHost, private ScriptedKeys::Host, private ScriptLines {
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

  // The script's records line is met by `meet` (key_script_files.h: the records file made, or
  // checked to hold those bytes): "" plays on, anything else is why the script is refused.
  void meetRecordsWith(std::function<std::string(const std::string&)> meet) {
    meetRecords_ = std::move(meet);
  }

  std::int64_t elapsedMs() const { return now_; }
  // --gif: every pass of game time goes into `clip` with the picture shown through it.
  void recordClip(HeadlessClip* clip) { clip_ = clip; }
  // Writes snapshot `name` now and announces it on standard output; when standard output cannot be
  // written any more, says so on standard error and asks the game to quit in order.
  void snapshot(const std::string& name);

 private:
  bool quitSignalled(Display& display);
  // The script's lines, as ScriptedKeys reads them.
  Status next(std::string& line, std::string& error) override;
  int lineNumber() const override { return script_.lineNumber(); }
  void clockLine(const TimeOfDay& clock) override;
  void snapshotLine(const std::string& name) override { snapshot(name); }
  void recordsLine(const std::string& bytes) override;

  Game& game_;
  ScriptLineReader& script_;
  TimeOfDay clockStart_;
  std::filesystem::path snapshotDir_;
  int quitFd_;
  bool (*quitRaised_)();
  std::int64_t now_ = 0;    // virtual milliseconds since the start
  bool announcing_ = true;  // standard output still takes the announcements
  bool clockFixed_;
  ScriptedKeys keys_;
  std::function<std::string(const std::string&)> meetRecords_;
  HeadlessClip* clip_ = nullptr;
};

}  // namespace karpo
