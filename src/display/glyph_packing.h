// How the double-byte glyphs are kept inside the program: packed at build time by tools/fontgen.cpp,
// unpacked once when the text layer first needs one (glyphs.cpp). Each glyph's 16 rows of 16 pixels
// go pixel by pixel, left to right and top down, through an adaptive binary range coder whose odds
// for a pixel depend on fourteen pixels already seen around it and on whether it lies on the cell's
// edge. The 6879 glyphs' 220,128 bytes pack into about 103,000, where gzip -9 makes 120,000 of them
// (and the packed bytes are what the browser's download carries).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace karpo::glyph_packing {

inline constexpr int kContexts = 1 << 16;
inline constexpr int kOddsBits = 12;  // odds of a 0 in 1/4096ths
inline constexpr int kAdaptShift = 4;
inline constexpr std::uint32_t kTop = 1u << 24;

// The pixel's neighbours already coded, from its own row and the three above (bit 15 the leftmost
// pixel; a row above the cell is 0). Each row is read four bits up, so that x - 4 to x + 2 are plain
// shifts and the pixels beyond the cell's sides read as 0.
inline int context(std::uint32_t row, std::uint32_t above, std::uint32_t above2, std::uint32_t above3, int x,
                   int y) {
  const std::uint32_t r0 = row << 4, r1 = above << 4, r2 = above2 << 4, r3 = above3 << 4;
  const auto at = [x](std::uint32_t r, int dx) -> int { return static_cast<int>(r >> (19 - x - dx) & 1); };
  return at(r0, -1) | at(r0, -2) << 1 | at(r1, -1) << 2 | at(r1, 0) << 3 | at(r1, 1) << 4 | at(r1, -2) << 5 |
         at(r1, 2) << 6 | at(r2, 0) << 7 | at(r2, -1) << 8 | at(r2, 1) << 9 | at(r0, -3) << 10 |
         at(r2, 2) << 11 | at(r0, -4) << 12 | at(r3, 0) << 13 | (x == 0 || x == 15) << 14 |
         (y == 0 || y == 15) << 15;
}

// Row y of a glyph, or 0 above it.
inline std::uint32_t rowAt(const std::array<std::uint16_t, 16>& rows, int y) {
  return y < 0 ? 0u : std::uint32_t{rows[static_cast<std::size_t>(y)]};
}

struct Odds {
  std::vector<std::uint16_t> zero = std::vector<std::uint16_t>(kContexts, 1 << (kOddsBits - 1));
  void learn(int ctx, int bit) {
    if (bit)
      zero[ctx] = static_cast<std::uint16_t>(zero[ctx] - (zero[ctx] >> kAdaptShift));
    else
      zero[ctx] = static_cast<std::uint16_t>(zero[ctx] + (((1 << kOddsBits) - zero[ctx]) >> kAdaptShift));
  }
};

// The build's side: every glyph's rows in, the packed bytes out.
class Packer {
 public:
  void glyph(const std::array<std::uint16_t, 16>& rows) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int ctx =
            context(rowAt(rows, y), rowAt(rows, y - 1), rowAt(rows, y - 2), rowAt(rows, y - 3), x, y);
        const int bit = rows[static_cast<std::size_t>(y)] >> (15 - x) & 1;
        const std::uint32_t bound = (range_ >> kOddsBits) * odds_.zero[ctx];
        if (bit) {
          low_ += bound;
          range_ -= bound;
        } else {
          range_ = bound;
        }
        odds_.learn(ctx, bit);
        while (range_ < kTop) {
          range_ <<= 8;
          shiftLow();
        }
      }
  }
  std::vector<std::uint8_t> finish() {
    for (int i = 0; i < 5; ++i) shiftLow();
    return out_;
  }

 private:
  void shiftLow() {
    if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const auto carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t byte = cache_;
      do {
        out_.push_back(static_cast<std::uint8_t>(byte + carry));
        byte = 0xFF;
      } while (--pending_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  Odds odds_;
  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_ = 1;
  std::vector<std::uint8_t> out_;
};

// The program's side: the packed bytes in, one glyph's rows at a time out.
class Unpacker {
 public:
  Unpacker(const std::uint8_t* bytes, std::size_t size) : in_(bytes), end_(bytes + size) {
    for (int i = 0; i < 5; ++i) code_ = code_ << 8 | next();
  }
  void glyph(std::array<std::uint16_t, 16>& rows) {
    rows.fill(0);
    for (int y = 0; y < 16; ++y) {
      const std::uint32_t above = rowAt(rows, y - 1), above2 = rowAt(rows, y - 2),
                          above3 = rowAt(rows, y - 3);
      std::uint32_t row = 0;
      for (int x = 0; x < 16; ++x) {
        const int ctx = context(row, above, above2, above3, x, y);
        const std::uint32_t bound = (range_ >> kOddsBits) * odds_.zero[ctx];
        int bit = 0;
        if (code_ < bound) {
          range_ = bound;
        } else {
          code_ -= bound;
          range_ -= bound;
          bit = 1;
        }
        odds_.learn(ctx, bit);
        row |= static_cast<std::uint32_t>(bit) << (15 - x);
        while (range_ < kTop) {
          range_ <<= 8;
          code_ = code_ << 8 | next();
        }
      }
      rows[static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(row);
    }
  }

 private:
  std::uint32_t next() { return in_ < end_ ? *in_++ : 0; }

  Odds odds_;
  const std::uint8_t* in_;
  const std::uint8_t* end_;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace karpo::glyph_packing
