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

#include <cstring>

#include "display/composer_detail.h"
#include "display/glyphs.h"
#include "display/shift_jis.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KARPO_COMPOSER_X86 1
#define KARPO_COMPOSER_SSSE3 1
#define KARPO_TARGET_SSSE3 __attribute__((target("ssse3")))
#elif defined(__wasm_simd128__) && defined(__SSSE3__)
// WebAssembly SIMD: the compiler's SSSE3 header builds the same 16-pixel path from its shuffles.
#include <tmmintrin.h>
#define KARPO_COMPOSER_SSSE3 1
#define KARPO_TARGET_SSSE3
#endif

namespace karpo {

namespace {

constexpr int kGroups = kTextColumns / 4;  // four cells, 32 pixels

constexpr std::uint32_t kTextColours[8] = {
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};
constexpr std::uint8_t kBlankGlyph[kCellHeight] = {};

// The palette as 32-bit pixels, and as one byte table per component for the shuffles.
struct PaletteTables {
  std::uint32_t argb[16];
  alignas(16) std::uint8_t blue[16];
  alignas(16) std::uint8_t green[16];
  alignas(16) std::uint8_t red[16];
};

PaletteTables makeTables(const Display::Palette& palette) {
  PaletteTables t{};
  for (int i = 0; i < 16; ++i) {
    const auto r = static_cast<std::uint8_t>((palette[i] >> 8 & 15) * 17);
    const auto g = static_cast<std::uint8_t>((palette[i] >> 4 & 15) * 17);
    const auto b = static_cast<std::uint8_t>((palette[i] & 15) * 17);
    t.argb[i] = 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
    t.red[i] = r;
    t.green[i] = g;
    t.blue[i] = b;
  }
  return t;
}

// One text row laid out for the pixel pass.
struct BandText {
  // rows[g][y]: the glyph row y bytes of cells 4g..4g+3, cell 4g in the low byte; bit 7 of each byte
  // is the cell's leftmost pixel.
  alignas(32) std::uint32_t rows[kGroups][kCellHeight];
  // The text colours 0..7 of cells 4g..4g+3, cell 4g in the low byte.
  std::uint32_t colours[kGroups];
};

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
                        static_cast<std::uint32_t>(four[2][y]) << 16 | static_cast<std::uint32_t>(four[3][y]) << 24;
#endif
  }
  for (int g = 0; g < kGroups; ++g) {
    const std::uint8_t* four = colours + 4 * g;
    band.colours[g] = static_cast<std::uint32_t>(four[0]) | static_cast<std::uint32_t>(four[1]) << 8 |
                      static_cast<std::uint32_t>(four[2]) << 16 | static_cast<std::uint32_t>(four[3]) << 24;
  }
  return true;
}

// One band, or the groups of four cells g0..g1-1 of it (32 pixels each): `src` the band's first page
// row, `out` its first picture row, `text` its characters or nullptr when it has none.
using BandPass = void (*)(const std::uint8_t* src, std::uint32_t* out, int pitch, const BandText* text,
                          const PaletteTables& t, int g0, int g1);

void bandPlain(const std::uint8_t* src, std::uint32_t* out, int pitch, const BandText* text,
               const PaletteTables& t, int g0, int g1) {
  for (int y = 0; y < kCellHeight; ++y, src += kPageWidth, out += pitch) {
    for (int x = 32 * g0; x < 32 * g1; ++x) out[x] = t.argb[src[x] & 15];
    if (text == nullptr) continue;
    for (int g = g0; g < g1; ++g) {
      const std::uint32_t four = text->rows[g][y];
      if (four == 0) continue;
      for (int j = 0; j < 4; ++j) {
        const unsigned bits = four >> (8 * j) & 0xFF;
        if (bits == 0) continue;
        const std::uint32_t colour = kTextColours[text->colours[g] >> (8 * j) & 7];
        std::uint32_t* cell = out + (4 * g + j) * kCellWidth;
        for (int x = 0; x < kCellWidth; ++x)
          if (bits >> (7 - x) & 1) cell[x] = colour;
      }
    }
  }
}

#ifdef KARPO_COMPOSER_SSSE3
// For each pixel, 0xFF where its cell's text colour has the component, 0 where not: [0] blue,
// [1] green, [2] red (text colour bits 1, 2 and 4), for one band in the order of its pass.
struct TextComponents {
  alignas(32) std::uint8_t on[3][kPageWidth];
};

