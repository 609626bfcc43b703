// Reading key scripts from files and pipes, see script_line_reader.h.
#include "host/desktop/script_line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/shared/printable.h"

namespace karpo {

ScriptLineReader::~ScriptLineReader() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

bool ScriptLineReader::open(const std::string& path, std::string& error) {
  if (path == "-") {
    adopt(STDIN_FILENO);
    return true;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // A directory opens, but reads as nothing: said as a read would say it.
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    fd = -1;
    errno = EISDIR;
  }
  if (fd < 0) {
    error = printable(path) + ": " + std::strerror(errno);
    return false;
  }
  adopt(fd);
  ownsFd_ = true;
  return true;
}

void ScriptLineReader::adopt(int fd) {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
  fd_ = fd;
  ownsFd_ = false;
  atEnd_ = false;
  buffer_.clear();
  lineNumber_ = 0;
}

// Waits for more of the script and appends what has come; false with `status` set when nothing
// more can be had now.
bool ScriptLineReader::fill(int interruptFd, Status& status, std::string& error) {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {interruptFd, POLLIN, 0}};
    int ready = ::poll(fds, interruptFd >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;  // a signal's byte, if any, is in its pipe by now
      status = Status::failed;
      error = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (interruptFd >= 0 && (fds[1].revents & POLLIN)) {
      status = Status::interrupted;
      return false;
    }
    if (fds[0].revents == 0) continue;
    char chunk[4096];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      status = Status::failed;
      error = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      atEnd_ = true;
      return true;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

// Counts the line, the first one without its byte-order mark.
ScriptLineReader::Status ScriptLineReader::firstLineWithoutMark(std::string& line) {
  if (++lineNumber_ == 1) dropByteOrderMark(line);
  return Status::line;
}

ScriptLineReader::Status ScriptLineReader::next(std::string& line, int interruptFd, std::string& error) {
  if (fd_ < 0) {
    error = "no key script is open";
    return Status::failed;
  }
  for (;;) {
    std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line.assign(buffer_, 0, end);
      buffer_.erase(0, end + 1);
      return firstLineWithoutMark(line);
    }
    if (buffer_.size() > kLongestScriptLine) {
      error = "line " + std::to_string(lineNumber_ + 1) + ": the line is too long";
      return Status::failed;
    }
    if (atEnd_) {
      if (buffer_.empty()) return Status::end;
      line.swap(buffer_);
      buffer_.clear();
      return firstLineWithoutMark(line);
    }
    Status status = Status::failed;
    if (!fill(interruptFd, status, error)) return status;
  }
}

}  // namespace karpo
