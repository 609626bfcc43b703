/*
 * Forks a child that takes the lock, reports the result through one pipe, then blocks on another
 * until the destructor closes the parent's end; record locks belong to a process.
 */
#include "support/lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace karpo::test {

LockHolder::LockHolder(const std::string& path, short type, off_t start, off_t length) {
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    // A read lock needs a descriptor open for reading, a write lock one open for writing.
    int fd = ::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    char c;
    while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  goFd_ = go[1];
  char ok = 'n';
  // Waits until the child has tried, so `held` is settled once construction ends.
  held = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
  ::close(ready[0]);
}

LockHolder::~LockHolder() {
  ::close(goFd_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace karpo::test
