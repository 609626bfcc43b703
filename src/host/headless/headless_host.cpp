// The headless runner's host: script keys, virtual time, snapshots.
#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/desktop/snapshot.h"
#include "host/shared/printable.h"
#include "host/shared/time_of_day.h"

namespace karpo {

HeadlessHost::HeadlessHost(Game& game, ScriptLineReader& script, TimeOfDay clockStart,
                           std::filesystem::path snapshotDir, int quitFd, bool (*quitRaised)(),
                           bool clockFixed)
    : game_(game),
      script_(script),
      clockStart_(clockStart),
      snapshotDir_(std::move(snapshotDir)),
      quitFd_(quitFd),
      quitRaised_(quitRaised),
      clockFixed_(clockFixed),
      keys_(*this, *this) {}

bool HeadlessHost::quitSignalled(Display& display) {
  if (quitRaised_ == nullptr || !quitRaised_()) return false;
  display.requestQuit();
  return true;
}

void HeadlessHost::snapshot(const std::string& name) {
  if (!snapshotDir_.empty()) {
    std::string error;
    if (!writeSnapshot(snapshotDir_ / name, game_, error, now_))
      throw ScriptFailure{"snapshot " + name + ": " + error, true};
  }
  if (announcing_) {
    const bool written = std::printf("snapshot %s\n", name.c_str()) >= 0;
    if (std::fflush(stdout) != 0 || !written) {
      // Whoever read the announcements has gone: the run quits in order, as a hang-up does.
      const int error = errno;
      announcing_ = false;
      sayOnStderr(std::string("standard output: ") + std::strerror(error) + "; quitting");
      game_.display.requestQuit();
    }
  }
}

ScriptLines::Status HeadlessHost::next(std::string& line, std::string& error) {
  const Status status = script_.next(line, quitFd_, error);
  // A signal that came while the read was under way has had its handler run by now; it wins
  // over whatever the read brought, the end of the script included.
  return quitSignalled(game_.display) ? Status::interrupted : status;
}

void HeadlessHost::clockLine(const TimeOfDay& clock) {
  if (!clockFixed_) clockStart_ = clock;
}

void HeadlessHost::recordsLine(const std::string& bytes) {
  if (!meetRecords_) return;
  if (const std::string why = meetRecords_(bytes); !why.empty())
    throw ScriptFailure{"line " + std::to_string(script_.lineNumber()) + ": " + why};
}

void HeadlessHost::fetchKeys(Display& display) {
  keys_.readLeadingLines(display);
  if (quitSignalled(display) || display.quitRequested()) return;
  if (keys_.atEmptyPoll(display, now_)) return;
  // The end of the script with no key left for the game: the run is over.
  if (display.keysWaiting() == 0) {
    if (!snapshotDir_.empty()) snapshot("final");
    throw ScriptEnded{};
  }
}

void HeadlessHost::letTimePass(Display& display, int milliseconds) {
  if (clip_ != nullptr) clip_->timePasses(display, now_, milliseconds);
  if (milliseconds > 0) now_ += milliseconds;
  quitSignalled(display);
}

TimeOfDay HeadlessHost::timeOfDay() {
  keys_.readLeadingLines(game_.display);
  return clockAfter(clockStart_, now_);
}

}  // namespace karpo
