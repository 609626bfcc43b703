// The snapshot files, from a display set up by hand.
#include <png.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "display/composer.h"
#include "host/desktop/png.h"
#include "host/desktop/snapshot.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

// Checks that the snapshot functions turn a known display and game into the expected bytes. Each
// test gets a fresh display and game, puts text, colours, pixels or state fields into them, and
// then either compares the string a snapshot function returns or has writeSnapshot fill a
// temporary directory and reads the files back. The display must be set up before the snapshot is
// taken, because the game is built on that same display. The later tests cover failures: a
// directory that cannot be made, a full disk, and a PNG path that cannot be written.
class SnapshotOf : public ::testing::Test {
 protected:
  // Page 0 is both drawn on and shown until a test selects other pages.
  void SetUp() override { display_.selectPages(0, 0); }

  // Bytes straight into the cells from (row, column) on, in the current text colour.
  void put(int row, int column, std::string_view bytes) {
    // Rows and columns count from 1, so what is put at row 1 turns up in rows[0] of a snapshot.
    display_.moveCursor(row, column);
    display_.printText(bytes);
  }
  // Splits at line ends and leaves them out: "a\nb\n" gives two lines and an empty text gives
  // none. Text after the last line end fails the expectation and is not returned.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return out;
  }
  // The number of code points in a UTF-8 text.
  static int codePoints(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a code point, so counting the others counts each
    // character once: the three bytes of あ add 1.
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  }

  // Members are constructed in the order they are declared, so the display and the generator must
  // stand before the game that is built from them.
  Display display_;
  RandomGenerator random_;
  Game game_{display_, random_};
};

TEST_F(SnapshotOf, TextShowsEveryCellAsUtf8) {
  put(1, 1, "A\\~");
  put(1, 5, "\x82\xA0\x81\x40z");  // あ, the ideographic space, z
  put(2, 1, "\xB1 \xDF");          // half-width katakana
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the 0 would become part of the escape.
  put(3, 1,
      "\x82"
      "0");                       // a lead byte with no trail after it
  put(3, 4, "\x07\x80\xA0\xFD");  // bytes that are no character
  put(3, 9, "\x85\x40");          // a pair that makes no character
  put(4, 79, "x");
  // Column 80 is the end of the row, so this lead byte has no cell to its right for a trail. It
  // must show as one replacement character and not reach into row 5.
  display_.moveCursor(4, 80);
  display_.printText("\x82");  // a lead byte in the last column
  put(5, 1, "\x87\x40");       // ① (NEC row 13) is a character too
  put(24, 80, "!");

  std::vector<std::string> rows = lines(snapshotText(display_));
  ASSERT_EQ(rows.size(), 25u);
  const std::string fffd = "\xEF\xBF\xBD";
  // The cells add up as 3 for A\~, 1 blank, 2 for あ, 2 for the ideographic space and 1 for z,
  // which makes 9 and leaves 71 blanks.
  EXPECT_EQ(rows[0], "A\\~ あ　z" + std::string(71, ' '));
  EXPECT_EQ(rows[1], "ｱ ﾟ" + std::string(77, ' '));
  // A byte that makes no character becomes one U+FFFD for its own cell, so the bad pair at column
  // 9 gives two. That is 10 cells up to column 10, then 70 blanks.
  EXPECT_EQ(rows[2], fffd + "0 " + fffd + fffd + fffd + fffd + " " + fffd + fffd + std::string(70, ' '));
  EXPECT_EQ(rows[3], std::string(78, ' ') + "x" + fffd);
  EXPECT_EQ(rows[4], "①" + std::string(78, ' '));
  EXPECT_EQ(rows[23], std::string(79, ' ') + "!");
  EXPECT_EQ(rows[24], std::string(80, ' '));
  // Every row fills 80 cells: a double-byte character counts as two.
  EXPECT_EQ(codePoints(rows[0]) + 2, 80);
}

