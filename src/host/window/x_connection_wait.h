// The window's sleep until the display's connection has something to read. SDL's own wait asks
// Xlib whether events are queued several times a wake-up, and each asking reads the socket: a
// pass that ends with nothing come read it six to eight times. This wait reads it once before it
// sleeps (what an earlier reply brought may lie read but not yet handed out) and then sleeps in
// poll() on the connection, leaving the reading of what came to SDL_PumpEvents.
#pragma once

#include <SDL.h>

#include <memory>

namespace karpo {

class XConnectionWait {
 public:
  // Off X11 (or without libX11) there is nothing to wait on: ok() is false.
  explicit XConnectionWait(SDL_Window* window);
  ~XConnectionWait();
  XConnectionWait(const XConnectionWait&) = delete;
  XConnectionWait& operator=(const XConnectionWait&) = delete;

  bool ok() const { return x_ != nullptr; }
  // Sleeps until the connection has something to read, `alsoFd` (when not negative) does, a signal
  // interrupts, or `timeoutMs` has passed (negative: no limit). True when something may have come
  // and SDL should read the connection; false when the time ran out with nothing read or readable.
  bool sleep(int timeoutMs, int alsoFd);

 private:
  struct X11;
  std::unique_ptr<X11> x_;
};

}  // namespace karpo
