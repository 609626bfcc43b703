// The headless runner's host: script keys, virtual time, snapshots.
#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/shared/time_of_day.h"
#include "host/desktop/printable.h"
#include "host/desktop/snapshot.h"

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
      clockFixed_(clockFixed) {}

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
      tell(std::string("standard output: ") + std::strerror(error) + "; quitting");
      game_.display.requestQuit();
    }
  }
}

std::optional<ScriptLine> HeadlessHost::nextLine(Display& display) {
  if (ended_) return std::nullopt;
  std::string text, error;
  ScriptLineReader::Status status = script_.next(text, quitFd_, error);
  // A signal that came while the read was under way has had its handler run by now; it wins
  // over whatever the read brought, the end of the script included.
  if (status == ScriptLineReader::Status::interrupted || quitSignalled(display)) {
    display.requestQuit();
    return std::nullopt;
  }
  if (status == ScriptLineReader::Status::failed) throw ScriptFailure{error};
  if (status == ScriptLineReader::Status::end) {
    ended_ = true;
    return std::nullopt;
  }
  std::optional<ScriptLine> line = parseScriptLine(text, error);
  if (!line) throw ScriptFailure{"line " + std::to_string(script_.lineNumber()) + ": " + error};
  return line;
}

// Lines are read one by one, never further than needed: a program feeding the script through a
// pipe may wait for a snapshot's announcement before it writes the next line.
void HeadlessHost::readLeadingLines(Display& display) {
  leadRead_ = true;
  while (std::optional<ScriptLine> line = nextLine(display)) {
    switch (line->kind) {
      case ScriptLine::Kind::nothing: break;
      case ScriptLine::Kind::clock:
        if (!clockFixed_) clockStart_ = line->clock;
        break;
      case ScriptLine::Kind::snapshot:
        snapshot(line->name);
        if (display.quitRequested()) return;
        break;
      case ScriptLine::Kind::keys:
      case ScriptLine::Kind::wait: pending_ = std::move(line); return;
    }
  }
}

bool HeadlessHost::carryOut(Display& display, ScriptLine& line) {
  if (line.kind == ScriptLine::Kind::keys) {
    for (KeyText& key : line.keys) display.queueKey(std::move(key), static_cast<std::size_t>(line.repeat));
    return true;
  }
  heldUntil_ = now_ + line.waitMs;
  return now_ >= heldUntil_;
}

void HeadlessHost::fetchKeys(Display& display) {
  if (!leadRead_) readLeadingLines(display);
  if (quitSignalled(display) || display.quitRequested()) return;
  // A wait still running holds every later line back; the game goes on meanwhile.
  if (now_ < heldUntil_) return;
  if (pending_) {
    ScriptLine line = std::move(*pending_);
    pending_.reset();
    if (!carryOut(display, line)) return;
  }
  while (std::optional<ScriptLine> line = nextLine(display)) {
    switch (line->kind) {
      case ScriptLine::Kind::nothing: break;
      case ScriptLine::Kind::snapshot:
        snapshot(line->name);
        if (display.quitRequested()) return;
        break;
      case ScriptLine::Kind::clock:
        throw ScriptFailure{"line " + std::to_string(script_.lineNumber()) +
                            ": clock comes only before the first press, type or wait"};
      case ScriptLine::Kind::keys:
      case ScriptLine::Kind::wait:
        if (!carryOut(display, *line)) return;
        break;
    }
  }
  if (display.quitRequested()) return;
  // The end of the script with no key left for the game: the run is over.
  if (display.keysWaiting() == 0) {
    if (!snapshotDir_.empty()) snapshot("final");
    throw ScriptEnded{};
  }
}

void HeadlessHost::letTimePass(Display& display, int milliseconds) {
  if (milliseconds > 0) now_ += milliseconds;
  quitSignalled(display);
}

TimeOfDay HeadlessHost::timeOfDay() {
  if (!leadRead_) readLeadingLines(game_.display);
  return clockAfter(clockStart_, now_);
}

}  // namespace karpo
