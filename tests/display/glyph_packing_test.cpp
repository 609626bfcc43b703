// The glyphs' packing: what the build packs, the program unpacks bit for bit, whatever the pictures.
#include "display/glyph_packing.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace karpo::glyph_packing {
namespace {

using Rows = std::array<std::uint16_t, 16>;

std::vector<Rows> cases() {
  std::vector<Rows> out;
  out.push_back({});  // empty
  Rows full;
  full.fill(0xFFFF);
  out.push_back(full);  // every pixel set
  Rows checker;
  for (std::size_t y = 0; y < 16; ++y) checker[y] = y % 2 ? 0xAAAA : 0x5555;
  out.push_back(checker);  // no pixel like its neighbours
  Rows corners{};
  corners[0] = 0x8001;
  corners[15] = 0x8001;
  out.push_back(corners);  // the cell's edges, where the odds differ
  std::mt19937 gen(7);
  for (int i = 0; i < 300; ++i) {  // noise, then runs of the same glyph
    Rows r;
    for (auto& row : r) row = static_cast<std::uint16_t>(gen());
    out.push_back(r);
  }
  for (int i = 0; i < 300; ++i) out.push_back(out[out.size() - 1 - static_cast<std::size_t>(i % 3)]);
  return out;
}

TEST(GlyphPacking, WhatIsPackedUnpacksBitForBit) {
  const std::vector<Rows> glyphs = cases();
  Packer packer;
  for (const Rows& g : glyphs) packer.glyph(g);
  const std::vector<std::uint8_t> bytes = packer.finish();
  Unpacker unpacker(bytes.data(), bytes.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    Rows got;
    unpacker.glyph(got);
    ASSERT_EQ(got, glyphs[i]) << "glyph " << i;
  }
}

TEST(GlyphPacking, RepeatedGlyphsPackSmall) {
  Rows stroke{};
  for (std::size_t y = 2; y < 14; ++y) stroke[y] = 0x0180;
  Packer packer;
  for (int i = 0; i < 1000; ++i) packer.glyph(stroke);
  // The odds learn the glyph: under an eighth of its 32 bytes each time (only the stroke's first
  // pixel, where nothing above or to the left tells, stays a surprise).
  EXPECT_LT(packer.finish().size(), 4000u);
}

}  // namespace
}  // namespace karpo::glyph_packing
