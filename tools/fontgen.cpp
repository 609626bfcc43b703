// Reads the Shinonome bitmap fonts at build time and writes the glyph table compiled into karpo.
// (First cut: writes an empty table.)
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  std::fputs("// generated: empty glyph table\n", out);
  std::fclose(out);
  return 0;
}