// A component of 16 or 32 pixels where the lit pixels' palette value was shuffled out to 0 (their
// index has bit 7 set) and takes the text's component instead.
inline __m128i takeLit(__m128i component, const std::uint8_t* text, __m128i lit) {
  return _mm_or_si128(component, _mm_and_si128(lit, _mm_load_si128(reinterpret_cast<const __m128i*>(text))));
}

#ifdef KARPO_COMPOSER_X86
__attribute__((target("avx2"))) inline __m256i takeLit(__m256i component, const std::uint8_t* text,
                                                       __m256i lit) {
  return _mm256_or_si256(component,
                         _mm256_and_si256(lit, _mm256_load_si256(reinterpret_cast<const __m256i*>(text))));
}
#endif

// Page indices are always 0..15, so each shuffle picks one component of sixteen pixels at once.
KARPO_TARGET_SSSE3 void bandSsse3(const std::uint8_t* src, std::uint32_t* out, int pitch,
                                                const BandText* text, const PaletteTables& t, int g0,
                                                int g1) {
  const int xa = 32 * g0, xb = 32 * g1;
  const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(t.blue));
  const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(t.green));
  const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(t.red));
  const __m128i alpha = _mm_set1_epi8(-1);
  // Spreads the glyph bytes of cells 0 and 1 (or 2 and 3) of a group over their eight pixels each,
  // and picks out each pixel's bit.
  const __m128i spreadFirst = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  const __m128i spreadSecond = _mm_setr_epi8(2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m128i pixelBit = _mm_setr_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  TextComponents text3;
  if (text != nullptr) {
    for (int x = xa; x < xb; x += 16) {
      const __m128i colours = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(text->colours[x / 32])),
                                               (x & 16) ? spreadSecond : spreadFirst);
      for (int k = 0; k < 3; ++k) {
        const __m128i bit = _mm_set1_epi8(static_cast<char>(1 << k));
        _mm_store_si128(reinterpret_cast<__m128i*>(&text3.on[k][x]),
                        _mm_cmpeq_epi8(_mm_and_si128(colours, bit), bit));
      }
    }
  }
  // Sixteen pixels: the components through the palette, the lit glyph bits, the pixels woven.
  auto sixteen = [&](const std::uint8_t* index16, std::uint32_t* out16, __m128i lit, bool withText,
                     int x) KARPO_TARGET_SSSE3 {
    __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index16));
    if (withText) index = _mm_or_si128(index, lit);  // a shuffle gives 0 for an index with bit 7 set
    __m128i b = _mm_shuffle_epi8(blue, index);
    __m128i g = _mm_shuffle_epi8(green, index);
    __m128i r = _mm_shuffle_epi8(red, index);
    if (withText) {
      b = takeLit(b, &text3.on[0][x], lit);
      g = takeLit(g, &text3.on[1][x], lit);
      r = takeLit(r, &text3.on[2][x], lit);
    }
    const __m128i bgLow = _mm_unpacklo_epi8(b, g);
    const __m128i bgHigh = _mm_unpackhi_epi8(b, g);
    const __m128i raLow = _mm_unpacklo_epi8(r, alpha);
    const __m128i raHigh = _mm_unpackhi_epi8(r, alpha);
    auto* o = reinterpret_cast<__m128i*>(out16);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
  };
  for (int y = 0; y < kCellHeight; ++y, src += kPageWidth, out += pitch) {
    if (text == nullptr) {
      for (int x = xa; x < xb; x += 16) sixteen(src + x, out + x, alpha, false, x);
      continue;
    }
    for (int x = xa; x < xb; x += 32) {
      const __m128i rowBytes = _mm_cvtsi32_si128(static_cast<int>(text->rows[x / 32][y]));
      const __m128i litFirst =
          _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(rowBytes, spreadFirst), pixelBit), pixelBit);
      const __m128i litSecond =
          _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(rowBytes, spreadSecond), pixelBit), pixelBit);
      sixteen(src + x, out + x, litFirst, true, x);
      sixteen(src + x + 16, out + x + 16, litSecond, true, x + 16);
    }
  }
}

#endif

