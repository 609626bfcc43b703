// The screen and keyboard of the game: two 640 x 400 graphics pages of colour indices, a 16-entry
// palette of 12-bit colours, an 80 x 25 text layer of Shift-JIS cells over the graphics, and a key
// queue read without waiting. It is a plain in-memory model; the window and the headless runner show
// it and fill its key queue through a DisplayHost.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/changed_tiles.h"
#include "display/key_text.h"

namespace karpo {

inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 400;
inline constexpr int kPagePixels = kPageWidth * kPageHeight;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kScrollRows = 24;  // rows 1..24 scroll; row 25 stands apart
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// A palette colour (0..4095: red in bits 8-11, green 4-7, blue 0-3) on a screen of 8 bits a channel:
// a level L of 0..15 becomes 17 x L, so 15 is full.
constexpr std::uint8_t channelOfLevel(int level) { return static_cast<std::uint8_t>((level & 15) * 17); }
// The same colour as an opaque 0xAARRGGBB pixel.
constexpr std::uint32_t pixelOfColour(int colour) {
  return 0xFF000000u | static_cast<std::uint32_t>(channelOfLevel(colour >> 8)) << 16 |
         static_cast<std::uint32_t>(channelOfLevel(colour >> 4)) << 8 | channelOfLevel(colour);
}

// clearScreen's modes: all; 1 = the graphics of the active page; 2 = the text layer.
enum class ClearMode { all, graphics, text };
enum class LineEnd : bool { no = false, yes = true };
enum class BoxStyle { outline, filled };

// A rectangle of colour indices taken from a page; a value that never follows the page.
struct BlockImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows from the top, each row from the left

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const BlockImage&) const = default;
};

// One character cell of the text layer: a Shift-JIS byte (0 = never written) and its text colour.
// A double-byte character occupies two cells, its lead byte first.
struct TextCell {
  std::uint8_t byte = 0;
  std::uint8_t colour = 7;
  bool operator==(const TextCell&) const = default;
};

// The local time of day as the clock gives it.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// Thrown out of pollKey() and wait() once the player has asked the program to end (window closed,
// SIGTERM, SIGINT). The game catches it in its screen loop and quits in order.
struct QuitRequest {};

class Display;

// What the display needs from the machine it runs on. The window host and the headless runner each
// implement it; game code never sees it.
class DisplayHost {
 public:
  virtual ~DisplayHost() = default;
  // A poll found the key queue empty: queue whatever keys have arrived, without waiting for more.
  virtual void fetchKeys(Display& display) = 0;
  // Let this much game time pass: the pauses, the pace of the loops, the idle pause of a waiting poll.
  virtual void letTimePass(Display& display, int milliseconds) = 0;
  // The same, while the game only waits for a key: nothing on the screen changes until one comes
  // (or, with `endsAfterMs`, until that much more game time has passed after this pass: a screen
  // held for a while), so a host may sleep until then, as long as game time comes out as it would
  // have.
  virtual void idleUntilKey(Display& display, int milliseconds, std::optional<int> /*endsAfterMs*/) {
    letTimePass(display, milliseconds);
  }
  // The local time of day, read once per game start.
  virtual TimeOfDay timeOfDay() = 0;
  // The game has just taken this key from the queue.
  virtual void keyTaken(const KeyText& /*key*/) {}
};

class Display {
 public:
  using Page = std::array<std::uint8_t, kPagePixels>;
  using Palette = std::array<std::uint16_t, 16>;
  using TextGrid = std::array<TextCell, kTextRows * kTextColumns>;

  Display();

  void attachHost(DisplayHost* host) { host_ = host; }

  // ---- graphics pages
  // The first call of the program's life also sets the display up: both pages cleared, default palette.
  void selectPages(int active, int shown);
  int activePage() const { return active_; }
  int shownPage() const { return shown_; }
  void clearScreen(ClearMode mode);

  void setPixel(int x, int y, int colour) {
    if (static_cast<unsigned>(x) < kPageWidth && static_cast<unsigned>(y) < kPageHeight) {
      pages_[active_][y * kPageWidth + x] = static_cast<std::uint8_t>(colour & 15);
      if (active_ == shown_) changed_.rows[y / kTileHeight] |= 1u << (x / kTileWidth);
    }
  }
  int readPixel(int x, int y) const {
    if (static_cast<unsigned>(x) < kPageWidth && static_cast<unsigned>(y) < kPageHeight)
      return pages_[active_][y * kPageWidth + x];
    return -1;
  }
  void drawBox(int x1, int y1, int x2, int y2, int colour, BoxStyle style);
  BlockImage captureBlock(int x1, int y1, int x2, int y2) const;
  // Exclusive-or of the image into the active page, its top-left pixel at (x, y).
  void stampBlock(int x, int y, const BlockImage& image);
  const Page& page(int n) const { return pages_[n]; }

