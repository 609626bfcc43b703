// The composed frame: the shown page through the palette and the text layer over it. The glyphs are
// checked against the Shinonome fonts read here with FreeType, not against the program's own table.
#include "display/composer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "display/composer_detail.h"
#include "display/glyphs.h"
#include "display/shift_jis.h"

namespace karpo {
namespace {

// One PCF font: the bits of a glyph placed in its cell, as the text layer should show it.
class PcfFont {
 public:
  // Leaves face_ null when the font can't be opened, which ok() reports, so ok() has to be checked
  // before glyph() is called. Codes given to glyph() are read in the encoding of the face's first
  // charmap.
  PcfFont(FT_Library library, const std::string& path, int width) : width_(width) {
    if (FT_New_Face(library, path.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    FT_Set_Charmap(face_, face_->charmaps[0]);
    // A bitmap font has no usable metrics until one of its fixed sizes is selected. FreeType gives
    // the ascender in 1/64 pixel, so the shift turns 896 into 14.
    FT_Select_Size(face_, 0);
    ascent_ = static_cast<int>(face_->size->metrics.ascender >> 6);
  }
  ~PcfFont() {
    if (face_) FT_Done_Face(face_);
  }
  bool ok() const { return face_ != nullptr; }
  int ascent() const { return ascent_; }

  // 16 rows of `width` bits (bit width-1 leftmost), or nothing when the font has no such code.
  const std::vector<std::uint32_t>* glyph(unsigned code) {
    // An empty vector in the cache stands for a code the font lacks. The entry is made before the
    // lookup, so each early return below leaves it empty and the next call answers without asking
    // FreeType. Map nodes don't move, so pointers handed out stay good while later glyphs are
    // added.
    auto found = cache_.find(code);
    if (found != cache_.end()) return found->second.empty() ? nullptr : &found->second;
    std::vector<std::uint32_t>& rows = cache_[code];
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    // Index 0 is FreeType's missing glyph and counts as absent here. The mono target gives one bit
    // per pixel, which the loop below relies on.
    if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return nullptr;
    rows.assign(16, 0);
    const FT_GlyphSlot slot = face_->glyph;
    for (unsigned r = 0; r < slot->bitmap.rows; ++r)
      for (unsigned c = 0; c < slot->bitmap.width; ++c) {
        // bitmap_top is the height of the bitmap's first row above the baseline. With an ascent of
        // 14, a bitmap whose top is 12 starts in row 2 of the cell.
        const int y = ascent_ - slot->bitmap_top + static_cast<int>(r);
        const int x = slot->bitmap_left + static_cast<int>(c);
        const unsigned char* line = slot->bitmap.buffer + static_cast<long>(r) * slot->bitmap.pitch;
        // Pixels outside the cell are dropped. Bitmap bytes hold their leftmost pixel in the high
        // bit: column 10 is in byte 1, shifted right by 5. In the result the leftmost pixel is bit
        // width-1.
        if (y >= 0 && y < 16 && x >= 0 && x < width_ && (line[c >> 3] >> (7 - (c & 7)) & 1))
          rows[static_cast<std::size_t>(y)] |= 1u << (width_ - 1 - x);
      }
    return &rows;
  }

 private:
  FT_Face face_ = nullptr;
  int width_;
  int ascent_ = 0;
  std::map<unsigned, std::vector<std::uint32_t>> cache_;
};

class Fonts {
 public:
  // The library has to be started before either face is opened. A font that fails to open is
  // noticed later through ok().
  Fonts() {
    FT_Init_FreeType(&library_);
    half = std::make_unique<PcfFont>(library_, std::string(KARPO_FONT_DIR) + "/shnm8x16r.pcf.gz", 8);
    full = std::make_unique<PcfFont>(library_, std::string(KARPO_FONT_DIR) + "/shnmk16.pcf.gz", 16);
  }
  // FT_Done_FreeType also frees the faces still open, so both fonts are released first. Left to
  // the members' own destruction, which runs after this body, FT_Done_Face would act on faces
  // already gone.
  ~Fonts() {
    half.reset();
    full.reset();
    FT_Done_FreeType(library_);
  }
  std::unique_ptr<PcfFont> half, full;

 private:
  FT_Library library_ = nullptr;
};

// Opened at the first call and shared by all tests in the program, so each glyph is rendered at
// most once per font.
Fonts& fonts() {
  static Fonts f;
  return f;
}

// Text colours are fixed ARGB values and don't pass through the palette. Bit 0 of the colour
// number is blue, bit 1 green and bit 2 red, so 6 is 0xFFFFFF00.
constexpr std::uint32_t kText[8] = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF,
                                    0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF};

// A palette entry is 0xRGB with four bits a channel. Multiplying by 17 repeats the digit, so 0
// stays 0 and 15 reaches 255: 0x5A1 becomes 0xFF55AA11.
std::uint32_t paletteArgb(const Display& d, int index) {
  const int c = d.paletteEntry(index);
  return 0xFF000000u | static_cast<std::uint32_t>((c >> 8 & 15) * 17) << 16 |
         static_cast<std::uint32_t>((c >> 4 & 15) * 17) << 8 | static_cast<std::uint32_t>((c & 15) * 17);
}

// The frame worked out pixel by pixel from the rules of the text layer and the fonts.
std::vector<std::uint32_t> referenceFrame(const Display& d) {
  // The graphics fill the whole frame first and the text is painted over them. The page taken is
  // the shown one, which need not be the active one that drawing goes to.
  std::vector<std::uint32_t> f(kPagePixels);
  const Display::Page& page = d.page(d.shownPage());
  for (int i = 0; i < kPagePixels; ++i) f[static_cast<std::size_t>(i)] = paletteArgb(d, page[i]);
  // Takes a row and column counted from 0 and writes only the set bits, so the graphics stay
  // visible around the strokes.
  auto paint = [&](int row, int col, int width, const std::vector<std::uint32_t>& bits, std::uint32_t c) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < width; ++x)
        if (bits[static_cast<std::size_t>(y)] >> (width - 1 - x) & 1)
          f[static_cast<std::size_t>((row * 16 + y) * kPageWidth + col * 8 + x)] = c;
  };
  const std::vector<std::uint32_t> box(kPlaceholderGlyph, kPlaceholderGlyph + 16);
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextColumns; ++col) {
      // Cells are addressed from 1 while the loops count from 0, hence the + 1 here and the + 2
      // for the cell to the right.
      const TextCell cell = d.cell(row + 1, col + 1);
      const std::uint8_t b = cell.byte;
      const std::uint32_t c = kText[cell.colour & 7];
      if (b == 0 || b == ' ') continue;
      // The column test comes first, so a lead byte in the last column never looks for a trail
      // byte beyond the row. Such a byte falls through to the box at the end.
      if (isSjisLeadByte(b) && col + 1 < kTextColumns && isSjisTrailByte(d.cell(row + 1, col + 2).byte)) {
        const auto* g =
            fonts().full->glyph(static_cast<unsigned>(sjisToJis(b, d.cell(row + 1, col + 2).byte)));
        if (g) {
          paint(row, col, 16, *g, c);
        } else {
          // A valid pair without a glyph still takes two cells, so it shows two boxes side by
          // side. Both use the colour of the lead byte's cell.
          paint(row, col, 8, box, c);
          paint(row, col + 1, 8, box, c);
        }
        // The trail byte's cell is used up. Without this step it would be painted again as a
        // character of its own.
        ++col;
      } else if ((b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) {
        // These are the printable ASCII range and the half-width katakana range. What reaches the
        // last branch is control bytes, 0x7F, 0x80, 0xA0, 0xFD to 0xFF and lead bytes without a
        // trail.
        const auto* g = fonts().half->glyph(b);
        paint(row, col, 8, g ? *g : box, c);
      } else {
        paint(row, col, 8, box, c);
      }
    }
  return f;
}

class Composer : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use the fonts
  // unchecked. The first page selection resets the palette and clears both pages, so it has to
  // come before a test changes either.
  void SetUp() override {
    ASSERT_TRUE(fonts().half->ok() && fonts().full->ok()) << "the Shinonome fonts in " KARPO_FONT_DIR;
    d.selectPages(0, 0);
  }
  // The frame is zeroed first so that a pixel the composer misses reads 0, which differs from
  // opaque black, 0xFF000000. at() sees the last composed frame, so compose() has to be called
  // again after the display changes.
  const std::vector<std::uint32_t>& compose() {
    frame.assign(kPagePixels, 0);
    composeFrame(d, frame.data());
    return frame;
  }
  std::uint32_t at(int x, int y) const { return frame[static_cast<std::size_t>(y * kPageWidth + x)]; }

