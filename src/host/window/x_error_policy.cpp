// The X error handler; see x_error_policy.h.
#include "host/window/x_error_policy.h"

#if defined(__linux__) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#define KARPO_HAVE_XLIB 1
#endif

namespace karpo {

#if defined(KARPO_HAVE_XLIB)

namespace {

XErrorHandler previousHandler = nullptr;

int onXError(::Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

// libX11 is taken at run time, as SDL may do itself: the same library, so the same handler. It is
// set before SDL starts, so that SDL, which keeps the handler it found and puts it back as it
// closes its connections, keeps this one.
void letMessagesToGoneWindowsGo() {
  static void* const x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return;
  const auto setHandler = reinterpret_cast<decltype(&XSetErrorHandler)>(::dlsym(x11, "XSetErrorHandler"));
  if (setHandler == nullptr) return;
  const XErrorHandler before = setHandler(onXError);
  if (before != onXError) previousHandler = before;
}

#else

void letMessagesToGoneWindowsGo() {}

#endif

}  // namespace karpo