TEST_F(SnapshotOf, ColoursMarkTheCellsThatShowACharacter) {
  display_.setTextColour(2);
  put(1, 1, "ab c");
  display_.setTextColour(3);
  put(1, 6, "\x82\xA0\x81\x40!");  // あ in two cells, the ideographic space shows nothing
  display_.setTextColour(0);
  put(2, 1, "k");  // black text is still text
  display_.setTextColour(7);
  put(2, 3, "\x07");  // no character, but the screen shows a placeholder there

  std::vector<std::string> rows = lines(snapshotColours(display_));
  ASSERT_EQ(rows.size(), 25u);
  // Both cells of あ carry the colour digit, while the plain blanks and the two cells of the
  // ideographic space stay dots.
  EXPECT_EQ(rows[0], "22.2.33..3" + std::string(70, '.'));
  EXPECT_EQ(rows[1], "0.7" + std::string(77, '.'));
  EXPECT_EQ(rows[24], std::string(80, '.'));
}

TEST_F(SnapshotOf, PaletteIsSixteenHexLines) {
  display_.setPaletteEntry(12, 0x237);
  display_.setPaletteEntry(3, 0xFA0);
  std::vector<std::string> rows = lines(snapshotPalette(display_));
  ASSERT_EQ(rows.size(), 16u);
  // Entries 0, 8 and 15 were not set here, so they show what a new display starts with. The index
  // is decimal and the colour is three hex digits.
  EXPECT_EQ(rows[0], "0 000");
  EXPECT_EQ(rows[3], "3 FA0");
  EXPECT_EQ(rows[8], "8 777");
  EXPECT_EQ(rows[12], "12 237");
  EXPECT_EQ(rows[15], "15 AAA");
}

TEST_F(SnapshotOf, PagesAreBinaryPgmOfColourIndices) {
  // The first argument is the page drawn on and the second the page shown, so both pixels go to
  // page 1 and page 0 stays blank.
  display_.selectPages(1, 0);
  display_.setPixel(639, 399, 15);
  display_.setPixel(1, 0, 9);
  std::string pgm = snapshotPgm(display_, 1);
  const std::string header = "P5\n640 400\n15\n";
  // Each pixel takes one whole byte, row by row from the top: (1, 0) is the second byte after the
  // header and (639, 399) the last.
  ASSERT_EQ(pgm.size(), header.size() + 640u * 400u);
  EXPECT_EQ(pgm.substr(0, header.size()), header);
  EXPECT_EQ(pgm[header.size() + 1], 9);
  EXPECT_EQ(pgm.back(), 15);
  EXPECT_EQ(snapshotPgm(display_, 0).find_first_not_of('\0', header.size()), std::string::npos);
}

// Every field of the record, each with a value of its own, read back by its name.
TEST_F(SnapshotOf, StateCarriesEveryFieldOfTheRecord) {
  // The overloads share one counter, so no two fields get the same number, and a mix-up of two
  // numbers or two texts cannot pass. With 22 fields the letters run no further than 'a' + 22,
  // which is 'w'.
  struct Fill {
    int next = 1;
    void operator()(const char* /*name*/, float& value) { value = static_cast<float>(next++); }
    void operator()(const char* /*name*/, KeyText& key) {
      key = KeyText::character(static_cast<char>('a' + next++));
    }
    void operator()(const char* /*name*/, std::string& bytes) {
      bytes = std::string(1, static_cast<char>('a' + next++));
    }
  };
  forEachGameStateField(game_.state, Fill{});
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(writeSnapshot(dir.path() / "s", game_, error)) << error;
  test::Snapshot shot(dir.path() / "s");
  int fields = 0;
  // The count is held by reference, so it reaches the test even if the visitor is passed on as a
  // copy.
  struct Check {
    test::Snapshot& shot;
    int& fields;
    void operator()(const char* name, float value) const {
      ++fields;
      EXPECT_EQ(shot.number(name), value) << name;
    }
    void operator()(const char* name, const KeyText& key) const {
      ++fields;
      EXPECT_EQ(shot.bytes(name), key.bytes()) << name;
    }
    void operator()(const char* name, const std::string& bytes) const {
      ++fields;
      EXPECT_EQ(shot.bytes(name), bytes) << name;
    }
  };
  forEachGameStateField(std::as_const(game_.state), Check{shot, fields});
  // A field added to the record breaks this count, and so does a visit that skips fields. The next
  // test names the same 22: seven it sets and fifteen it expects to be 0.
  EXPECT_EQ(fields, 22);
}

