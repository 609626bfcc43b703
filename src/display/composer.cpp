// What the player sees: the shown page through the palette, the text layer over it.
//
// It runs on every presented frame, so it works in bands of one text row (16 pixel rows): the page
// rows of the band go through the palette, 16 pixels at a time with SSSE3 byte shuffles where the
// processor has them, and the band's characters are laid over while it is still in the cache, each
// glyph row as two ready-made 4-pixel masks.
#include "display/composer.h"

#include "display/composer_detail.h"
#include "display/glyphs.h"
#include "display/shift_jis.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KARPO_COMPOSER_X86 1
#endif

namespace karpo {

namespace {

constexpr std::uint32_t kTextColours[8] = {
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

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

using PageRows = void (*)(const std::uint8_t* src, std::uint32_t* out, int pitch, int rows,
                          const PaletteTables& t);

void pageRowsPlain(const std::uint8_t* src, std::uint32_t* out, int pitch, int rows,
                   const PaletteTables& t) {
  for (int y = 0; y < rows; ++y, src += kPageWidth, out += pitch)
    for (int x = 0; x < kPageWidth; ++x) out[x] = t.argb[src[x] & 15];
}

#ifdef KARPO_COMPOSER_X86
// Page indices are always 0..15, so each shuffle picks one component of sixteen pixels at once.
__attribute__((target("ssse3"))) void pageRowsSsse3(const std::uint8_t* src, std::uint32_t* out, int pitch,
                                                    int rows, const PaletteTables& t) {
  const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(t.blue));
  const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(t.green));
  const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(t.red));
  const __m128i alpha = _mm_set1_epi8(-1);
  for (int y = 0; y < rows; ++y, src += kPageWidth, out += pitch) {
    for (int x = 0; x < kPageWidth; x += 16) {
      const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      const __m128i b = _mm_shuffle_epi8(blue, index);
      const __m128i g = _mm_shuffle_epi8(green, index);
      const __m128i r = _mm_shuffle_epi8(red, index);
      const __m128i bgLow = _mm_unpacklo_epi8(b, g);
      const __m128i bgHigh = _mm_unpackhi_epi8(b, g);
      const __m128i raLow = _mm_unpacklo_epi8(r, alpha);
      const __m128i raHigh = _mm_unpackhi_epi8(r, alpha);
      auto* o = reinterpret_cast<__m128i*>(out + x);
      _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLow, raLow));
      _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLow, raLow));
      _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
      _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
  }
}
#endif

PageRows choosePageRows(bool allowShuffles) {
#ifdef KARPO_COMPOSER_X86
  if (allowShuffles && __builtin_cpu_supports("ssse3")) return pageRowsSsse3;
#endif
  (void)allowShuffles;
  return pageRowsPlain;
}

// For each glyph row byte, the eight pixels it covers as all-ones or all-zero words.
struct RowMasks {
  alignas(16) std::uint32_t m[256][8];
};

constexpr RowMasks makeRowMasks() {
  RowMasks masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < 8; ++x) masks.m[bits][x] = (bits >> (7 - x) & 1) ? 0xFFFFFFFFu : 0u;
  return masks;
}

constexpr RowMasks kRowMasks = makeRowMasks();

// Eight pixels of one glyph row: set bits take the colour, the others keep the graphics.
inline void overlayEight(std::uint32_t* out, unsigned bits, std::uint32_t colour) {
#ifdef KARPO_COMPOSER_X86
  const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
  const auto* m = reinterpret_cast<const __m128i*>(kRowMasks.m[bits]);
  auto* o = reinterpret_cast<__m128i*>(out);
  const __m128i m0 = _mm_load_si128(m), m1 = _mm_load_si128(m + 1);
  _mm_storeu_si128(o, _mm_or_si128(_mm_andnot_si128(m0, _mm_loadu_si128(o)), _mm_and_si128(m0, c)));
  _mm_storeu_si128(o + 1,
                   _mm_or_si128(_mm_andnot_si128(m1, _mm_loadu_si128(o + 1)), _mm_and_si128(m1, c)));
#else
  const std::uint32_t* m = kRowMasks.m[bits];
  for (int x = 0; x < 8; ++x) out[x] = (out[x] & ~m[x]) | (colour & m[x]);
#endif
}

