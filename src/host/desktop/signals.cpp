// The quit signals, through a self-pipe.
#include "host/desktop/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace karpo {

namespace {

// Turns quit signals into a flag and a readable pipe end. The handler gets no object, so the flag,
// the pipe and the previous actions live in globals that the constructor fills and the destructor
// puts back.
volatile sig_atomic_t gRaised = 0;
int gPipe[2] = {-1, -1};
struct sigaction gOld[NSIG] {};
bool gInstalled[NSIG] = {};

extern "C" void noteQuitSignal(int /*signal*/) {
  int saved = errno;
  gRaised = 1;
  if (gPipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(gPipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::initializer_list<int> signals) {
  gRaised = 0;
  // Non-blocking, so that a full pipe cannot hold up the handler.
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = noteQuitSignal;
  sigemptyset(&action.sa_mask);
  // A second signal, when the orderly quit does not come fast enough, ends the program at once.
  action.sa_flags = SA_RESETHAND;
  for (int signal : signals) {
    // Skipping a signal listed twice keeps gOld from being overwritten with this handler.
    if (signal <= 0 || signal >= NSIG || gInstalled[signal]) continue;
    if (::sigaction(signal, &action, &gOld[signal]) == 0) gInstalled[signal] = true;
  }
}

QuitSignals::~QuitSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!gInstalled[signal]) continue;
    ::sigaction(signal, &gOld[signal], nullptr);
    gInstalled[signal] = false;
  }
  // Closed after the old actions are back, so the handler cannot write to a closed descriptor.
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool QuitSignals::raised() const { return gRaised != 0; }

int QuitSignals::fd() const { return gPipe[0]; }

}  // namespace karpo
