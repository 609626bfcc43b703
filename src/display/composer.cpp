// What the player sees: the shown page through the palette, the text layer over it.
//
// It runs on every presented frame, so it makes one pass over the pixels and writes each once. It
// works in bands of one text row (16 pixel rows). First the band's characters are laid out: for each
// pixel row the glyph row bytes of every four cells in one word, and for each pixel whether its
// cell's text colour has red, green and blue. Then each pixel row goes through the palette with byte
// shuffles, 16 pixels at a time (SSSE3) or 32 (AVX2) where the processor has them, and the lit glyph
// bits take the text colour component by component before the components are woven into pixels.
// Text colours are all-or-nothing in each component, which is what makes this cheap.
#include "display/composer.h"

#include "display/composer_bands.h"
#include "display/composer_detail.h"
#include "display/glyphs.h"
#include "display/shift_jis.h"

namespace karpo {

namespace {

using namespace bands;

constexpr std::uint8_t kBlankGlyph[kCellHeight] = {};

PaletteTables makeTables(const Display::Palette& palette) {
  PaletteTables t{};
  for (int i = 0; i < 16; ++i) {
    t.argb[i] = pixelOfColour(palette[i]);
    t.red[i] = channelOfLevel(palette[i] >> 8);
    t.green[i] = channelOfLevel(palette[i] >> 4);
    t.blue[i] = channelOfLevel(palette[i]);
  }
  return t;
}

// What each byte can be in a text cell: bit 0 a lead byte, bit 1 a trail byte, bit 2 drawn from the
// 8 x 16 font.
constexpr std::uint8_t kLead = 1, kTrail = 2, kHalfWidth = 4;

struct ByteClasses {
  std::uint8_t of[256];
};

constexpr ByteClasses makeByteClasses() {
  ByteClasses c{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (isSjisLeadByte(byte)) c.of[b] |= kLead;
    if (isSjisTrailByte(byte)) c.of[b] |= kTrail;
    if (isHalfWidthGlyph(byte)) c.of[b] |= kHalfWidth;
  }
  return c;
}

constexpr ByteClasses kByteClasses = makeByteClasses();

// Which glyph rows each cell of a text row shows, and in which colour (0..7).
//  - byte 0 and the space are blank;
//  - a lead byte followed by a trail byte in the next cell is one double-byte character over both
//    cells, in the colour of the first; one the font has no glyph for (the NEC special row) shows a
//    placeholder box in each of its two cells;
//  - ASCII and the half-width katakana use the 8 x 16 font;
//  - any other byte shows the placeholder box in its one cell, and the row goes on after it.
// Returns false when the whole row is blank.
bool chooseGlyphs(const TextCell* cells, const std::uint8_t* (&glyphs)[kTextColumns],
                  std::uint8_t (&colours)[kTextColumns]) {
  bool any = false;
  for (int col = 0; col < kTextColumns; ++col) {
    glyphs[col] = kBlankGlyph;
    colours[col] = 0;
  }
  for (int col = 0; col < kTextColumns; ++col) {
    const std::uint8_t b = cells[col].byte;
    if (b == 0 || b == 0x20) continue;
    any = true;
    colours[col] = cells[col].colour & 7;
    const std::uint8_t cls = kByteClasses.of[b];
    if ((cls & kLead) && col + 1 < kTextColumns && (kByteClasses.of[cells[col + 1].byte] & kTrail)) {
      const std::uint8_t* glyph = fullGlyph(sjisToJis(b, cells[col + 1].byte));
      glyphs[col] = glyph != nullptr ? glyph : kPlaceholderGlyph;
      glyphs[col + 1] = glyph != nullptr ? glyph + kCellHeight : kPlaceholderGlyph;
      colours[col + 1] = colours[col];
      ++col;
      continue;
    }
    const std::uint8_t* glyph = (cls & kHalfWidth) ? halfGlyph(b) : nullptr;
    glyphs[col] = glyph != nullptr ? glyph : kPlaceholderGlyph;
  }
  return any;
}

bool layOutBand(const TextCell* cells, BandText& band) {
  const std::uint8_t* glyphs[kTextColumns];
  std::uint8_t colours[kTextColumns];
  if (!chooseGlyphs(cells, glyphs, colours)) return false;
  for (int g = 0; g < kGroups; ++g) {
    const std::uint8_t* const* four = glyphs + 4 * g;
#ifdef KARPO_COMPOSER_SSSE3
    // Four cells of 16 rows turned into 16 rows of four cells.
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four[0]));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four[1]));
    const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four[2]));
    const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four[3]));
    const __m128i low01 = _mm_unpacklo_epi8(c0, c1), high01 = _mm_unpackhi_epi8(c0, c1);
    const __m128i low23 = _mm_unpacklo_epi8(c2, c3), high23 = _mm_unpackhi_epi8(c2, c3);
    auto* rows = reinterpret_cast<__m128i*>(band.rows[g]);
    _mm_store_si128(rows, _mm_unpacklo_epi16(low01, low23));
    _mm_store_si128(rows + 1, _mm_unpackhi_epi16(low01, low23));
    _mm_store_si128(rows + 2, _mm_unpacklo_epi16(high01, high23));
    _mm_store_si128(rows + 3, _mm_unpackhi_epi16(high01, high23));
#else
    for (int y = 0; y < kCellHeight; ++y)
      band.rows[g][y] = static_cast<std::uint32_t>(four[0][y]) | static_cast<std::uint32_t>(four[1][y]) << 8 |
                        static_cast<std::uint32_t>(four[2][y]) << 16 |
                        static_cast<std::uint32_t>(four[3][y]) << 24;
