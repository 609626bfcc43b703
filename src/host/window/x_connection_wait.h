// The window's sleep until the display's connection has something to read. SDL's own wait asks
// Xlib whether events are queued several times a wake-up, and each asking reads the socket: a
// pass that ends with nothing come read it six to eight times. This wait reads it once before it
// sleeps (what an earlier reply brought may lie read but not yet handed out) and then sleeps in
// poll() on the connection, leaving the reading of what came to SDL_PumpEvents. An event another
// thread pushes into SDL's queue (a signal's, a pad plugged in) wakes it too, as it wakes SDL's.
#pragma once

#include <SDL.h>

#include <memory>
#include <thread>

namespace karpo {

class XConnectionWait {
 public:
  // Off X11 (or without libX11) there is nothing to wait on: ok() is false.
  explicit XConnectionWait(SDL_Window* window);
  ~XConnectionWait();
  XConnectionWait(const XConnectionWait&) = delete;
  XConnectionWait& operator=(const XConnectionWait&) = delete;

  bool ok() const { return x_ != nullptr; }
  // Sleeps until the connection has something to read, another thread has pushed an event, a
  // signal interrupts, or `timeoutMs` has passed. True when something may have come and SDL should
  // read the connection; false when the time ran out with nothing read or readable.
  bool sleep(int timeoutMs);

 private:
  struct X11;
  static int SDLCALL pushed(void* self, SDL_Event* event);
  std::unique_ptr<X11> x_;
  std::thread::id thread_ = std::this_thread::get_id();  // the window's: its own events need no wake-up
  int wake_[2] = {-1, -1};                               // written when another thread pushes an event
};

}  // namespace karpo
