// The double-byte glyphs, from the table the build made: plain cells, or packed (glyph_packing.h).
#include "display/glyphs.h"

#include <array>

#include "display/glyph_packing.h"

namespace karpo {

namespace {

#if defined(KARPO_GLYPH_CELLS)
FullGlyphs unpack() {
  FullGlyphs glyphs;
  glyphs.index.assign(94 * 94, 0xFFFF);
  glyphs.cells = glyph_table::kFullCells;
  std::uint16_t next = 0;
  // The nth present code, counted from 0, gets cell n: with only codes 0, 1 and 5 present,
  // index[5] becomes 2.
  for (int i = 0; i < 94 * 94 && next < glyph_table::kFullCount; ++i)
    if (glyph_table::kFullPresent[i >> 3] >> (i & 7) & 1) glyphs.index[static_cast<std::size_t>(i)] = next++;
  return glyphs;
}
#else
FullGlyphs unpack() {
  FullGlyphs glyphs;
  glyphs.index.assign(94 * 94, 0xFFFF);
  glyphs.unpacked.resize(static_cast<std::size_t>(glyph_table::kFullCount) * 32);
  glyph_packing::Unpacker unpacker(glyph_table::kFullPacked, glyph_table::kFullPackedSize);
  std::array<std::uint16_t, 16> rows{};
  std::uint16_t next = 0;
  for (int i = 0; i < 94 * 94 && next < glyph_table::kFullCount; ++i) {
    if (!(glyph_table::kFullPresent[i >> 3] >> (i & 7) & 1)) continue;
    // The glyphs share one adaptive stream, so each decode depends on all those before it: unpack
    // them in table order and skip none.
    unpacker.glyph(rows);
    std::uint8_t* cell = glyphs.unpacked.data() + static_cast<std::size_t>(next) * 32;
    for (std::size_t r = 0; r < 16; ++r) {
      cell[r] = static_cast<std::uint8_t>(rows[r] >> 8);
      cell[16 + r] = static_cast<std::uint8_t>(rows[r] & 0xFF);
    }
    glyphs.index[static_cast<std::size_t>(i)] = next++;
  }
  // Points into the vector's own heap buffer, which survives a move of the struct; a copy would
  // still point at the original's buffer.
  glyphs.cells = glyphs.unpacked.data();
  return glyphs;
}
#endif

}  // namespace

const FullGlyphs& fullGlyphs() {
  // Built on the first call and kept until the program ends, so pointers from fullGlyph stay
  // valid.
  static const FullGlyphs glyphs = unpack();
  return glyphs;
}

}  // namespace karpo
