// The window tests' way to put a display's picture on a window's screen: as the real-time host
// does, a composed frame handed to show() whole. Headers only: for the tests that link the window.
#pragma once

#include <cstdint>
#include <vector>

#include "display/composer.h"
#include "display/display.h"
#include "host/window/sdl_screen.h"

namespace karpo::test {

// The screen keeps the frame it shows (to draw it again after a resize), so it stays here.
inline void showWhole(SdlScreen& screen, const Display& display) {
  static std::vector<std::uint32_t> frame(kPagePixels);
  composeFrame(display, frame.data());
  screen.show(frame.data(), {}, true);
}

}  // namespace karpo::test
