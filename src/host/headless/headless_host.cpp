// The headless runner's host: script keys, virtual time, snapshots.
#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/common/clock_text.h"
#include "host/common/printable.h"
#include "host/common/snapshot.h"

namespace karpo {

HeadlessHost::HeadlessHost(Game& game, ScriptLineReader& script, TimeOfDay clockStart,
                           std::filesystem::path snapshotDir, int quitFd, bool (*quitRaised)())
    : game_(game),
      script_(script),
      clockStart_(clockStart),
      snapshotDir_(std::move(snapshotDir)),
      quitFd_(quitFd),
      quitRaised_(quitRaised) {}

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

void HeadlessHost::fetchKeys(Display& display) {
  if (quitSignalled(display)) return;
  // A wait still running holds every later line back; the game goes on meanwhile.
  if (now_ < heldUntil_) return;
  while (!ended_) {
    std::string text, error;
    ScriptLineReader::Status status = script_.next(text, quitFd_, error);
    // A signal that came while the read was under way has had its handler run by now; it wins
    // over whatever the read brought, the end of the script included.
    if (status == ScriptLineReader::Status::interrupted || quitSignalled(display)) {
      display.requestQuit();
      return;
    }
    if (status == ScriptLineReader::Status::failed) throw ScriptFailure{error};
    if (status == ScriptLineReader::Status::end) {
      ended_ = true;
      break;
    }
    std::optional<ScriptLine> line = parseScriptLine(text, error);
    if (!line) throw ScriptFailure{"line " + std::to_string(script_.lineNumber()) + ": " + error};
    switch (line->kind) {
      case ScriptLine::Kind::nothing: break;
      case ScriptLine::Kind::keys:
        for (KeyText& key : line->keys)
          display.queueKey(std::move(key), static_cast<std::size_t>(line->repeat));
        break;
      case ScriptLine::Kind::snapshot:
        snapshot(line->name);
        if (display.quitRequested()) return;
        break;
      case ScriptLine::Kind::wait:
        heldUntil_ = now_ + line->waitMs;
        if (now_ < heldUntil_) return;
        break;
    }
  }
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

TimeOfDay HeadlessHost::timeOfDay() { return clockAfter(clockStart_, now_); }

}  // namespace karpo
