// Draws the desktop icon from the game's own walking figure (see host/desktop/icon.h) as an RGBA PNG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/desktop/icon.h"
#include "host/desktop/png.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: karpo_icon SCALE OUT.png\n");
    return 2;
  }
  const int scale = std::atoi(argv[1]);
  if (scale < 1 || scale > 16) return 2;

  const karpo::IconPicture icon = karpo::drawIcon(scale);
  std::string error;
  if (!karpo::writePng(argv[2], icon.argb.data(), icon.width, icon.height, error, karpo::PngAlpha::keep)) {
    std::fprintf(stderr, "karpo_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
