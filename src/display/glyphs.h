// The text layer's font, compiled into the program from the Shinonome bitmap fonts: 8 x 16 glyphs
// for the single-byte codes (ASCII and the half-width katakana) and 16 x 16 glyphs for JIS X 0208.
// Each glyph is already placed in its cell: row 0 is the top pixel row of the cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace karpo {

namespace glyph_table {
// Made at build time by tools/fontgen.cpp.
extern const std::uint8_t kHalf[256][16];    // bit 7 is the leftmost pixel of a row
extern const std::uint8_t kHalfPresent[32];  // bit (code & 7) of byte code >> 3
extern const int kFullCount;
extern const std::uint8_t kFullPresent[(94 * 94 + 7) / 8];  // bit (i & 7) of byte i >> 3, i = row * 94 + cell
// The glyphs of the present cells in order: packed (glyph_packing.h) in the browser's build, whose
// program is sent over the net; as plain 32-byte cells in the desktop's (KARPO_GLYPH_CELLS).
extern const std::uint8_t kFullPacked[];
extern const std::size_t kFullPackedSize;
extern const std::uint8_t kFullCells[];
}  // namespace glyph_table

// The double-byte glyphs ready to draw, the first time one is asked for.
struct FullGlyphs {
  std::vector<std::uint16_t> index;     // into cells, by row * 94 + cell; 0xFFFF where the font has no glyph
  const std::uint8_t* cells = nullptr;  // 32 bytes a glyph: the left half's 16 rows, then the right half's
  std::vector<std::uint8_t> unpacked;   // where cells points when the table was packed
};
const FullGlyphs& fullGlyphs();

// What the text layer shows in a cell whose byte makes no character it can draw: a hollow box.
inline constexpr std::uint8_t kPlaceholderGlyph[16] = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                                       0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00};

// The 16 rows of a single-byte code's glyph, or nullptr when the font has none.
inline const std::uint8_t* halfGlyph(std::uint8_t code) {
  if (!(glyph_table::kHalfPresent[code >> 3] >> (code & 7) & 1)) return nullptr;
  return glyph_table::kHalf[code];
}

// A JIS X 0208 code's glyph ((row + 0x20) << 8 | (cell + 0x20)) as two cells of 16 rows each, the
// left cell first (bit 7 the leftmost pixel of each), or nullptr when the font has none.
inline const std::uint8_t* fullGlyph(int jis) {
  const int row = (jis >> 8) - 0x21;
  const int cell = (jis & 0xFF) - 0x21;
  if (row < 0 || row >= 94 || cell < 0 || cell >= 94) return nullptr;
  const FullGlyphs& glyphs = fullGlyphs();
  const std::uint16_t index = glyphs.index[static_cast<std::size_t>(row * 94 + cell)];
  if (index == 0xFFFF) return nullptr;
  return glyphs.cells + static_cast<std::size_t>(index) * 32;
}

}  // namespace karpo