#endif
  }
  for (int g = 0; g < kGroups; ++g) {
    const std::uint8_t* four = colours + 4 * g;
    band.colours[g] = static_cast<std::uint32_t>(four[0]) | static_cast<std::uint32_t>(four[1]) << 8 |
                      static_cast<std::uint32_t>(four[2]) << 16 | static_cast<std::uint32_t>(four[3]) << 24;
  }
  return true;
}

BandPass bandPassFor(detail::ComposerPath path) {
#ifdef KARPO_COMPOSER_X86
  if (path == detail::ComposerPath::avx2) return bandAvx2;
#endif
#ifdef KARPO_COMPOSER_SSSE3
  if (path == detail::ComposerPath::ssse3) return bandSsse3;
#endif
  (void)path;
  return bandPlain;
}

// The tiles marked in `tiles` (all of them for a full frame); a tile is one group of a band.
void compose(const Display& display, std::uint32_t* out, int pitch, BandPass bandPass,
             const ChangedTiles& tiles) {
  static_assert(kTileWidth == 4 * kCellWidth && kTileHeight == kCellHeight && kTileRows == kTextRows);
  if (!tiles.any()) return;
  const PaletteTables tables = makeTables(display.palette());
  const std::uint8_t* page = display.page(display.shownPage()).data();
  const TextCell* text = display.textGrid().data();
  BandText band;
  for (int row = 0; row < kTextRows; ++row) {
    std::uint32_t bits = tiles.rows[row] & ChangedTiles::kFullRow;
    if (bits == 0) continue;
    const bool any = layOutBand(text + row * kTextColumns, band);
    while (bits != 0) {
      const int g0 = __builtin_ctz(bits);
      const int length = __builtin_ctz(~(bits >> g0));
      bits &= ~(((1u << length) - 1) << g0);
      bandPass(page + row * kCellHeight * kPageWidth,
               out + static_cast<std::ptrdiff_t>(row) * kCellHeight * pitch, pitch, any ? &band : nullptr,
               tables, g0, g0 + length);
    }
  }
}

ChangedTiles allTiles() {
  ChangedTiles all;
  all.markAll();
  return all;
}

}  // namespace

bool detail::composerPathAvailable(ComposerPath path) {
  switch (path) {
    case ComposerPath::plain: return true;
#ifdef KARPO_COMPOSER_X86
    case ComposerPath::ssse3: return __builtin_cpu_supports("ssse3");
    case ComposerPath::avx2: return __builtin_cpu_supports("avx2");
#elif defined(KARPO_COMPOSER_SSSE3)
    case ComposerPath::ssse3:
      return true;  // built for WebAssembly SIMD, which every browser that runs the page has
#endif
    default: return false;
  }
}

detail::ComposerPath detail::bestComposerPath() {
  for (ComposerPath path : {ComposerPath::avx2, ComposerPath::ssse3})
    if (composerPathAvailable(path)) return path;
  return ComposerPath::plain;
}

namespace {
BandPass bestBandPass() {
  static const BandPass bandPass = bandPassFor(detail::bestComposerPath());
  return bandPass;
}
BandPass availableBandPass(detail::ComposerPath path) {
  return bandPassFor(detail::composerPathAvailable(path) ? path : detail::ComposerPath::plain);
}
}  // namespace

TextCursorMark textCursorAt(const Display& display, std::int64_t gameMs, int blinkMs) {
  TextCursorMark mark;
  if (!display.textCursorShown() || blinkMs <= 0) return mark;
  mark.row = display.cursorRow();
  mark.column = display.cursorColumn();
  mark.colour = display.textColour();
  const std::int64_t phase = gameMs >= 0 ? gameMs % (2 * blinkMs) : 0;
  mark.lit = phase < blinkMs && mark.row >= 1 && mark.row <= kTextRows && mark.column >= 1 &&
             mark.column <= kTextColumns;
  return mark;
}

void drawTextCursor(const TextCursorMark& cursor, std::uint32_t* frame, int pitch) {
  if (!cursor.lit || cursor.row < 1 || cursor.row > kTextRows || cursor.column < 1 ||
      cursor.column > kTextColumns)
    return;
  const std::uint32_t colour = kTextColours[cursor.colour & 7];
  for (int y = kCellHeight - 2; y < kCellHeight; ++y) {
    std::uint32_t* row = frame + static_cast<std::ptrdiff_t>((cursor.row - 1) * kCellHeight + y) * pitch +
                         (cursor.column - 1) * kCellWidth;
    for (int x = 0; x < kCellWidth; ++x) row[x] = colour;
  }
}

void composeFrame(const Display& display, std::uint32_t* out, int pitch, const TextCursorMark& cursor) {
  static const ChangedTiles all = allTiles();
  compose(display, out, pitch, bestBandPass(), all);
  drawTextCursor(cursor, out, pitch);
}

void composeChanged(const Display& display, const ChangedTiles& tiles, std::uint32_t* frame, int pitch) {
  compose(display, frame, pitch, bestBandPass(), tiles);
}

void detail::composeFrameWith(const Display& display, std::uint32_t* out, int pitch, ComposerPath path) {
  static const ChangedTiles all = allTiles();
  compose(display, out, pitch, availableBandPass(path), all);
}

void detail::composeChangedWith(const Display& display, const ChangedTiles& tiles, std::uint32_t* frame,
                                int pitch, ComposerPath path) {
  compose(display, frame, pitch, availableBandPass(path), tiles);
}

}  // namespace karpo