  // Every pixel of the cells from (row, column): the glyph's bits in `colour`, the rest the graphics.
  void expectGlyph(int row, int column, int width, const std::vector<std::uint32_t>& bits,
                   std::uint32_t colour, const char* what) {
    // Rows and columns count from 1 here: row 3, column 4 starts at pixel 24,32.
    const int x0 = (column - 1) * 8, y0 = (row - 1) * 16;
    int lit = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < width; ++x) {
        const bool set = bits[static_cast<std::size_t>(y)] >> (width - 1 - x) & 1;
        lit += set;
        // readPixel takes the active page and the composer the shown one, so this holds only while
        // both are the same page, as SetUp leaves them.
        const std::uint32_t want = set ? colour : paletteArgb(d, d.readPixel(x0 + x, y0 + y));
        ASSERT_EQ(at(x0 + x, y0 + y), want) << what << " at cell pixel " << x << "," << y;
      }
    // Blank bits would match bare graphics and pass unnoticed. Asking for at least one set pixel
    // rules that out.
    EXPECT_GT(lit, 0) << what << " shows something";
  }
  const std::vector<std::uint32_t>& fullBits(std::string_view pair) {
    const auto* g = fonts().full->glyph(static_cast<unsigned>(
        sjisToJis(static_cast<std::uint8_t>(pair[0]), static_cast<std::uint8_t>(pair[1]))));
    // A missing glyph fails the test but lets it go on with a blank one, which is static so that
    // the returned reference outlives the call.
    EXPECT_NE(g, nullptr);
    static const std::vector<std::uint32_t> none(16, 0);
    return g ? *g : none;
  }
  const std::vector<std::uint32_t>& halfBits(char c) {
    const auto* g = fonts().half->glyph(static_cast<std::uint8_t>(c));
    EXPECT_NE(g, nullptr);
    static const std::vector<std::uint32_t> none(16, 0);
    return g ? *g : none;
  }

  Display d;
  std::vector<std::uint32_t> frame;
  const std::vector<std::uint32_t> box_{kPlaceholderGlyph, kPlaceholderGlyph + 16};
};

