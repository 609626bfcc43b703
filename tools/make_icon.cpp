// Draws the desktop icon from the game's own walking figure: the sprite bank is built exactly as at a
// game start, and the figure is written at a whole scale as an RGBA PNG, index 0 transparent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/common/png.h"
#include "pictures/pictures.h"
#include "shell/session.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: karpo_icon SCALE OUT.png\n");
    return 2;
  }
  const int scale = std::atoi(argv[1]);
  if (scale < 1 || scale > 16) return 2;

  karpo::GameSession session;
  karpo::Display& display = session.display();
  display.selectPages(0, 1);
  karpo::buildSpriteBank(session.game());
  display.applyStandardPalette();
  const karpo::BlockImage& figure = session.game().sprites[karpo::PictureId::playerWalk];

  const int w = figure.width * scale, h = figure.height * scale;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int index = figure.at(x / scale, y / scale);
      if (index == 0) continue;
      const auto colour = static_cast<std::uint32_t>(display.paletteEntry(index));
      argb[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | ((colour >> 8) & 15) * 17 << 16 |
                                                  ((colour >> 4) & 15) * 17 << 8 | (colour & 15) * 17;
    }
  std::string error;
  if (!karpo::writePng(argv[2], argb.data(), w, h, error, karpo::PngAlpha::keep)) {
    std::fprintf(stderr, "karpo_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
