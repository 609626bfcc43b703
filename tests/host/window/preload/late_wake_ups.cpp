// Started with the window program (LD_PRELOAD): SDL's wake-up messages reach the X server late.
//
// SDL wakes its own event wait with a ClientMessage "_SDL_WAKEUP" sent to its window over a second
// connection, flushed at once. Here the flushes of that connection are held back, so the server
// takes those messages only when SDL closes the connection, after the window has gone: the order
// a loaded server may choose by itself now and then, every time. The program's standard error
// gets one line, "late wake-ups: N held", as the connection closes.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

namespace {

Display* held = nullptr;  // the connection the wake-ups go on, once one has gone
int heldCount = 0;

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

Status XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event) {
  static const auto real = next<decltype(&XSendEvent)>("XSendEvent");
  if (event->type == ClientMessage && (held == nullptr || held == display)) {
    static Atom wakeUp = None;
    if (held == nullptr && wakeUp == None) wakeUp = XInternAtom(display, "_SDL_WAKEUP", True);
    if (wakeUp != None && event->xclient.message_type == wakeUp) {
      held = display;
      ++heldCount;
    }
  }
  return real(display, window, propagate, mask, event);
}

int XFlush(Display* display) {
  static const auto real = next<decltype(&XFlush)>("XFlush");
  return display == held ? 1 : real(display);
}

int XCloseDisplay(Display* display) {
  static const auto real = next<decltype(&XCloseDisplay)>("XCloseDisplay");
  if (display == held) {
    std::fprintf(stderr, "late wake-ups: %d held\n", heldCount);
    std::fflush(stderr);
    held = nullptr;
  }
  return real(display);
}

}  // extern "C"
