// The composer's pixel passes over one band (a text row of 16 pixel rows): the plain one and the
// SSSE3 and AVX2 ones, with what they share. Inside the composer only.
#pragma once

#include <cstdint>

#include "display/display.h"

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

namespace karpo::bands {

constexpr int kGroups = kTextColumns / 4;  // four cells, 32 pixels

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

// One text row laid out for the pixel pass.
struct BandText {
  // rows[g][y]: the glyph row y bytes of cells 4g..4g+3, cell 4g in the low byte; bit 7 of each byte
  // is the cell's leftmost pixel.
  alignas(32) std::uint32_t rows[kGroups][kCellHeight];
  // The text colours 0..7 of cells 4g..4g+3, cell 4g in the low byte.
  std::uint32_t colours[kGroups];
};

// One band, or the groups of four cells g0..g1-1 of it (32 pixels each): `src` the band's first page
// row, `out` its first picture row, `text` its characters or nullptr when it has none.
using BandPass = void (*)(const std::uint8_t* src, std::uint32_t* out, int pitch, const BandText* text,
                          const PaletteTables& t, int g0, int g1);

void bandPlain(const std::uint8_t* src, std::uint32_t* out, int pitch, const BandText* text,
               const PaletteTables& t, int g0, int g1);
#ifdef KARPO_COMPOSER_SSSE3
KARPO_TARGET_SSSE3 void bandSsse3(const std::uint8_t* src, std::uint32_t* out, int pitch,
                                  const BandText* text, const PaletteTables& t, int g0, int g1);
#endif
#ifdef KARPO_COMPOSER_X86
__attribute__((target("avx2"))) void bandAvx2(const std::uint8_t* src, std::uint32_t* out, int pitch,
                                              const BandText* text, const PaletteTables& t, int g0, int g1);
#endif

}  // namespace karpo::bands
