// Turns what the display shows into a 640 x 400 picture of 32-bit pixels: the shown page through the
// palette (a level L of 0..15 becomes the 8-bit value 17 x L), the text layer over it in the eight
// fixed text colours. A full frame for snapshots and the first present; afterwards only the tiles
// that changed.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace karpo {

// Pixels are 0xAARRGGBB (alpha 0xFF); `pitch` is the distance between rows, in pixels.
void composeFrame(const Display& display, std::uint32_t* out, int pitch = kPageWidth);

// Brings a kept frame up to date: recomposes only the tiles marked in `tiles` (usually
// display.changedTiles()), leaving every other pixel of `frame` as it is. After composeFrame once
// and composeChanged with every change since, the frame equals a full compose.
void composeChanged(const Display& display, const ChangedTiles& tiles, std::uint32_t* frame,
                    int pitch = kPageWidth);

}  // namespace karpo
