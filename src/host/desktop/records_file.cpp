// The records file: its open, read, write and close.
#include "host/desktop/records_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/pacing.h"
#include "records/records_error.h"

namespace karpo {

namespace {

off_t slotOffset(int n) { return static_cast<off_t>(n - 1) * static_cast<off_t>(kSlotSize); }

std::string describe(const std::string& path, const char* what, int error) {
  return path + ": " + what + ": " + std::strerror(error);
}

[[noreturn]] void fail(RecordsFailure failure, const std::string& path, const char* what, int error) {
  throw RecordsError(failure, describe(path, what, error));
}

// The file exists but this way of opening it is not allowed: try a narrower one.
bool refusedByPermission(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

}  // namespace

RecordsFile::~RecordsFile() { close(); }

void RecordsFile::open() {
  const std::string path = path_;
  open(path);
}

void RecordsFile::open(const std::string& path) {
  close();
  path_ = path;
  readRefused_ = writeRefused_ = 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) fail(RecordsFailure::missingDirectory, path, "open", error);
    if (error == ENOSPC || error == EDQUOT) fail(RecordsFailure::noRoomForEntry, path, "create", error);
    if (!refusedByPermission(error)) fail(RecordsFailure::other, path, "open", error);
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      readRefused_ = error;  // reading and writing refused, writing allowed: reading is what is not
    } else {
      writeRefused_ = errno;
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) fail(RecordsFailure::other, path, "open", error);
    }
  }
  fd_ = fd;
}

void RecordsFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> RecordsFile::fileBytes() {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return RecordsStorage::fileBytes();  // the slots as the game reads them, or the failure it meets
  }
  // One byte more than nine slots: a longer file is no records file a recording can carry.
  std::string bytes(static_cast<std::size_t>(kSlotCount) * kSlotSize + 1, '\0');
  std::size_t got = 0;
  bool failed = false;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  if (failed || got > static_cast<std::size_t>(kSlotCount) * kSlotSize) return RecordsStorage::fileBytes();
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

void RecordsFile::lockSlot(int n, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = slotOffset(n);
  lock.l_len = static_cast<off_t>(kSlotSize);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kRecordsLockWaitMs);
  for (;;) {
    if (::fcntl(fd_, F_SETLK, &lock) == 0) return;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EACCES) fail(RecordsFailure::other, path_, "lock", error);
    if (Clock::now() >= giveUp) fail(RecordsFailure::locked, path_, "lock", error);
    std::this_thread::sleep_for(std::chrono::milliseconds(kRecordsLockRetryMs));
  }
}

void RecordsFile::unlockSlot(int n) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = slotOffset(n);
  lock.l_len = static_cast<off_t>(kSlotSize);
  ::fcntl(fd_, F_SETLK, &lock);
}

namespace {

// Runs its action however the scope is left: releases a slot's lock after a read or a write.
template <class Action>
class OnExit {
 public:
  explicit OnExit(Action action) : action_(action) {}
  ~OnExit() { action_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  Action action_;
};

}  // namespace

PlayerRecord RecordsFile::readSlot(int n) {
  if (fd_ < 0) fail(RecordsFailure::other, path_, "read", EBADF);
  if (readRefused_ != 0) fail(RecordsFailure::other, path_, "open for reading", readRefused_);
  lockSlot(n, F_RDLCK);
  OnExit held([this, n] { unlockSlot(n); });
  SlotBytes slot{};
  std::size_t got = 0;
  while (got < kSlotSize) {
    ssize_t r = ::pread(fd_, slot.data() + got, kSlotSize - got, slotOffset(n) + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(RecordsFailure::other, path_, "read", errno);
    }
    if (r == 0) break;  // the end of the file: the rest reads as zero bytes
    got += static_cast<std::size_t>(r);
  }
  return decodeSlot(std::span<const std::uint8_t>(slot.data(), got));
}

void RecordsFile::writeSlot(int n, const PlayerRecord& record) {
  if (fd_ < 0) fail(RecordsFailure::other, path_, "write", EBADF);
  if (writeRefused_ != 0) fail(RecordsFailure::other, path_, "open for writing", writeRefused_);
  const SlotBytes slot = encodeSlot(record);
  lockSlot(n, F_WRLCK);
  OnExit held([this, n] { unlockSlot(n); });
  // What the slot's place holds now, to be put back if the write stops short: a failed save never
  // leaves a slot that was not there, nor half of one.
  struct stat before {};
  const bool known = ::fstat(fd_, &before) == 0;
  SlotBytes old{};
  const ssize_t oldBytes = known ? ::pread(fd_, old.data(), kSlotSize, slotOffset(n)) : -1;
  // As far as it can (a device cannot be cut back); the failure is told all the same.
  auto undo = [&] {
    if (!known) return;
    if (oldBytes > 0 &&
        ::pwrite(fd_, old.data(), static_cast<std::size_t>(oldBytes), slotOffset(n)) != oldBytes)
      return;
    if (before.st_size < slotOffset(n) + static_cast<off_t>(kSlotSize) &&
        ::ftruncate(fd_, before.st_size) != 0)
      return;
  };
  ssize_t r;
  do {
    r = ::pwrite(fd_, slot.data(), kSlotSize, slotOffset(n));
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    int error = errno;
    undo();
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
      fail(RecordsFailure::diskFull, path_, "write", error);
    // Someone else holds the slot after all (a mandatory lock).
    if (error == EAGAIN) fail(RecordsFailure::locked, path_, "write", error);
    fail(RecordsFailure::other, path_, "write", error);
  }
  if (static_cast<std::size_t>(r) < kSlotSize) {
    undo();
    throw RecordsError(RecordsFailure::diskFull,
                       path_ + ": write: only " + std::to_string(r) + " of 128 bytes written");
  }
  if (::fdatasync(fd_) != 0) {
    int error = errno;
    if (error == ENOSPC || error == EDQUOT) fail(RecordsFailure::diskFull, path_, "fdatasync", error);
    // A file that cannot be synchronised (a device, a pipe) has had its bytes all the same.
    if (error != EINVAL && error != EROFS) fail(RecordsFailure::other, path_, "fdatasync", error);
  }
}

}  // namespace karpo