TEST_F(Composer, TheFontsSitOnTheirBaseline) {
  EXPECT_EQ(fonts().half->ascent(), 14);
  EXPECT_EQ(fonts().full->ascent(), 14);
}

TEST_F(Composer, ThePageShowsThroughThePalette) {
  // Sixteen stripes, each 40 pixels wide, one for each index: stripe 15 covers x from 600 to 639.
  for (int i = 0; i < 16; ++i) d.drawBox(i * 40, 0, i * 40 + 39, 399, i, BoxStyle::filled);
  d.setPaletteEntry(3, 0x5A1);
  compose();
  EXPECT_EQ(at(0, 0), 0xFF000000u);
  EXPECT_EQ(at(3 * 40, 200), 0xFF55AA11u) << "level L becomes 17 x L";
  EXPECT_EQ(at(8 * 40 + 5, 399), 0xFF777777u);
  EXPECT_EQ(at(639, 7), 0xFFAAAAAAu);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(at(i * 40 + 17, 100 + i), paletteArgb(d, i)) << i;
}

TEST_F(Composer, OnlyTheShownPageIsSeen) {
  // Draws on page 1 while page 0 is shown, so the first frame has to stay black. Index 4 is red in
  // the default palette.
  d.selectPages(1, 0);
  d.drawBox(0, 0, 639, 399, 4, BoxStyle::filled);
  compose();
  EXPECT_EQ(at(320, 200), 0xFF000000u);
  d.selectPages(1, 1);
  compose();
  EXPECT_EQ(at(320, 200), 0xFFFF0000u);
}

TEST_F(Composer, ChangingEntryZeroRecoloursTheClearedAreasOfBothPages) {
  // Cleared pixels store index 0, not a colour, so one palette change recolours them all when the
  // frame is next composed.
  d.setPaletteEntry(0, 0x001);
  compose();
  EXPECT_EQ(at(100, 100), 0xFF000011u);
  d.selectPages(0, 1);
  compose();
  EXPECT_EQ(at(100, 100), 0xFF000011u);
}

