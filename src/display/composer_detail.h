// The composer's two ways of putting the page through the palette, for the tests that hold them
// against each other.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace karpo::detail {

// As composeFrame, with the byte-shuffle path allowed or not (it is taken only where the processor
// has SSSE3).
void composeFrameWith(const Display& display, std::uint32_t* out, int pitch, bool allowShuffles);

}  // namespace karpo::detail
