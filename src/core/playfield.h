// The playfield: the clear 480 x 270 area where the floors, the battles and the closing scene are
// drawn, and its frame in colour 6.
#pragma once

#include "display/display.h"

namespace karpo {

inline constexpr int kPlayfieldLeft = 20, kPlayfieldTop = 20;
inline constexpr int kPlayfieldRight = 499, kPlayfieldBottom = 289;
inline constexpr int kPlayfieldFrameColour = 6;

// Clears the playfield to colour 0 on the active page and draws its frame one pixel outside it.
inline void clearPlayfield(Display& display) {
  display.drawBox(kPlayfieldLeft, kPlayfieldTop, kPlayfieldRight, kPlayfieldBottom, 0, BoxStyle::filled);
  display.drawBox(kPlayfieldLeft - 1, kPlayfieldTop - 1, kPlayfieldRight + 1, kPlayfieldBottom + 1,
                  kPlayfieldFrameColour, BoxStyle::outline);
}

}  // namespace karpo
