// The name entry: reading the typed line and taking the name out of it.
#include "records/name_line.h"

#include <vector>

#include "core/key_wait.h"
#include "display/shift_jis.h"

namespace karpo {

namespace {

// The line cut into its characters: a lead byte and the byte after it make one character.
std::vector<std::string_view> characters(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = sjisCharLength(line, i);
    out.push_back(line.substr(i, n));
    i += n;
  }
  return out;
}

bool isBlank(std::string_view c) { return c == " " || c == "\x81\x40"; }

std::string join(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out.append(chars[i]);
  return out;
}

bool isShowableCharacter(std::string_view c) {
  auto b0 = static_cast<std::uint8_t>(c[0]);
  if (c.size() == 1) return b0 == ' ' || isHalfWidthGlyph(b0);
  return sjisCharToUtf8(c).has_value();
}

}  // namespace

std::optional<std::string> parseNameLine(std::string_view line) {
  const auto chars = characters(line);
  const std::size_t n = chars.size();
  std::size_t i = 0;
  while (i < n && (isBlank(chars[i]) || chars[i] == "\t")) ++i;
  if (i < n && chars[i] == "\"") {
    const std::size_t start = ++i;
    while (i < n && chars[i] != "\"") ++i;
    std::string item = join(chars, start, i);
    if (i < n && i + 1 < n) return std::nullopt;  // something after the closing quote
    return item;
  }
  const std::size_t start = i;
  while (i < n && chars[i] != ",") ++i;
  if (i < n) return std::nullopt;  // a comma ends the item with more to come
  std::size_t end = i;
  while (end > start && isBlank(chars[end - 1])) --end;
  return join(chars, start, end);
}

bool isShowableSjis(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (std::string_view c : characters(bytes))
    if (!isShowableCharacter(c)) return false;
  return true;
}

namespace {

// The typed line's cursor is on view while the line is read, whichever way the reading ends.
class CursorShown {
 public:
  explicit CursorShown(Display& display) : display_(display) { display_.showTextCursor(true); }
  ~CursorShown() { display_.showTextCursor(false); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  Display& display_;
};

}  // namespace

TypedLine readTypedLine(Game& game) {
  Display& display = game.display;
  const CursorShown cursor(display);
  TypedLine line;
  std::vector<std::size_t> widths;  // of each character echoed, for backspace
  for (;;) {
    const std::string& key = nextKey(game).bytes();
    if (key.size() == 1 && (key[0] == kCharEnter || key[0] == '\n')) {
      display.printText("", LineEnd::yes);
      return line;
    }
    if (key.size() == 1 && key[0] == kCharBackspace) {
      if (widths.empty()) continue;
      const std::size_t width = widths.back();
      widths.pop_back();
      line.bytes.resize(line.bytes.size() - width);
      const int row = display.cursorRow();
      const int column = display.cursorColumn() - static_cast<int>(width);
      display.moveCursor(row, column);
      display.printText(std::string(width, ' '));
      display.moveCursor(row, column);
      continue;
    }
    // Special keys and control characters type nothing.
    if (key[0] == '\0' || (key.size() == 1 && (static_cast<std::uint8_t>(key[0]) < 0x20 || key[0] == 0x7F)))
      continue;
    if (!isShowableSjis(key)) {
      line.refused = true;
      continue;
    }
    for (std::string_view c : characters(key)) {
      // A character that would not fit whole before the end of the row is not taken.
      if (display.cursorColumn() + static_cast<int>(c.size()) - 1 > kTextColumns) break;
      display.printText(c);
      line.bytes.append(c);
      widths.push_back(c.size());
    }
  }
}

}  // namespace karpo
