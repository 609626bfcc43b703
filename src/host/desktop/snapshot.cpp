// Writing snapshots, see snapshot.h.
#include "host/desktop/snapshot.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>
#include <vector>

#include "core/pacing.h"
#include "display/composer.h"
#include "display/hex.h"
#include "display/shift_jis.h"
#include "host/desktop/file_output.h"
#include "host/desktop/picture_file.h"

namespace karpo {

namespace {

// Renders the display and the game state into strings and writes them as a set of files. The text
// and colour dumps share one walk over the text cells, forEachCharacter, which asks characterAt to
// decode each position, so both agree on where double-byte characters lie. The state dump builds
// its JSON by hand with the append helpers. writeSnapshot makes the directory, writes the picture
// first and then the other files, and stops at the first failure.
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isBlankByte(std::uint8_t b) { return b == 0 || b == 0x20; }

// One character of a text row as the screen shows it: `cells` is 1 or 2, `utf8` empty when the
// cells hold no valid character.
struct RowCharacter {
  // How far the walk over the row moves on, so it must be at least 1.
  int cells = 1;
  std::string utf8;
  bool shows = true;  // draws something
};

RowCharacter characterAt(const TextCell* row, int column) {
  const std::uint8_t b = row[column].byte;
  RowCharacter c;
  if (isBlankByte(b)) {
    c.utf8 = " ";
    c.shows = false;
    return c;
  }
  // The column test keeps the look at the next cell inside the row: a lead byte in the last column
  // is treated as a single cell.
  if (column + 1 < kTextColumns && isSjisPair(b, row[column + 1].byte)) {
    c.cells = 2;
    const char pair[2] = {static_cast<char>(b), static_cast<char>(row[column + 1].byte)};
    // A pair with no conversion keeps its two cells and an empty utf8, which the text dump shows
    // as two replacement characters.
    c.utf8 = sjisCharToUtf8(std::string_view(pair, 2)).value_or("");
    c.shows = !(b == 0x81 && row[column + 1].byte == 0x40);  // the ideographic space
    return c;
  }
  if (b <= 0x7E && isHalfWidthGlyph(b)) {
    c.utf8 = std::string(1, static_cast<char>(b));
  } else if (isHalfWidthKana(b)) {
    const char single = static_cast<char>(b);
    c.utf8 = sjisCharToUtf8(std::string_view(&single, 1)).value_or("");
  }
  // A byte that matched neither test leaves here with utf8 empty but shows still true: a
  // replacement character in the text dump, a colour digit in the colour dump.
  return c;
}

// Whole numbers without a decimal point; others in the shortest form that reads back the same.
void appendNumber(std::string& out, double value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  std::to_chars_result result;
  // Below 1e15 a whole double is exact and fits in long long, so 3.0 becomes "3"; larger ones take
  // the general form.
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
  else
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendFloat(std::string& out, float value) {
  // 0.1f comes out as "0.1" here, where its double would give 0.10000000149011612. Whole and
  // non-finite values go on to appendNumber, which has the rules for both.
  if (std::isfinite(value) && value != std::floor(value)) {
    // A float's own shortest form, not that of its double widening.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    return;
  }
  appendNumber(out, value);
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20) {
      out += "\\u00";
      out += static_cast<char>(std::tolower(hexDigit(b >> 4)));
      out += static_cast<char>(std::tolower(hexDigit(b)));
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Every character of the text layer, row by row: `each(cells of the row, column, character)`, and
// `rowEnd()` after each row.
template <class Each, class RowEnd>
void forEachCharacter(const Display& display, Each each, RowEnd rowEnd) {
  const Display::TextGrid& grid = display.textGrid();
  for (int row = 0; row < kTextRows; ++row) {
    const TextCell* cells = &grid[row * kTextColumns];
    for (int column = 0; column < kTextColumns;) {
      const RowCharacter c = characterAt(cells, column);
      each(cells, column, c);
      // Steps over the second half of a pair, which would otherwise be decoded as a character of
      // its own.
      column += c.cells;
    }
    rowEnd();
  }
}

}  // namespace

std::string snapshotText(const Display& display) {
  std::string out;
  forEachCharacter(
      display,
      [&](const TextCell*, int, const RowCharacter& c) {
        if (c.utf8.empty()) {
          // One replacement for each cell, so an invalid pair still accounts for two cells of the
          // line.
          for (int i = 0; i < c.cells; ++i) out += kReplacement;
        } else {
          out += c.utf8;
        }
      },
      [&] { out += '\n'; });
  return out;
}

std::string snapshotColours(const Display& display) {
  std::string out;
  forEachCharacter(
      display,
      [&](const TextCell* cells, int column, const RowCharacter& c) {
        // A pair takes the colour of its first cell for both marks; the mask keeps the mark a
        // single digit from 0 to 7.
        const char mark = c.shows ? static_cast<char>('0' + (cells[column].colour & 7)) : '.';
        out.append(static_cast<std::size_t>(c.cells), mark);
      },
      [&] { out += '\n'; });
  return out;
}

std::string snapshotPalette(const Display& display) {
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // For 0x237 the three calls get 0x2, 0x23 and 0x237 and must write 2, 3 and 7, so they count
    // on hexDigit using the low four bits alone.
    const int colour = display.paletteEntry(i) & 0xFFF;
    out += std::to_string(i);
    out += ' ';
    out += hexDigit(colour >> 8);
    out += hexDigit(colour >> 4);
    out += hexDigit(colour);
    out += '\n';
  }
  return out;
}

std::string snapshotPgm(const Display& display, int page) {
  // The header promises 640 x 400 samples of one byte, none above 15. The page's bytes follow
  // unconverted, so its size and values have to match it.
  std::string out = "P5\n640 400\n15\n";
  const Display::Page& pixels = display.page(page);
  out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  return out;
}

std::string snapshotState(const Game& game, std::optional<std::int64_t> elapsedMs) {
  const GameState& s = game.state;
  const Display& d = game.display;
  std::string out = "{\n";
  bool first = true;
  // The separator is written before every key but the first, so the last value has no trailing
  // comma whichever optional fields are present. A value must be appended right after each call.
  auto key = [&](const char* name) {
    if (!first) out += ",\n";
    first = false;
    out += "  \"";
    out += name;
    out += "\": ";
  };
  auto number = [&](const char* name, float value) {
    key(name);
    appendFloat(out, value);
  };
  auto whole = [&](const char* name, double value) {
    key(name);
    appendNumber(out, value);
  };
  auto text = [&](const char* name, std::string_view value) {
    key(name);
    appendJsonString(out, value);
  };
  // The names and order come from the field visitor, so a field added there appears here too. The
  // type picks the form at compile time: a float becomes a number, and every other type must be
  // something hexBytes accepts, directly or through bytes().
  forEachGameStateField(s, [&](const char* name, const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, float>)
      number(name, field);
    else if constexpr (std::is_same_v<Field, KeyText>)
      text(name, hexBytes(field.bytes()));
    else
      text(name, hexBytes(field));
  });
  text("screen", screenName(game.screen));
  whole("activePage", d.activePage());
  whole("shownPage", d.shownPage());
  whole("cursorRow", d.cursorRow());
  whole("cursorColumn", d.cursorColumn());
  whole("textColour", d.textColour());
  // Without a time the key is left out, not written as null or 0.
  if (elapsedMs) whole("elapsedMs", static_cast<double>(*elapsedMs));
  out += "\n}\n";
  return out;
}

bool writeSnapshot(const std::filesystem::path& dir, const Game& game, std::string& error,
                   std::optional<std::int64_t> elapsedMs) {
  std::error_code ec;
  // A directory that already exists is no error here.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir.string() + ": " + ec.message();
    return false;
  }
  const Display& display = game.display;
  // The picture as the window shows it at that game time, the typed line's cursor included.
  const std::string png =
      composedPng(display, textCursorAt(display, elapsedMs.value_or(0), kTextCursorBlinkMs), error);
  // The reason from composedPng names no file, so the path is added. Without elapsedMs the cursor
  // was drawn as at time 0.
  if (png.empty()) {
    error = (dir / "screen.png").string() + ": " + error;
    return false;
  }
  if (!replaceFile(dir / "screen.png", png, error)) return false;
  // The chain ends at the first file that fails, so error holds that file's reason. Files replaced
  // before it stay, and the directory may then mix new files with those of an earlier snapshot.
  return replaceFile(dir / "page0.pgm", snapshotPgm(display, 0), error) &&
         replaceFile(dir / "page1.pgm", snapshotPgm(display, 1), error) &&
         replaceFile(dir / "palette.txt", snapshotPalette(display), error) &&
         replaceFile(dir / "text.txt", snapshotText(display), error) &&
         replaceFile(dir / "colours.txt", snapshotColours(display), error) &&
         replaceFile(dir / "state.json", snapshotState(game, elapsedMs), error);
}

}  // namespace karpo