  // ---- palette: colour numbers 0..4095, red in bits 8-11, green 4-7, blue 0-3
  void setPaletteEntry(int index, int colour);
  void resetPalette();
  void applyStandardPalette();
  int paletteEntry(int index) const { return palette_[index]; }
  const Palette& palette() const { return palette_; }
  static const Palette& defaultPalette();

  // ---- text layer (rows 1..25, columns 1..80)
  void setTextColour(int colour) { textColour_ = colour & 7; }
  int textColour() const { return textColour_; }
  void moveCursor(int row, int column);
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // Writes Shift-JIS bytes from the cursor on; a line end goes to column 1 of the next row and,
  // on row 24, scrolls rows 1..24 up by one.
  void printText(std::string_view sjis, LineEnd end = LineEnd::no);
  // The plain number form: a blank (or "-"), the digits, a blank.
  void printNumber(double value, LineEnd end = LineEnd::no);
  // A number through a numeric picture such as "####.##" (the picture is Shift-JIS).
  void printPicture(std::string_view picture, double value, LineEnd end = LineEnd::no);
  TextCell cell(int row, int column) const { return text_[(row - 1) * kTextColumns + (column - 1)]; }
  // A typed line is being read: the hosts show a blinking cursor at the text cursor. It is drawn
  // over the picture only, never into the pages or the text cells.
  void showTextCursor(bool shown) { textCursorShown_ = shown; }
  bool textCursorShown() const { return textCursorShown_; }
  const TextGrid& textGrid() const { return text_; }

  // ---- keyboard
  // Queues the key `count` times in a row; a run of one key takes the room of one, however long.
  void queueKey(KeyText key, std::size_t count = 1);
  // The oldest waiting key, or the empty text at once when none waits.
  KeyText pollKey();
  // Whether a key waits, asking the host for keys as pollKey does when none does; the key stays
  // queued for the next pollKey.
  bool keyArrived();
  std::size_t keysWaiting() const { return keysWaiting_; }

  // ---- time
  // Lets game time pass through the host; throws QuitRequest when a quit has been asked for.
  void wait(int milliseconds);
  // As wait(), from a screen that does nothing but wait for a key: the records screen, the name
  // line, "g" after a throw, the final results; and the title, which gives way to the records screen
  // `endsAfterMs` after this pass unless a key comes first.
  void idleUntilKey(int milliseconds, std::optional<int> endsAfterMs = std::nullopt);
  TimeOfDay readClock();

  // ---- the host's side
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // ---- what changed on the shown picture (see changed_tiles.h)
  // Marked by every write that alters what the picture shows: a pixel, box, block or clear on the
  // shown page, a text cell whose value changes (and the cells whose double-byte pairing that
  // shifts), the scroll, a switch of the shown page, the set-up and a palette entry that really
  // changes. Writes to the page not shown mark nothing.
  const ChangedTiles& changedTiles() const { return changed_; }
  // The host has brought its copy of the picture up to date.
  void clearChangedTiles() { changed_.clear(); }
  // For what a host draws over the picture itself (a text cursor that blinks or moves): the text
  // cells row, column1..column2 (rows 1..25, columns 1..80) count as changed.
  void markCellsChanged(int row, int column1, int column2);

 private:
  void lineEnd();
  void putByte(std::uint8_t byte);
  // A write to the active page's pixels x1..x2, y1..y2 (inside the page) shows when it is shown.
  void markWritten(int x1, int y1, int x2, int y2) {
    if (active_ == shown_) changed_.markPixels(x1, y1, x2, y2);
  }
  // Cell `column` (1..80) of `row` took a new value: it, the cell before it (a lead byte there may
  // pair with it or no longer) and the cells after it whose pairing may shift.
  void markCellWritten(int row, int column);

  DisplayHost* host_ = nullptr;
  std::array<Page, 2> pages_{};
  Palette palette_{};
  TextGrid text_{};
  struct KeyRun {
    KeyText key;
    std::size_t count = 0;
  };
  std::deque<KeyRun> keys_;
  std::size_t keysWaiting_ = 0;
  int active_ = 0;
  int shown_ = 0;
  bool setUp_ = false;
  int textColour_ = 7;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool quitRequested_ = false;
  bool textCursorShown_ = false;
  ChangedTiles changed_;
};

}  // namespace karpo
