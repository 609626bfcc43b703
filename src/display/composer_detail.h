// The composer's ways of working, for the tests that hold them against each other and the
// benchmark.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace karpo::detail {

enum class ComposerPath {
  plain,  // one pixel at a time, on any processor
  ssse3,  // 16 pixels at a time with SSSE3 byte shuffles
  avx2,   // 32 pixels at a time with AVX2
};

// Whether this processor can take the path.
bool composerPathAvailable(ComposerPath path);
// The path composeFrame takes here: the widest one available.
ComposerPath bestComposerPath();
// As composeFrame, on the given path (which must be available).
void composeFrameWith(const Display& display, std::uint32_t* out, int pitch, ComposerPath path);
// As composeChanged, on the given path.
void composeChangedWith(const Display& display, const ChangedTiles& tiles, std::uint32_t* frame, int pitch,
                        ComposerPath path);

}  // namespace karpo::detail
