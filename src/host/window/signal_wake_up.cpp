#include "host/window/signal_wake_up.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace karpo {

namespace {

// Waits until a signal has come (then wakes SDL's wait, once) or the host goes.
void watch(int signalFd, int stopFd) {
  pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;  // the signal's handler may run on this thread
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      SDL_Event event{};
      event.type = SDL_USEREVENT;  // the host looks at the signals after any wake
      SDL_PushEvent(&event);
      return;
    }
  }
}

}  // namespace

SignalWakeUp::SignalWakeUp(int signalFd) {
  if (signalFd < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  thread_ = std::thread(watch, signalFd, stop_[0]);
}

SignalWakeUp::~SignalWakeUp() {
  if (thread_.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
    thread_.join();
  }
  for (int fd : stop_) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace karpo
