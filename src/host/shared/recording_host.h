// --record FILE: a host that wraps another and writes the keys the game takes, with the game time
// between them, as a key script the headless runner replays to the same end.
//
//   RecordingHost recorder(windowHost, scriptFile, "game.keys");
//   session.attach(&recorder);   // the game talks to the recorder, the recorder to the window
//
// Game time is what the game has let pass through the host, so the recorder counts it itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "display/display.h"
#include "host/shared/key_script_writer.h"

namespace karpo {

class RecordingHost : public DisplayHost {
 public:
  // Writes the script to `out` (kept by the caller); `name` is what messages call it.
  RecordingHost(DisplayHost& inner, ScriptSink& out, std::string name);
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  void fetchKeys(Display& display) override;
  void letTimePass(Display& display, int milliseconds) override;
  void idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) override;
  TimeOfDay timeOfDay() override;
  void keyTaken(const KeyText& key) override;

  // The records file the game begins with (its bytes; nothing: no file), for the records line.
  void recordsAtStart(std::optional<std::string> bytes) { writer_.recordsAtStart(std::move(bytes)); }
  // The script has reached its largest size: the game goes on, the rest of it is not recorded.
  bool stopped() const { return writer_.stopped(); }
  // A picture of the screen taken now, at a poll: the script names the same moment.
  void pictureTaken(const std::string& name);
  // The game has ended: the script is written out and its sink closed. False when it is not whole (a full
  // disk, a file size limit, a device that takes nothing); that is said on stderr, once in the run.
  bool finish();
  std::int64_t gameTime() const { return now_; }

 private:
  void checkWritten();

  DisplayHost& inner_;
  KeyScriptWriter writer_;
  std::string name_;
  std::int64_t now_ = 0;
  bool clockRead_ = false;
  bool failureTold_ = false;
  bool stopTold_ = false;
};

}  // namespace karpo
