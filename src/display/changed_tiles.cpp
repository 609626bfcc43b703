// The changed tiles as rectangles to send to a screen.
#include "display/changed_tiles.h"

#include <cstddef>
#include <utility>

namespace karpo {

std::vector<PictureRect> changedRectangles(const ChangedTiles& tiles) {
  std::vector<PictureRect> rects;
  std::vector<std::size_t> above;  // the rectangles that end in the tile row above
  for (int r = 0; r < kTileRows; ++r) {
    std::vector<std::size_t> here;
    std::uint32_t bits = tiles.rows[r];
    while (bits != 0) {
      const int first = __builtin_ctz(bits);
      const int length = __builtin_ctz(~(bits >> first));
      bits &= ~(((1u << length) - 1) << first);
      const PictureRect run{first * kTileWidth, r * kTileHeight, length * kTileWidth, kTileHeight};
      std::size_t joined = rects.size();
      for (std::size_t i : above)
        if (rects[i].x == run.x && rects[i].width == run.width) joined = i;
      if (joined < rects.size()) {
        rects[joined].height += kTileHeight;
      } else {
        rects.push_back(run);
      }
      here.push_back(joined);
    }
    above = std::move(here);
  }
  return rects;
}

}  // namespace karpo
