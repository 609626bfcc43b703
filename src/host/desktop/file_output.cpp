// Whole files written under a temporary name and renamed into place, see file_output.h.
#include "host/desktop/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace karpo {

namespace {

// Writes whole files by filling a temporary file in the destination's own directory and then
// giving it the final name: replaceFile renames it over the old file, writeNewFile links it to the
// first free name. Both go through openTemporary, writeAll and closeWritten, which hand on the
// cause of a failure as an errno value, to be copied before another system call changes it.
// canReplaceFile makes such a temporary and removes it again. ScriptFile shares writeAll but
// writes straight into its own file. The counter is atomic so that two threads of the process
// never draw the same number.
std::atomic<unsigned> gTemporaries{0};

// ".NAME.PID.N.tmp" beside the file: hidden, and never the name of a file of the game's own.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
  // For karpo.dat, process 41 and the counter at 0 this gives ".karpo.dat.41.0.tmp": the process
  // id keeps running programs apart, the counter the calls within one.
  const std::string name = "." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                           std::to_string(gTemporaries.fetch_add(1)) + ".tmp";
  // It has to be the same directory, because rename and link work within one file system.
  return path.parent_path() / name;
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    // Interrupted by a signal before a byte was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of 0 bytes sets no errno, so one is put there; trying again could loop for ever.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    // write may take fewer bytes than asked, so the rest goes round again.
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A new temporary file beside `path` for writing, or -1 with errno set.
int openTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
  int fd = -1;
  // O_EXCL refuses a name that is there, perhaps left by an earlier process of the same id. The
  // next attempt draws a new number; another error would come back for each name, so it ends the
  // loop.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryBeside(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

// Closes `fd` after a write that went as `written` says; false, with the cause, when either failed.
bool closeWritten(int fd, bool written, int& cause) {
  // Read before close, which may set errno itself.
  cause = written ? 0 : errno;
  // close can report a write that failed late. After a failed write its result is ignored, so that
  // the first cause stays.
  if (::close(fd) != 0 && written) {
    cause = errno;
    return false;
  }
  return written;
}

constexpr int kNewNames = 1000;

// A file system without hard links (FAT, some network ones): the name is taken by creating it.
bool noLinksHere(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

}  // namespace

bool replaceFile(const std::filesystem::path& path, std::string_view content, std::string& error, int mode) {
  std::filesystem::path temporary;
  const int fd = openTemporary(path, temporary);
  if (fd < 0) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  int cause = 0;
  // fchmod sets the bits exactly, where open's are cut by the umask, and does so before the
  // content goes in. The && stops at the first failure, so errno still belongs to it when
  // closeWritten reads it.
  bool written = closeWritten(
      fd, (mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0) && writeAll(fd, content), cause);
  // Only a file wholly written and closed takes the name; until then the old file is untouched.
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    cause = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    error = path.string() + ": " + std::strerror(cause);
  }
  return written;
}

bool canReplaceFile(const std::filesystem::path& path, std::string& error) {
  std::error_code failed;
  // A temporary beside a directory can be made, yet the rename onto the directory would fail, so
  // this is asked first. The form with an error code does not throw.
  if (std::filesystem::is_directory(path, failed)) {
    error = path.string() + ": " + std::strerror(EISDIR);
    return false;
  }
  std::filesystem::path temporary;
  const int fd = openTemporary(path, temporary);
  if (fd < 0) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

std::optional<std::filesystem::path> writeNewFile(const std::filesystem::path& dir,
                                                  const std::function<std::string(int)>& name,
                                                  std::string_view content, std::string& error) {
  const std::filesystem::path first = dir / name(1);
  std::filesystem::path temporary;
  const int fd = openTemporary(first, temporary);
  if (fd < 0) {
    error = first.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  int cause = 0;
  bool written = closeWritten(fd, writeAll(fd, content), cause);
  std::optional<std::filesystem::path> made;
  // Ends when a name is made, when a failure other than a taken name clears `written`, or after
  // kNewNames names.
  for (int n = 1; written && !made && n <= kNewNames; ++n) {
    const std::filesystem::path path = dir / name(n);
    if (::link(temporary.c_str(), path.c_str()) == 0) {
      made = path;
    } else if (errno == EEXIST) {
      continue;
    } else if (noLinksHere(errno)) {
      // O_EXCL claims the name in one step, as link does. A taken name moves on to the next, and a
      // file that could not be filled is removed again.
      const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (out < 0 && errno == EEXIST) continue;
      if (out < 0) {
        cause = errno;
        written = false;
      } else if (closeWritten(out, writeAll(out, content), cause)) {
        made = path;
      } else {
        ::unlink(path.c_str());
        written = false;
      }
    } else {
      written = false;
      cause = errno;
    }
  }
  ::unlink(temporary.c_str());
  // Still `written` with nothing made means that every name tried was taken.
  if (!made) error = first.string() + ": " + std::strerror(written ? EEXIST : cause);
  return made;
}

std::unique_ptr<ScriptFile> ScriptFile::open(const std::filesystem::path& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ScriptFile>(new ScriptFile(fd));
}

ScriptFile::~ScriptFile() { close(); }

bool ScriptFile::write(std::string_view text) { return writeAll(fd_, text); }

bool ScriptFile::close() {
  if (fd_ < 0) return true;
  // fd_ becomes -1 before the result is known, so the destructor's close after an explicit one
  // does nothing; the same number may by then belong to another file.
  return ::close(std::exchange(fd_, -1)) == 0 || errno == EINTR;  // EINTR: closed all the same
}

}  // namespace karpo
