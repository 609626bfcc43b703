// Reads the Shinonome bitmap fonts at build time and writes the glyph table compiled into karpo:
//   karpo_fontgen <8x16 font.pcf.gz> <16x16 font.pcf.gz> <out.cpp>
// Every glyph is placed in its cell the way the text layer shows it (ascent from the top of the
// cell), so the program needs no font file when it runs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "display/glyph_packing.h"

namespace {

constexpr int kCellHeight = 16;

struct Font {
  FT_Face face = nullptr;
  int ascent = 0;
};

bool openFont(FT_Library library, const char* path, Font& font) {
  if (FT_New_Face(library, path, 0, &font.face) != 0) {
    std::fprintf(stderr, "karpo_fontgen: cannot open %s\n", path);
    return false;
  }
  // The PCF fonts carry their own JIS codes and no Unicode map.
  if (font.face->num_charmaps < 1 || FT_Set_Charmap(font.face, font.face->charmaps[0]) != 0 ||
      font.face->num_fixed_sizes < 1 || FT_Select_Size(font.face, 0) != 0) {
    std::fprintf(stderr, "karpo_fontgen: %s is not a bitmap font with a character map\n", path);
    return false;
  }
  font.ascent = static_cast<int>(font.face->size->metrics.ascender >> 6);
  return true;
}

// The glyph of `code` as `width` columns x 16 rows (bit width-1 the leftmost), or false when absent.
bool loadGlyph(const Font& font, unsigned code, int width, std::array<std::uint32_t, kCellHeight>& rows) {
  rows.fill(0);
  const FT_UInt index = FT_Get_Char_Index(font.face, code);
  if (index == 0) return false;
  if (FT_Load_Glyph(font.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const int y = font.ascent - slot->bitmap_top + static_cast<int>(r);
    if (y < 0 || y >= kCellHeight) continue;
    for (unsigned c = 0; c < bitmap.width; ++c) {
      const int x = slot->bitmap_left + static_cast<int>(c);
      if (x < 0 || x >= width) continue;
      const unsigned char* line = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
      if (line[c >> 3] >> (7 - (c & 7)) & 1) rows[static_cast<std::size_t>(y)] |= 1u << (width - 1 - x);
    }
  }
  return true;
}

// Single-byte codes 0x01..0xFF, written to `out`: the glyphs, then which are present; the count of those.
int writeHalfGlyphs(std::FILE* out, const Font& half) {
  std::array<std::uint8_t, 32> halfPresent{};
  std::fprintf(out, "const std::uint8_t kHalf[256][16] = {\n");
  int halfCount = 0;
  for (unsigned code = 0; code < 256; ++code) {
    std::array<std::uint32_t, kCellHeight> rows{};
    if (code != 0 && loadGlyph(half, code, 8, rows)) {
      halfPresent[code >> 3] = static_cast<std::uint8_t>(halfPresent[code >> 3] | 1u << (code & 7));
      ++halfCount;
    }
    std::fprintf(out, "{");
    for (std::uint32_t r : rows) std::fprintf(out, "%u,", r);
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n\nconst std::uint8_t kHalfPresent[32] = {");
  for (std::uint8_t b : halfPresent) std::fprintf(out, "%u,", b);
  std::fprintf(out, "};\n\n");
  return halfCount;
}

// JIS X 0208, 94 rows x 94 cells: which cells have a glyph, then the glyphs in that order, packed
// (display/glyph_packing.h) or, with `cells`, plain. The count of glyphs; `size`: their bytes.
int writeFullGlyphs(std::FILE* out, const Font& full, bool cells, std::size_t& size) {
  std::vector<std::uint8_t> present((94 * 94 + 7) / 8, 0);
  karpo::glyph_packing::Packer packer;
  std::vector<std::uint8_t> plain;  // 32 bytes a glyph, the left half's rows, then the right's
  int fullCount = 0;
  for (int row = 0; row < 94; ++row) {
    for (int cell = 0; cell < 94; ++cell) {
      std::array<std::uint32_t, kCellHeight> rows{};
      const auto jis = static_cast<unsigned>((row + 0x21) << 8 | (cell + 0x21));
      if (!loadGlyph(full, jis, 16, rows)) continue;
      const int i = row * 94 + cell;
      present[static_cast<std::size_t>(i >> 3)] =
          static_cast<std::uint8_t>(present[static_cast<std::size_t>(i >> 3)] | 1u << (i & 7));
      std::array<std::uint16_t, kCellHeight> packed{};
      for (int r = 0; r < kCellHeight; ++r)
        packed[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(rows[static_cast<std::size_t>(r)]);
      if (cells) {
        for (int half = 0; half < 2; ++half)
          for (std::uint16_t r : packed)
            plain.push_back(static_cast<std::uint8_t>(half == 0 ? r >> 8 : r & 0xFF));
      } else {
        packer.glyph(packed);
      }
      ++fullCount;
    }
  }
  std::fprintf(out, "const int kFullCount = %d;\n\nconst std::uint8_t kFullPresent[(94 * 94 + 7) / 8] = {",
               fullCount);
  for (std::size_t i = 0; i < present.size(); ++i) std::fprintf(out, "%s%u,", i % 32 ? "" : "\n", present[i]);
  const std::vector<std::uint8_t> bytes = cells ? plain : packer.finish();
  if (cells) {
    std::fprintf(out, "};\n\nconst std::uint8_t kFullCells[] = {");
  } else {
    std::fprintf(out, "};\n\nconst std::size_t kFullPackedSize = %zu;\nconst std::uint8_t kFullPacked[] = {",
                 bytes.size());
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 32 ? "" : "\n", bytes[i]);
  std::fprintf(out, "};\n\n");
  size = bytes.size();
  return fullCount;
}

}  // namespace

int main(int argc, char** argv) {
  // --cells: the double-byte glyphs as plain cells, ready to draw (the desktop's program, which
  // has room and wants no unpacking); without it packed (the browser's, which is sent over the net).
  const bool cells = argc == 5 && std::string_view(argv[4]) == "--cells";
  if (argc != 4 && !cells) {
    std::fprintf(stderr, "usage: karpo_fontgen <8x16.pcf.gz> <16x16.pcf.gz> <out.cpp> [--cells]\n");
    return 2;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return 1;
  Font half, full;
  if (!openFont(library, argv[1], half) || !openFont(library, argv[2], full)) return 1;

  std::FILE* out = std::fopen(argv[3], "w");
  if (!out) {
    std::fprintf(stderr, "karpo_fontgen: cannot write %s\n", argv[3]);
    return 1;
  }
  std::fprintf(out,
               "// Made by karpo_fontgen from %s and %s. Do not edit.\n"
               "#include \"display/glyphs.h\"\n\n"
               "namespace karpo::glyph_table {\n\n",
               argv[1], argv[2]);

  const int halfCount = writeHalfGlyphs(out, half);
  std::size_t fullSize = 0;
  const int fullCount = writeFullGlyphs(out, full, cells, fullSize);
  std::fprintf(out, "}  // namespace karpo::glyph_table\n");
  if (std::fclose(out) != 0) return 1;

  std::fprintf(stderr, "karpo_fontgen: %d single-byte and %d double-byte glyphs (%s, %zu bytes)\n", halfCount,
               fullCount, cells ? "plain" : "packed", fullSize);
  FT_Done_Face(half.face);
  FT_Done_Face(full.face);
  FT_Done_FreeType(library);
  return halfCount > 0 && fullCount > 0 ? 0 : 1;
}