TEST_F(Composer, DoubleAndHalfWidthTextMatchTheFonts) {
  d.drawBox(0, 0, 639, 399, 9, BoxStyle::filled);
  d.drawBox(30, 40, 45, 70, 12, BoxStyle::filled);  // graphics that differ within the cells
  const std::string janken = sjis("ジャンケン");
  const std::string karupo = sjis("ｶﾙﾎﾟ");
  // Five double-byte characters make 10 bytes. The half-width word makes 4, because its sound mark
  // is a byte and a cell of its own.
  ASSERT_EQ(janken.size(), 10u);
  ASSERT_EQ(karupo.size(), 4u);
  d.moveCursor(3, 4);
  d.setTextColour(2);
  d.printText(janken);
  d.moveCursor(4, 71);
  d.setTextColour(6);
  d.printText(karupo);
  compose();
  for (int i = 0; i < 5; ++i)
    expectGlyph(3, 4 + 2 * i, 16, fullBits(janken.substr(static_cast<std::size_t>(2 * i), 2)), kText[2],
                "ジャンケン");
  for (int i = 0; i < 4; ++i)
    expectGlyph(4, 71 + i, 8, halfBits(karupo[static_cast<std::size_t>(i)]), kText[6], "ｶﾙﾎﾟ");
  EXPECT_EQ(at(3 * 8 - 1, 2 * 16 + 8), paletteArgb(d, 9)) << "the cell before the text shows the graphics";
}

// The double-byte glyphs are kept packed inside the program: unpacked, every JIS X 0208 cell is
// the font's own, and the cells the font lacks stay empty.
TEST(Glyphs, EveryDoubleByteGlyphUnpacksAsTheFontHasIt) {
  ASSERT_TRUE(fonts().full->ok());
  int glyphs = 0;
  // Walks the 94 by 94 grid of JIS codes, including the unassigned ones, so a glyph present on one
  // side only is caught too.
  for (int row = 0x21; row <= 0x7E; ++row)
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      const int jis = row << 8 | cell;
      const std::vector<std::uint32_t>* font = fonts().full->glyph(static_cast<unsigned>(jis));
      const std::uint8_t* ours = fullGlyph(jis);
      ASSERT_EQ(ours != nullptr, font != nullptr) << std::hex << "JIS " << jis;
      if (!font) continue;
      ++glyphs;
      // The program's glyph holds 16 bytes for the left half and then 16 for the right, so row y
      // is joined from bytes y and 16 + y.
      for (std::size_t y = 0; y < 16; ++y)
        ASSERT_EQ(static_cast<std::uint32_t>(ours[y] << 8 | ours[16 + y]), (*font)[y])
            << std::hex << "JIS " << jis << " row " << y;
    }
  // The table's declared count has to equal the number of glyphs met in the grid, so a surplus
  // entry would show.
  EXPECT_EQ(glyphs, glyph_table::kFullCount);
}

TEST_F(Composer, BytesThatMakeNoCharacterShowAOneCellBox) {
  // A name cut at its twentieth byte; what follows is no trail byte ("A" would be one, and with the
  // lead byte make a double-byte character).
  const std::string lead = sjis("勝").substr(0, 1);
  d.setTextColour(7);
  d.moveCursor(6, 1);
  // The literals are kept apart because a hex escape takes every hex digit that follows: "\x80B"
  // would be read as a single escape. The nine bytes fill columns 1 to 9, one cell each.
  d.printText(lead + "7" + "\x80" + "B" + "\xA0\xFD\xFF\x01" + "C");
  d.moveCursor(7, 1);
  d.printText(sjis("①") + "D");  // the NEC special row has no glyph in the font
  d.moveCursor(8, 80);
  d.printText(lead);  // a lead byte in the last column has no trail to take
  compose();
  expectGlyph(6, 1, 8, box_, kText[7], "lone lead byte");
  expectGlyph(6, 2, 8, halfBits('7'), kText[7], "the character after it");
  expectGlyph(6, 3, 8, box_, kText[7], "0x80");
  expectGlyph(6, 4, 8, halfBits('B'), kText[7], "B");
  for (int c = 5; c <= 8; ++c) expectGlyph(6, c, 8, box_, kText[7], "0xA0, 0xFD, 0xFF, 0x01");
  expectGlyph(6, 9, 8, halfBits('C'), kText[7], "C");
  expectGlyph(7, 1, 8, box_, kText[7], "① first cell");
  expectGlyph(7, 2, 8, box_, kText[7], "① second cell");
  expectGlyph(7, 3, 8, halfBits('D'), kText[7], "D");
  expectGlyph(8, 80, 8, box_, kText[7], "lead byte in column 80");
}

