// The frame a window manager draws around the window (title bar, borders). Where the window
// manager tells it (X11: _NET_FRAME_EXTENTS, set on the window once it manages it), the window is
// made to fit the desktop with it.
#pragma once

#include <SDL.h>

#include <optional>

namespace karpo {

struct WindowFrame {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;

  int width() const { return left + right; }
  int height() const { return top + bottom; }
  bool operator==(const WindowFrame&) const = default;
};

// The frame of a window that is shown, once it is known: waits, taking the window's events, until
// the window manager has told it and SDL has taken it in (SDL places the window by it), at most
// `patienceMs`. Nothing when no window manager that tells frames is running (a bare X server) or
// none came in time; elsewhere than on X11, what SDL says of the window's borders.
std::optional<WindowFrame> waitForFrame(SDL_Window* window, int patienceMs);

// The frame as SDL knows it now (all 0 when it does not).
WindowFrame knownFrame(SDL_Window* window);

}  // namespace karpo