TEST_F(SnapshotOf, StateNamesEveryFieldWithWholeNumbersAndHexTexts) {
  GameState& s = game_.state;
  s.floor = 3;
  s.playerX = 25;
  s.enemyBY = 365;
  s.roll = 0.5f;
  // This is 2 to the 24th, the end of the range in which a float holds every whole number exactly.
  s.totalWins = 16777216;
  s.lastKey = KeyText::special(kCodeUp);
  // The explicit length keeps the two leading zero bytes, at which a plain C string would end.
  s.playerName = std::string("\0\0 \x82\xA0", 5);
  game_.screen = Screen::battle;
  display_.moveCursor(20, 31);
  display_.setTextColour(3);
  display_.selectPages(1, 0);

  test::TempDir dir;
  // Read back through the same reader the end-to-end tests use.
  std::string error;
  ASSERT_TRUE(writeSnapshot(dir.path() / "s", game_, error, 1234)) << error;
  test::Snapshot shot(dir.path() / "s");
  EXPECT_EQ(shot.number("floor"), 3);
  EXPECT_EQ(shot.number("playerX"), 25);
  EXPECT_EQ(shot.number("enemyBY"), 365);
  EXPECT_EQ(shot.number("roll"), 0.5);
  EXPECT_EQ(shot.number("totalWins"), 16777216);
  EXPECT_EQ(shot.string("lastKey"), "0048");
  EXPECT_EQ(shot.bytes("playerName"), std::string("\0\0 \x82\xA0", 5));
  EXPECT_EQ(shot.string("screen"), "battle");
  EXPECT_EQ(shot.number("activePage"), 1);
  EXPECT_EQ(shot.number("shownPage"), 0);
  EXPECT_EQ(shot.number("cursorRow"), 20);
  EXPECT_EQ(shot.number("cursorColumn"), 31);
  EXPECT_EQ(shot.number("textColour"), 3);
  EXPECT_EQ(shot.number("elapsedMs"), 1234);
  for (const char* field :
       {"contact", "contactStep", "playerY", "enemyAX", "enemyAY", "enemyBX", "stairsX", "stairsY", "probe1",
        "probe2", "slotNumber", "totalLosses", "battleWins", "battleLosses", "playerHand"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(shot.number(field), 0);
  }

  // Whole numbers are written without a point, even the large ones.
  const std::string json = snapshotState(game_);
  // The comma is part of the search, so a number written as 16777216.0 or in exponent form would
  // not match.
  EXPECT_NE(json.find("\"totalWins\": 16777216,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"roll\": 0.5,"), std::string::npos);
  EXPECT_NE(json.find("\"playerName\": \"00002082A0\","), std::string::npos);
  EXPECT_EQ(json.find("elapsedMs"), std::string::npos);  // only when the host gives it
}

TEST_F(SnapshotOf, ScreenPngIsTheComposedFrameInRgb) {
  display_.setPaletteEntry(4, 0x9C3);
  display_.drawBox(10, 10, 100, 50, 4, BoxStyle::filled);
  put(2, 2, "\x82\xA0");
  test::TempDir dir;
  std::string error;
  // Neither "a" nor "b" exists yet, so this also shows that missing parent directories are made.
  ASSERT_TRUE(writeSnapshot(dir.path() / "a" / "b", game_, error)) << error;
  for (const char* file :
       {"screen.png", "page0.pgm", "page1.pgm", "palette.txt", "text.txt", "colours.txt", "state.json"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "b" / file)) << file;

  // The header is read on its own because libpng converts to whatever format is asked for below,
  // which would hide a file stored with another depth or colour type. Type 2 is RGB without alpha.
  test::PngHeader header = test::readPngHeader(dir.path() / "a" / "b" / "screen.png");
  EXPECT_EQ(header.width, 640u);
  EXPECT_EQ(header.height, 400u);
  EXPECT_EQ(header.bitDepth, 8);
  EXPECT_EQ(header.colourType, 2);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, (dir.path() / "a/b/screen.png").c_str()), 0);
  // The format is set after the header has been read, which fills that field in, and before the
  // buffer is sized, since PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  std::vector<std::uint32_t> frame(kPagePixels);
  composeFrame(display_, frame.data());
  // Differences are counted so that a wrong picture gives one failure, not up to 256000.
  int differing = 0;
  for (int i = 0; i < kPagePixels; ++i) {
    const std::uint32_t p = frame[i];
    differing +=
        rgb[3 * i] != (p >> 16 & 0xFF) || rgb[3 * i + 1] != (p >> 8 & 0xFF) || rgb[3 * i + 2] != (p & 0xFF);
  }
  EXPECT_EQ(differing, 0);
  // A level L becomes 17 x L: the box is 0x99, 0xCC, 0x33.
  const int at = 3 * (20 * 640 + 50);
  EXPECT_EQ(rgb[at], 0x99);
  EXPECT_EQ(rgb[at + 1], 0xCC);
  EXPECT_EQ(rgb[at + 2], 0x33);
}