TEST_F(Composer, ASpaceLetsTheGraphicsShowAgain) {
  d.drawBox(0, 0, 639, 399, 5, BoxStyle::filled);
  d.printText("W");
  compose();
  // Index 5 is not white, so white pixels can come only from the letter. Two pixel rows are added
  // together, so it is enough that either of them crosses a stroke.
  EXPECT_NE(std::count(frame.begin(), frame.begin() + 8, kText[7]) +
                std::count(frame.begin() + 10 * kPageWidth, frame.begin() + 10 * kPageWidth + 8, kText[7]),
            0);
  d.moveCursor(1, 1);
  d.printText(" ");
  compose();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(at(x, y), paletteArgb(d, 5));
}

TEST_F(Composer, APitchWiderThanThePageLeavesThePaddingAlone) {
  // The pitch counts pixels, not bytes: each row is 640 pixels of picture and then 24 of padding.
  constexpr int pitch = kPageWidth + 24;
  d.drawBox(0, 0, 639, 399, 6, BoxStyle::filled);
  d.moveCursor(25, 1);
  d.printText(std::string(80, '#'));
  // Composed pixels have alpha 0xFF, so this filler can't be mistaken for one. Text along the
  // whole bottom row puts glyphs against the right edge, where an overrun would reach the padding.
  std::vector<std::uint32_t> wide(static_cast<std::size_t>(pitch) * kPageHeight, 0x12345678u);
  composeFrame(d, wide.data(), pitch);
  const std::vector<std::uint32_t> ref = referenceFrame(d);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x)
      ASSERT_EQ(wide[static_cast<std::size_t>(y * pitch + x)],
                ref[static_cast<std::size_t>(y * kPageWidth + x)])
          << x << "," << y;
    for (int x = kPageWidth; x < pitch; ++x)
      ASSERT_EQ(wide[static_cast<std::size_t>(y * pitch + x)], 0x12345678u);
  }
}

TEST(TextCursor, ShownOnlyForATypedLineLitInTheFirstHalfOfEachBlink) {
  Display d;
  d.selectPages(0, 0);
  d.moveCursor(16, 14);
  EXPECT_EQ(textCursorAt(d, 0, 500), TextCursorMark{});  // no typed line: never lit
  d.showTextCursor(true);
  d.setTextColour(5);
  struct Case {
    std::int64_t gameMs;
    bool lit;
  };
  // With 500 ms to each half the blink repeats every 1000 ms. The last time doesn't fit in 32
  // bits: cut down to 3197705212 it would leave 212 and seem lit, while the full value leaves 500
  // and is dark.
  for (const Case& c : {Case{0, true}, Case{499, true}, Case{500, false}, Case{999, false}, Case{1000, true},
                        Case{123456789500, false}}) {
    SCOPED_TRACE(c.gameMs);
    const TextCursorMark mark = textCursorAt(d, c.gameMs, 500);
    EXPECT_EQ(mark.lit, c.lit);
    // Place and colour are given in the dark half as well; only lit changes.
    EXPECT_EQ(mark.row, 16);
    EXPECT_EQ(mark.column, 14);
    EXPECT_EQ(mark.colour, 5);
  }
  d.printText("Ann");  // the cursor moves on with the line
  EXPECT_EQ(textCursorAt(d, 0, 500).column, 17);
  d.showTextCursor(false);
  EXPECT_FALSE(textCursorAt(d, 0, 500).lit);
}

TEST_F(Composer, ALitCursorUnderlinesItsCellOverThePictureAndNothingElse) {
  d.drawBox(0, 0, 639, 399, 6, BoxStyle::filled);
  d.moveCursor(16, 10);
  d.printText("Ann");  // the cursor stands at column 13, after the text
  // The reference knows nothing of the cursor, so it is the picture expected wherever the
  // underline is not.
  const std::vector<std::uint32_t> plain = referenceFrame(d);
  const TextCell before = d.cell(16, 13);
  std::vector<std::uint32_t> lit(kPagePixels, 0);
  composeFrame(d, lit.data(), kPageWidth, TextCursorMark{true, 16, 13, 7});
  std::vector<std::uint32_t> dark(kPagePixels, 0);
  composeFrame(d, dark.data(), kPageWidth, TextCursorMark{false, 16, 13, 7});
  EXPECT_EQ(dark, plain);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x) {
      // Column 13 covers x from 96 to 103, and the underline takes the last two pixel rows of row
      // 16, y 254 and 255.
      const bool underline = x >= 12 * 8 && x < 13 * 8 && (y == 15 * 16 + 14 || y == 15 * 16 + 15);
      ASSERT_EQ(lit[static_cast<std::size_t>(y * kPageWidth + x)],
                underline ? 0xFFFFFFFFu : plain[static_cast<std::size_t>(y * kPageWidth + x)])
          << x << "," << y;
    }
  // The pages and the text cells know nothing of it.
  EXPECT_EQ(d.cell(16, 13), before);
  EXPECT_EQ(d.readPixel(12 * 8, 15 * 16 + 15), 6);
}

