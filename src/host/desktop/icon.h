// The game's icon: its own walking figure, drawn from the sprite bank built exactly as at a game
// start, at a whole scale, in the standard palette, colour index 0 transparent. The installed
// desktop icons and the window's icon are both this picture.
#pragma once

#include <cstdint>
#include <vector>

namespace karpo {

struct IconPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // rows from the top; alpha 0 where the figure is not
};

IconPicture drawIcon(int scale);

// The window's icon is this scale of the figure.
inline constexpr int kWindowIconScale = 2;

}  // namespace karpo
