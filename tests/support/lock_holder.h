// Another program holding a POSIX record lock on part of a file: a child process that takes the
// lock and keeps it until the holder goes out of scope.
#pragma once

#include <sys/types.h>

#include <string>

namespace karpo::test {

class LockHolder {
 public:
  // `type` is F_RDLCK or F_WRLCK; a `length` of 0 reaches to the end of the file.
  LockHolder(const std::string& path, short type, off_t start, off_t length);
  ~LockHolder();  // lets the child go and waits for it
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held = false;  // the child got the lock

 private:
  pid_t pid_ = -1;
  int goFd_ = -1;
};

}  // namespace karpo::test