#ifdef KARPO_COMPOSER_X86
// 32 pixels a time. The AVX2 unpacks work within each 16-byte half, so the indices are first put in
// the order the unpacks undo: the half for pixels 0..7 takes groups of four pixels 0, 2, 4, 6 and
// the other half groups 1, 3, 5, 7. The glyph bits and text components are spread in the same order.
__attribute__((target("avx2"))) void bandAvx2(const std::uint8_t* src, std::uint32_t* out, int pitch,
                                              const BandText* text, const PaletteTables& t, int g0,
                                              int g1) {
  const int xa = 32 * g0, xb = 32 * g1;
  const __m256i blue = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.blue)));
  const __m256i green = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.green)));
  const __m256i red = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.red)));
  const __m256i alpha = _mm256_set1_epi8(-1);
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  // Byte j of the half holds pixel 4 x (j / 4) + j % 4 of the first half of a cell or the second.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                          0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m256i pixelBit = _mm256_setr_epi8(-128, 64, 32, 16, -128, 64, 32, 16, -128, 64, 32, 16, -128, 64, 32, 16,  //
                                            8, 4, 2, 1, 8, 4, 2, 1, 8, 4, 2, 1, 8, 4, 2, 1);
  TextComponents text3;
  if (text != nullptr) {
    for (int x = xa; x < xb; x += 32) {
      const __m256i colours =
          _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(text->colours[x / 32])), spread);
      for (int k = 0; k < 3; ++k) {
        const __m256i bit = _mm256_set1_epi8(static_cast<char>(1 << k));
        _mm256_store_si256(reinterpret_cast<__m256i*>(&text3.on[k][x]),
                           _mm256_cmpeq_epi8(_mm256_and_si256(colours, bit), bit));
      }
    }
  }
  for (int y = 0; y < kCellHeight; ++y, src += kPageWidth, out += pitch) {
    for (int x = xa; x < xb; x += 32) {
      __m256i index = _mm256_permutevar8x32_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)), order);
      __m256i lit = _mm256_setzero_si256();
      if (text != nullptr) {
        const __m256i rowBytes = _mm256_set1_epi32(static_cast<int>(text->rows[x / 32][y]));
        lit = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(rowBytes, spread), pixelBit), pixelBit);
        index = _mm256_or_si256(index, lit);  // a shuffle gives 0 for an index with bit 7 set
      }
      __m256i b = _mm256_shuffle_epi8(blue, index);
      __m256i g = _mm256_shuffle_epi8(green, index);
      __m256i r = _mm256_shuffle_epi8(red, index);
      if (text != nullptr) {
        b = takeLit(b, &text3.on[0][x], lit);
        g = takeLit(g, &text3.on[1][x], lit);
        r = takeLit(r, &text3.on[2][x], lit);
      }
      const __m256i bgLow = _mm256_unpacklo_epi8(b, g);
      const __m256i bgHigh = _mm256_unpackhi_epi8(b, g);
      const __m256i raLow = _mm256_unpacklo_epi8(r, alpha);
      const __m256i raHigh = _mm256_unpackhi_epi8(r, alpha);
      auto* o = reinterpret_cast<__m256i*>(out + x);
      _mm256_storeu_si256(o, _mm256_unpacklo_epi16(bgLow, raLow));
      _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi16(bgLow, raLow));
      _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi16(bgHigh, raHigh));
      _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi16(bgHigh, raHigh));
    }
  }
}
#endif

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
void compose(const Display& display, std::uint32_t* out, int pitch, BandPass bandPass, const ChangedTiles& tiles) {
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
      bandPass(page + row * kCellHeight * kPageWidth, out + static_cast<std::ptrdiff_t>(row) * kCellHeight * pitch,
               pitch, any ? &band : nullptr, tables, g0, g0 + length);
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
    case ComposerPath::plain:
      return true;
#ifdef KARPO_COMPOSER_X86
    case ComposerPath::ssse3:
      return __builtin_cpu_supports("ssse3");
    case ComposerPath::avx2:
      return __builtin_cpu_supports("avx2");
#elif defined(KARPO_COMPOSER_SSSE3)
    case ComposerPath::ssse3:
      return true;  // built for WebAssembly SIMD, which every browser that runs the page has
#endif
    default:
      return false;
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

void detail::composeChangedWith(const Display& display, const ChangedTiles& tiles, std::uint32_t* frame, int pitch,
                                ComposerPath path) {
  compose(display, frame, pitch, availableBandPass(path), tiles);
}

}  // namespace karpo
