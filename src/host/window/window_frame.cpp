// The window manager's frame; see window_frame.h.
#include "host/window/window_frame.h"

#include <SDL_syswm.h>

#include <optional>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#define KARPO_HAVE_XLIB 1
#endif

namespace karpo {

WindowFrame knownFrame(SDL_Window* window) {
  WindowFrame frame;
  // SDL's order is top, left, bottom, right, unlike the struct's. A failed call gives a fresh
  // all-zero frame, whatever was written before it failed.
  if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return {};
  return frame;
}

#if defined(KARPO_HAVE_XLIB)

namespace {

// libX11 is taken at run time, as SDL takes it: the program links no X library of its own.
struct X11 {
  // Must stay the first member: the pointers below are initialised in declaration order and look
  // themselves up in it. If it fails to load they are all null and ok() is false.
  void* const library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  template <typename Function>
  Function symbol(const char* name) const {
    return library != nullptr ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
  }
  const decltype(&XInternAtom) internAtom = symbol<decltype(&XInternAtom)>("XInternAtom");
  const decltype(&XGetWindowProperty) getProperty =
      symbol<decltype(&XGetWindowProperty)>("XGetWindowProperty");
  const decltype(&XDefaultRootWindow) rootWindow =
      symbol<decltype(&XDefaultRootWindow)>("XDefaultRootWindow");
  const decltype(&XFree) free = symbol<decltype(&XFree)>("XFree");

  X11() = default;
  ~X11() {
    if (library != nullptr) ::dlclose(library);
  }
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;
  bool ok() const { return internAtom && getProperty && rootWindow && free; }

  // The 32-bit items of a property of `window` (of type `type`), or nothing when it is not set.
  std::optional<std::vector<long>> property(::Display* display, ::Window window, const char* name,
                                            Atom type) const {
    const Atom atom = internAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads from the start, at most 1024 items of 32 bits. An unset property still returns
    // Success, with actualType None, so the type is checked below.
    if (atom == None || getProperty(display, window, atom, 0, 1024, False, type, &actualType, &format, &count,
                                    &after, &data) != Success)
      return std::nullopt;
    std::optional<std::vector<long>> items;
    if (actualType == type && format == 32 && data != nullptr) {
      // Xlib hands 32-bit items as longs.
      const long* values = reinterpret_cast<const long*>(data);
      // `count` is in items, not bytes, and a long may be 8 bytes wide, so the copy steps by long.
      items.emplace(values, values + count);
    }
    // The buffer belongs to Xlib and is released even when its type or format was refused; `items`
    // holds its own copy.
    if (data != nullptr) free(data);
    return items;
  }
};

// The window's X display and window, when SDL runs on X11.
bool xWindowOf(SDL_Window* window, ::Display*& display, ::Window& xWindow) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, so it must be filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xWindow = info.info.x11.window;
  return display != nullptr;
}

}  // namespace

std::optional<WindowFrame> waitForFrame(SDL_Window* window, int patienceMs) {
  ::Display* display = nullptr;
  ::Window xWindow = 0;
  if (!xWindowOf(window, display, xWindow)) {
    const WindowFrame frame = knownFrame(window);
    // All zeros can mean unknown or no borders; both give nothing here.
    return frame == WindowFrame{} ? std::nullopt : std::optional<WindowFrame>(frame);
  }
  const X11 x11;
  if (!x11.ok()) return std::nullopt;
  // A window manager that tells frames says so on the root window.
  const auto supported = x11.property(display, x11.rootWindow(display), "_NET_SUPPORTED", XA_ATOM);
  const Atom extents = x11.internAtom(display, "_NET_FRAME_EXTENTS", False);
  bool told = false;
  for (long atom : supported.value_or(std::vector<long>{})) told = told || static_cast<Atom>(atom) == extents;
  // Without this, a bare X server would cost the whole patience for a property that never comes.
  if (!told) return std::nullopt;
  const Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(patienceMs);
  for (;;) {
    // SDL learns its borders from window events, so without pumping, knownFrame() below could stay
    // behind the property until time ran out.
    SDL_PumpEvents();
    const auto values = x11.property(display, xWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (values && values->size() >= 4) {
      // The property's order is left, right, top, bottom, the same as the struct's: 1, 1, 30, 1 is
      // a 30-pixel title bar with thin borders.
      const WindowFrame frame{static_cast<int>((*values)[0]), static_cast<int>((*values)[1]),
                              static_cast<int>((*values)[2]), static_cast<int>((*values)[3])};
      // Returns only once SDL agrees with the window manager. A told frame of zeros matches too
      // and comes back as a frame, not as nothing.
      if (knownFrame(window) == frame) return frame;
    }
    // Checked after the attempt, so a patience of 0 still looks once.
    if (SDL_GetTicks64() >= until) return std::nullopt;
    SDL_Delay(5);
  }
}

#else

std::optional<WindowFrame> waitForFrame(SDL_Window* window, int) {
  const WindowFrame frame = knownFrame(window);
  return frame == WindowFrame{} ? std::nullopt : std::optional<WindowFrame>(frame);
}

#endif

}  // namespace karpo
