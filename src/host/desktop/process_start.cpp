// The standard descriptors, SIGPIPE and SIGXFSZ at the start of the program.
#include "host/desktop/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace karpo {

void prepareProcess() {
  // open() gives the lowest free number, so going up from 0 fills each gap with its own descriptor.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  // Past a file size limit (ulimit -f) a write fails with EFBIG and is told like any other
  // failing write, instead of the signal ending the game with nothing saved.
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace karpo
