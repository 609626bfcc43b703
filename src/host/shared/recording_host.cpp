/*
 * Passes the display's host calls on to an inner host and feeds a key script writer on the way.
 * Pauses add up to a game time counted here from zero, and polls, keys and snapshots are written
 * against it. Trouble with writing is told on stderr and does not stop the game.
 */
#include "host/shared/recording_host.h"

#include <utility>

#include "host/shared/printable.h"
#include "host/shared/scripted_keys.h"
#include "host/shared/time_of_day.h"

namespace karpo {

RecordingHost::RecordingHost(DisplayHost& inner, ScriptSink& out, std::string name)
    : inner_(inner), writer_(out), name_(std::move(name)) {}

void RecordingHost::fetchKeys(Display& display) {
  writer_.poll(now_);
  inner_.fetchKeys(display);
}

void RecordingHost::letTimePass(Display& display, int milliseconds) {
  now_ += milliseconds;
  inner_.letTimePass(display, milliseconds);
}

// The inner host may sleep in it; the game time is the same.
void RecordingHost::idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) {
  now_ += milliseconds;
  inner_.idleUntilKey(display, milliseconds, endsAfterMs);
}

TimeOfDay RecordingHost::timeOfDay() {
  const TimeOfDay time = inner_.timeOfDay();
  if (!clockRead_) {
    clockRead_ = true;
    // The script gets the clock as of game time 0: a first reading of 12:00:10 at 4000 ms is
    // written as 12:00:06.
    writer_.clockStart(clockAfter(time, -now_));
  }
  return time;
}

void RecordingHost::keyTaken(const KeyText& key) {
  writer_.poll(now_);
  writer_.keyTaken(key, now_);
  checkWritten();
  inner_.keyTaken(key);
}

void RecordingHost::pictureTaken(const std::string& name) {
  writer_.snapshot(name, now_);
  checkWritten();
}

bool RecordingHost::finish() {
  writer_.finish();
  checkWritten();
  return !writer_.failed();
}

// Called after keys, snapshots and the finish, not after polls, so trouble is told at the next of
// these, each kind once.
void RecordingHost::checkWritten() {
  if (writer_.stopped() && !stopTold_) {
    stopTold_ = true;
    sayOnStderr(name_ + " has reached the largest size of a recording (" +
                std::to_string(kLargestRecording >> 20) + " MiB): the rest of the game is not recorded");
  }
  if (!writer_.failed() || failureTold_) return;
  failureTold_ = true;
  sayOnStderr("cannot write the key script " + name_ + " any more");
}

}  // namespace karpo
