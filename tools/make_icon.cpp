// Draws the desktop icon from the game's own walking figure: the sprite bank is built exactly as at a
// game start, and the figure is written at a whole scale as an RGBA PNG, index 0 transparent.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pictures/pictures.h"
#include "shell/game.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: karpo_icon SCALE OUT.png\n");
    return 2;
  }
  const int scale = std::atoi(argv[1]);
  if (scale < 1 || scale > 16) return 2;

  karpo::Display display;
  karpo::RandomGenerator random;
  karpo::Game game(display, random);
  display.selectPages(0, 1);
  karpo::buildSpriteBank(game);
  display.applyStandardPalette();
  const karpo::BlockImage& figure = game.sprites[karpo::PictureId::playerWalk];

  const int w = figure.width * scale, h = figure.height * scale;
  std::vector<png_byte> rgba(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int index = figure.at(x / scale, y / scale);
      if (index == 0) continue;
      const int colour = display.paletteEntry(index);
      png_byte* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<png_byte>(((colour >> 8) & 15) * 17);
      p[1] = static_cast<png_byte>(((colour >> 4) & 15) * 17);
      p[2] = static_cast<png_byte>((colour & 15) * 17);
      p[3] = 255;
    }

  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    std::fclose(out);
    return 1;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y) * w * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 ? 0 : 1;
}
