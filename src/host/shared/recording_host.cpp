#include "host/shared/recording_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/shared/printable.h"
#include "host/shared/time_of_day.h"

namespace karpo {

// The script's file, written through: each line is in the file once the write returns.
class ScriptFile : public ScriptSink {
 public:
  explicit ScriptFile(int fd) : fd_(fd) {}
  ~ScriptFile() override { close(); }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  bool write(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // False when the file could not be closed whole (a file system that writes only at close).
  bool close() {
    if (fd_ < 0) return true;
    return ::close(std::exchange(fd_, -1)) == 0 || errno == EINTR;  // EINTR: closed all the same
  }

 private:
  int fd_;
};

std::unique_ptr<RecordingHost> RecordingHost::open(DisplayHost& inner, const std::string& path,
                                                   std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write the key script " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto file = std::make_unique<ScriptFile>(fd);
  auto host = std::make_unique<RecordingHost>(inner, *file, path);
  host->file_ = std::move(file);
  return host;
}

RecordingHost::RecordingHost(DisplayHost& inner, ScriptSink& out, std::string name)
    : inner_(inner), writer_(out), name_(std::move(name)) {}

RecordingHost::~RecordingHost() = default;

void RecordingHost::fetchKeys(Display& display) {
  writer_.poll(now_);
  inner_.fetchKeys(display);
}

void RecordingHost::letTimePass(Display& display, int milliseconds) {
  now_ += milliseconds;
  inner_.letTimePass(display, milliseconds);
}

// The inner host may sleep in it; the game time is the same.
void RecordingHost::idleUntilKey(Display& display, int milliseconds) {
  now_ += milliseconds;
  inner_.idleUntilKey(display, milliseconds);
}

TimeOfDay RecordingHost::timeOfDay() {
  const TimeOfDay time = inner_.timeOfDay();
  if (!clockRead_) {
    clockRead_ = true;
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
  if (file_ && !file_->close()) closeFailed_ = true;
  checkWritten();
  return !failed();
}

void RecordingHost::checkWritten() {
  if (!failed() || failureTold_) return;
  failureTold_ = true;
  tell("cannot write the key script " + name_ + " any more");
}

}  // namespace karpo
