// Turns what the display shows into a 640 x 400 picture of 32-bit pixels: the shown page through the
// palette (a level L of 0..15 becomes the 8-bit value 17 x L), the text layer over it in the eight
// fixed text colours. Runs on every presented frame.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace karpo {

// Pixels are 0xAARRGGBB (alpha 0xFF); `pitch` is the distance between rows, in pixels.
void composeFrame(const Display& display, std::uint32_t* out, int pitch = kPageWidth);

}  // namespace karpo
