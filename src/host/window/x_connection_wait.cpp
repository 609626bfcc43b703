// The window's sleep on the display's connection; see x_connection_wait.h.
#include "host/window/x_connection_wait.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <dlfcn.h>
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

  X11() = default;
  ~X11() {
    if (library != nullptr) ::dlclose(library);
  }
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;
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
  if (x->fd < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  SDL_AddEventWatch(pushed, this);
  x_ = std::move(x);
}

XConnectionWait::~XConnectionWait() {
  if (x_) SDL_DelEventWatch(pushed, this);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

// SDL calls its watchers on the thread that adds the event, before it is in the queue: a byte in
// the pipe then wakes a sleep that began before the event was there.
int SDLCALL XConnectionWait::pushed(void* self, SDL_Event* /*event*/) {
  auto* wait = static_cast<XConnectionWait*>(self);
  if (std::this_thread::get_id() != wait->thread_) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wait->wake_[1], &byte, 1);
  }
  return 1;
}

bool XConnectionWait::sleep(int timeoutMs) {
  // Sends what is still to go and reads what has come: events already read stay with Xlib, where
  // poll() would not see them.
  if (x_->eventsQueued(x_->display, QueuedAfterFlush) > 0) return true;
  pollfd fds[2] = {{x_->fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeoutMs);
  if (fds[1].revents != 0) {
    char bytes[64];
    while (::read(wake_[0], bytes, sizeof bytes) > 0) {
    }
  }
  return ready != 0;  // an event, one pushed, a signal (SDL makes SIGTERM a quit), an error
}

#else

struct XConnectionWait::X11 {};
XConnectionWait::XConnectionWait(SDL_Window* /*window*/) {}
XConnectionWait::~XConnectionWait() = default;
int SDLCALL XConnectionWait::pushed(void* /*self*/, SDL_Event* /*event*/) { return 1; }
bool XConnectionWait::sleep(int /*timeoutMs*/) { return true; }

#endif

}  // namespace karpo