void drawHalf(const std::uint8_t* glyph, std::uint32_t colour, std::uint32_t* out, int pitch) {
  for (int y = 0; y < kCellHeight; ++y, out += pitch)
    if (glyph[y] != 0) overlayEight(out, glyph[y], colour);
}

void drawFull(const std::uint16_t* glyph, std::uint32_t colour, std::uint32_t* out, int pitch) {
  for (int y = 0; y < kCellHeight; ++y, out += pitch) {
    const unsigned row = glyph[y];
    if (row >> 8) overlayEight(out, row >> 8, colour);
    if (row & 0xFF) overlayEight(out + 8, row & 0xFF, colour);
  }
}

bool drawnHalfWidth(std::uint8_t b) { return (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); }

// One text row over its band of pixels.
//  - byte 0 and the space are blank;
//  - a lead byte followed by a trail byte in the next cell is one double-byte character over both
//    cells, in the colour of the first; one the font has no glyph for (the NEC special row) shows a
//    placeholder box in each of its two cells;
//  - ASCII and the half-width katakana use the 8 x 16 font;
//  - any other byte shows the placeholder box in its one cell, and the row goes on after it.
void overlayRow(const TextCell* cells, std::uint32_t* band, int pitch) {
  for (int col = 0; col < kTextColumns; ++col) {
    const std::uint8_t b = cells[col].byte;
    if (b == 0 || b == 0x20) continue;
    const std::uint32_t colour = kTextColours[cells[col].colour & 7];
    std::uint32_t* out = band + col * kCellWidth;
    if (isSjisLeadByte(b) && col + 1 < kTextColumns && isSjisTrailByte(cells[col + 1].byte)) {
      if (const std::uint16_t* glyph = fullGlyph(sjisToJis(b, cells[col + 1].byte))) {
        drawFull(glyph, colour, out, pitch);
      } else {
        drawHalf(kPlaceholderGlyph, colour, out, pitch);
        drawHalf(kPlaceholderGlyph, colour, out + kCellWidth, pitch);
      }
      ++col;
      continue;
    }
    const std::uint8_t* glyph = drawnHalfWidth(b) ? halfGlyph(b) : nullptr;
    drawHalf(glyph != nullptr ? glyph : kPlaceholderGlyph, colour, out, pitch);
  }
}

bool rowIsBlank(const TextCell* cells) {
  for (int col = 0; col < kTextColumns; ++col)
    if (cells[col].byte != 0 && cells[col].byte != 0x20) return false;
  return true;
}

void compose(const Display& display, std::uint32_t* out, int pitch, PageRows pageRows) {
  const PaletteTables tables = makeTables(display.palette());
  const std::uint8_t* page = display.page(display.shownPage()).data();
  const TextCell* text = display.textGrid().data();
  for (int row = 0; row < kTextRows; ++row) {
    std::uint32_t* band = out + static_cast<std::ptrdiff_t>(row) * kCellHeight * pitch;
    pageRows(page + row * kCellHeight * kPageWidth, band, pitch, kCellHeight, tables);
    const TextCell* cells = text + row * kTextColumns;
    if (!rowIsBlank(cells)) overlayRow(cells, band, pitch);
  }
}

}  // namespace

void composeFrame(const Display& display, std::uint32_t* out, int pitch) {
  static const PageRows pageRows = choosePageRows(true);
  compose(display, out, pitch, pageRows);
}

void detail::composeFrameWith(const Display& display, std::uint32_t* out, int pitch, bool allowShuffles) {
  compose(display, out, pitch, choosePageRows(allowShuffles));
}

}  // namespace karpo
