// The composer's pixel passes: each pixel row of a band through the palette, the lit glyph bits
// taking the text colour; one pixel at a time, or 16 (SSSE3) or 32 (AVX2) with byte shuffles.
#include "display/composer_bands.h"

namespace karpo::bands {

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

// The text colour components of pixels xa..xb-1, 16 pixels at a time.
KARPO_TARGET_SSSE3 void spreadTextColours(const BandText& text, int xa, int xb, __m128i spreadFirst,
                                          __m128i spreadSecond, TextComponents& text3) {
  for (int x = xa; x < xb; x += 16) {
    const __m128i colours = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(text.colours[x / 32])),
                                             (x & 16) ? spreadSecond : spreadFirst);
    for (int k = 0; k < 3; ++k) {
      const __m128i bit = _mm_set1_epi8(static_cast<char>(1 << k));
      _mm_store_si128(reinterpret_cast<__m128i*>(&text3.on[k][x]),
                      _mm_cmpeq_epi8(_mm_and_si128(colours, bit), bit));
    }
  }
}

// Page indices are always 0..15, so each shuffle picks one component of sixteen pixels at once.
KARPO_TARGET_SSSE3 void bandSsse3(const std::uint8_t* src, std::uint32_t* out, int pitch,
                                  const BandText* text, const PaletteTables& t, int g0, int g1) {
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
  if (text != nullptr) spreadTextColours(*text, xa, xb, spreadFirst, spreadSecond, text3);
  // Sixteen pixels: the components through the palette, the lit glyph bits, the pixels woven.
  // clang-format off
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
  // clang-format on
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
                                              const BandText* text, const PaletteTables& t, int g0, int g1) {
  const int xa = 32 * g0, xb = 32 * g1;
  const __m256i blue = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.blue)));
  const __m256i green =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.green)));
  const __m256i red = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.red)));
  const __m256i alpha = _mm256_set1_epi8(-1);
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  // Byte j of the half holds pixel 4 x (j / 4) + j % 4 of the first half of a cell or the second.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                          0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m256i pixelBit =
      _mm256_setr_epi8(-128, 64, 32, 16, -128, 64, 32, 16, -128, 64, 32, 16, -128, 64, 32, 16,  //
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
      __m256i index =
          _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)), order);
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

}  // namespace karpo::bands
