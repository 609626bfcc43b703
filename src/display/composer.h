// Turns what the display shows into a 640 x 400 picture of 32-bit pixels: the shown page through the
// palette (a level L of 0..15 becomes the 8-bit value 17 x L), the text layer over it in the eight
// fixed text colours. A full frame for snapshots and the first present; afterwards only the tiles
// that changed.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace karpo {

// The blinking text cursor of a typed line at one moment: lit or not, the cell it stands in and
// its text colour. A host that composes only what changed counts the cell as changed whenever the
// mark differs from the one it last drew (it blinked or moved).
struct TextCursorMark {
  bool lit = false;
  int row = 0;
  int column = 0;
  int colour = 7;
  bool operator==(const TextCursorMark&) const = default;
};

// The cursor as the display shows it `gameMs` into the game: while the display shows it, lit in
// the first `blinkMs` of every 2 x `blinkMs`.
TextCursorMark textCursorAt(const Display& display, std::int64_t gameMs, int blinkMs);

// Pixels are 0xAARRGGBB (alpha 0xFF); `pitch` is the distance between rows, in pixels. A lit
// cursor is an underline over the bottom two pixel rows of its cell, in its text colour.
void composeFrame(const Display& display, std::uint32_t* out, int pitch = kPageWidth,
                  const TextCursorMark& cursor = {});

// Brings a kept frame up to date: recomposes only the tiles marked in `tiles` (usually
// display.changedTiles()), leaving every other pixel of `frame` as it is. After composeFrame once
// and composeChanged with every change since, the frame equals a full compose.
void composeChanged(const Display& display, const ChangedTiles& tiles, std::uint32_t* frame,
                    int pitch = kPageWidth);

// Draws a lit cursor over a composed frame (an unlit one draws nothing). A kept frame that had the
// cursor drawn over it gets its cell back from composeChanged once the cell is marked changed.
void drawTextCursor(const TextCursorMark& cursor, std::uint32_t* frame, int pitch = kPageWidth);

}  // namespace karpo