TEST_F(SnapshotOf, FailsWithAReasonWhenTheDirectoryCannotBeMade) {
  test::TempDir dir;
  test::writeFile(dir.path() / "plain", "x");
  std::string error;
  EXPECT_FALSE(writeSnapshot(dir.path() / "plain" / "s", game_, error));
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// A snapshot that meets a full disk says why, and leaves each of its files whole or absent: never
// a cut-off file, never a temporary one. Written on a small file system of a mount namespace of
// its own, in a child process.
TEST_F(SnapshotOf, AFullDiskLeavesNoCutOffFileAndSaysWhy) {
  test::TempDir dir;
  const std::filesystem::path small = dir.path() / "small";
  std::filesystem::create_directory(small);
  std::string roomy;
  // This full snapshot on the ordinary disk supplies the file sizes that the child compares
  // against.
  ASSERT_TRUE(writeSnapshot(dir.path() / "roomy", game_, roomy)) << roomy;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string result;
    // The mounts are made private first, so that the small file system does not spread to the
    // namespace the parent lives in. Its 300 KB hold one page file of 256014 bytes and the PNG,
    // but not a second page.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("karpo-test", small.c_str(), "tmpfs", 0, "size=300k") != 0) {
      result = std::string("skip: no small file system: ") + std::strerror(errno);
    } else {
      std::string error;
      result = writeSnapshot(small / "s", game_, error) ? "written" : error;
      for (const auto& entry : std::filesystem::directory_iterator(small / "s")) {
        const std::string name = entry.path().filename().string();
        const auto size = std::filesystem::file_size(entry.path());
        const auto whole = std::filesystem::exists(dir.path() / "roomy" / name)
                               ? std::filesystem::file_size(dir.path() / "roomy" / name)
                               : 0;
        result += "\n" + name + (size == whole ? " whole" : " cut off");
      }
    }
    // The child reports through the pipe, since expectations failing in it would not reach the
    // parent's test run. Leaving by _exit runs no destructors, so the child's copy of the
    // temporary directory object does not clean up what the parent still uses.
    if (::write(out[1], result.data(), result.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[512];
  // Reading ends when no write end is open any more, which is why the parent closes its own first.
  // The wait comes after the reading, so a child blocked on a full pipe could not hang the test.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  // Mounting needs rights that not every machine grants, so a refusal skips the test.
  if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
  std::vector<std::string> got = lines(result + "\n");
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got[0].find("page1.pgm: No space left on device"), std::string::npos) << got[0];
  // A directory lists its entries in no fixed order. The first line is the message of
  // writeSnapshot and stays in place.
  std::sort(got.begin() + 1, got.end());
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()),
            (std::vector<std::string>{"page0.pgm whole", "screen.png whole"}));
}

TEST(PngWriter, RefusesAPathThatCannotBeWritten) {
  const std::uint32_t pixel = 0xFF102030;
  std::string error;
  EXPECT_FALSE(writePng("/nonexistent/dir/x.png", &pixel, 1, 1, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace karpo
