// What changed on the shown picture since a host last took it: the 640 x 400 picture cut into
// tiles of 32 x 16 pixels (four text cells of one text row), 20 across and 25 down, one bit each.
//
// A host that keeps a composed frame recomposes the marked tiles only (composeChanged), sends the
// rectangles they make (changedRectangles) to its screen and clears the marks; nothing else in the
// picture can differ from what it kept.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace karpo {

inline constexpr int kTileWidth = 32;
inline constexpr int kTileHeight = 16;
inline constexpr int kTileColumns = 640 / kTileWidth;  // 20
inline constexpr int kTileRows = 400 / kTileHeight;    // 25

struct ChangedTiles {
  // rows[r] bit c: the tile of pixels 32c..32c+31, 16r..16r+15 has changed.
  std::array<std::uint32_t, kTileRows> rows{};

  static constexpr std::uint32_t kFullRow = (1u << kTileColumns) - 1;

  bool any() const {
    std::uint32_t all = 0;
    for (std::uint32_t r : rows) all |= r;
    return all != 0;
  }
  bool has(int column, int row) const { return (rows[row] >> column & 1) != 0; }
  void markAll() { rows.fill(kFullRow); }
  void clear() { rows.fill(0); }
  // The tiles under pixels x1..x2, y1..y2 (inclusive, already inside the picture).
  void markPixels(int x1, int y1, int x2, int y2) {
    const std::uint32_t bits = ((2u << (x2 / kTileWidth)) - 1) & ~((1u << (x1 / kTileWidth)) - 1);
    for (int r = y1 / kTileHeight; r <= y2 / kTileHeight; ++r) rows[r] |= bits;
  }
  bool operator==(const ChangedTiles&) const = default;
};

// A rectangle of the 640 x 400 picture, in pixels.
struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureRect&) const = default;
};

// The marked tiles as few rectangles: the runs of marked tiles in each tile row, a run joined with
// the same run in the row above it.
std::vector<PictureRect> changedRectangles(const ChangedTiles& tiles);

}  // namespace karpo
