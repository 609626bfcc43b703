// The window's sleep on the display's connection; see x_connection_wait.h.
#include "host/window/x_connection_wait.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#define KARPO_HAVE_XLIB 1
#endif

namespace karpo {

#if defined(KARPO_HAVE_XLIB)

// libX11 is taken at run time, as SDL takes it: the program links no X library of its own.
struct XConnectionWait::X11 {
  void* library = nullptr;
  decltype(&XEventsQueued) eventsQueued = nullptr;
  ::Display* display = nullptr;
  int fd = -1;

  ~X11() {
    if (library != nullptr) ::dlclose(library);
  }
};

XConnectionWait::XConnectionWait(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr)
    return;
  auto x = std::make_unique<X11>();
  x->library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x->library == nullptr) return;
  x->eventsQueued = reinterpret_cast<decltype(&XEventsQueued)>(::dlsym(x->library, "XEventsQueued"));
  const auto connectionNumber =
      reinterpret_cast<decltype(&XConnectionNumber)>(::dlsym(x->library, "XConnectionNumber"));
  if (x->eventsQueued == nullptr || connectionNumber == nullptr) return;
  x->display = info.info.x11.display;
  x->fd = connectionNumber(x->display);
  if (x->fd >= 0) x_ = std::move(x);
}

bool XConnectionWait::sleep(int timeoutMs, int alsoFd) {
  // Sends what is still to go and reads what has come: events already read stay with Xlib, where
  // poll() would not see them.
  if (x_->eventsQueued(x_->display, QueuedAfterFlush) > 0) return true;
  pollfd fds[2] = {{x_->fd, POLLIN, 0}, {alsoFd, POLLIN, 0}};
  const int ready = ::poll(fds, alsoFd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
  return ready != 0;  // an event, the other descriptor, a signal (SDL makes SIGTERM a quit), an error
}

#else

struct XConnectionWait::X11 {};
XConnectionWait::XConnectionWait(SDL_Window* /*window*/) {}
bool XConnectionWait::sleep(int /*timeoutMs*/, int /*alsoFd*/) { return true; }

#endif

XConnectionWait::~XConnectionWait() = default;

}  // namespace karpo