// A busy frame: both pages and the palette at random, every cell a random byte, lead and trail
// bytes often side by side so that double-byte characters with and without glyphs come up.
void fillAtRandom(Display& d, unsigned seed) {
  // The generator's sequence is fixed by the standard, so a seed that fails gives the same frame
  // again.
  std::mt19937 gen(seed);
  d.selectPages(0, 0);
  for (int p = 0; p < 2; ++p) {
    d.selectPages(p, 0);
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) d.setPixel(x, y, static_cast<int>(gen() % 16));
  }
  for (int i = 0; i < 16; ++i) d.setPaletteEntry(i, static_cast<int>(gen() % 4096));
  // Odd seeds show page 1 and even seeds page 0, while page 0 stays active. A composer that took
  // the active page would fail on the odd ones.
  d.selectPages(0, static_cast<int>(seed & 1));
  for (int row = 1; row <= kTextRows; ++row) {
    d.moveCursor(row, 1);
    std::string bytes;
    while (bytes.size() < kTextColumns) {
      switch (gen() % 4) {
        case 0: bytes += static_cast<char>(gen() % 256); break;
        // The lead runs from 0x81 to 0x9F and the second byte from 0x40 to 0xFC. That includes
        // 0x7F, which is no trail byte, so broken pairs come up as well.
        case 1:
          bytes += static_cast<char>(0x81 + gen() % 31);
          bytes += static_cast<char>(0x40 + gen() % 189);
          break;
        case 2:
          bytes += static_cast<char>(0x88 + gen() % 8);  // kanji rows, which the font has
          bytes += static_cast<char>(0x9F + gen() % 94);
          break;
        default: bytes += static_cast<char>(0x21 + gen() % 94);
      }
    }
    // A pair added at 79 bytes makes 81. Cutting back to 80 can leave a lone lead byte in the last
    // column, an edge case worth having.
    bytes.resize(kTextColumns);
    d.setTextColour(static_cast<int>(gen() % 8));
    // One byte at a time, so that no double-byte character moves to the next row.
    for (char b : bytes) d.printText(std::string_view(&b, 1));
  }
}

// Every composer path the machine can run, each its own test; a path this processor lacks is
// reported as skipped, not passed.
class ComposerPaths : public Composer, public ::testing::WithParamInterface<detail::ComposerPath> {};

TEST_P(ComposerPaths, BusyFramesMatchTheRulesPixelForPixel) {
  const detail::ComposerPath path = GetParam();
  if (!detail::composerPathAvailable(path)) GTEST_SKIP() << "this machine cannot run the path";
  for (unsigned seed : {1u, 2u, 3u}) {
    Display busy;
    fillAtRandom(busy, seed);
    const std::vector<std::uint32_t> ref = referenceFrame(busy);
    std::vector<std::uint32_t> got(kPagePixels, 0);
    // Runs the named path itself, so the slower ones are tested even on a machine that has the
    // faster.
    detail::composeFrameWith(busy, got.data(), kPageWidth, path);
    int wrong = 0, first = -1;
    // Counts all wrong pixels but remembers only the first, so a broken path gives one message per
    // seed instead of one per pixel.
    for (int i = 0; i < kPagePixels; ++i)
      if (got[static_cast<std::size_t>(i)] != ref[static_cast<std::size_t>(i)] && wrong++ == 0) first = i;
    EXPECT_EQ(wrong, 0) << "seed " << seed << "; first wrong pixel " << first % kPageWidth << ","
                        << first / kPageWidth;
  }
}

// The function at the end supplies the last part of each test's name, so a failed or skipped path
// can be told from the test list.
INSTANTIATE_TEST_SUITE_P(EveryPath, ComposerPaths,
                         ::testing::Values(detail::ComposerPath::plain, detail::ComposerPath::ssse3,
                                           detail::ComposerPath::avx2),
                         [](const ::testing::TestParamInfo<detail::ComposerPath>& info) {
                           switch (info.param) {
                             case detail::ComposerPath::plain: return std::string("plain");
                             case detail::ComposerPath::ssse3: return std::string("ssse3");
                             case detail::ComposerPath::avx2: return std::string("avx2");
                           }
                           return std::string("unknown");
                         });

}  // namespace
}  // namespace karpo
