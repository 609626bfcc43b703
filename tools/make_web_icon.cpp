// Writes the game's icon figure (host/desktop/icon.h) at scale 1 as a PAM picture with alpha, for
// the browser's site: tools/make_site.py brings it to the sizes a browser asks for, repeating each
// pixel a whole number of times as the desktop icons do. Built for and run by the browser's build.
#include <cstdio>

#include "host/desktop/icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: karpo_web_icon OUT.pam\n");
    return 2;
  }
  const karpo::IconPicture icon = karpo::drawIcon(1);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "karpo_web_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", icon.width,
               icon.height);
  for (const std::uint32_t argb : icon.argb) {
    const unsigned char rgba[4] = {static_cast<unsigned char>(argb >> 16),
                                   static_cast<unsigned char>(argb >> 8), static_cast<unsigned char>(argb),
                                   static_cast<unsigned char>(argb >> 24)};
    std::fwrite(rgba, 1, 4, out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
