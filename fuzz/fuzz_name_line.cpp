// The name line of the records screen on arbitrary bytes, and on arbitrary UTF-8 typed the way the
// window and the key scripts type it (Shift-JIS, one key text a character), through the line editor.
//
// What is checked beyond running clean:
//   - on any bytes the name, when there is one, is a piece of the line;
//   - on a line of whole showable characters the name is what the records screen's rules give
//     (worked out here character by character);
//   - a name padded with blanks, or put between double quotes, comes back as it was;
//   - the window and a key script make the same keys of the same text, and those keys joined are
//     the whole text's Shift-JIS form;
//   - the line editor keeps exactly what it echoes, erases whole characters and stops at the row's end.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game.h"
#include "display/shift_jis.h"
#include "host/shared/key_mapping.h"
#include "host/shared/key_script_reader.h"
#include "records/name_line.h"
#include "support/fuzz_support.h"

namespace {

using namespace karpo;
using karpo::fuzz::hex;

// A line cut into whole characters: a lead byte and a trail byte, or a single byte. Nothing when a
// byte cannot stand where it is.
std::optional<std::vector<std::string>> wholeCharacters(std::string_view line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<std::uint8_t>(line[i]);
    if (isSjisLeadByte(b)) {
      if (i + 1 >= line.size() || !isSjisTrailByte(static_cast<std::uint8_t>(line[i + 1])))
        return std::nullopt;
      out.emplace_back(line.substr(i, 2));
      i += 2;
    } else {
      out.emplace_back(1, line[i]);
      ++i;
    }
  }
  return out;
}

// The showable characters of arbitrary bytes, in order: the input made into a line a player could
// have typed.
std::string showablePart(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const std::size_t n = isSjisLeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
    const std::string_view c = bytes.substr(i, n);
    if (isShowableSjis(c)) out.append(c);
    i += n;
  }
  return out;
}

bool isBlank(const std::string& c) { return c == " " || c == "\x81\x40"; }

// The name the records screen takes from a line of whole characters: leading blanks and tabs
// dropped; a quoted item to the next quote or the end; any other item to the end with its trailing
// blanks dropped; a comma outside quotes, or anything after the closing quote, refuses the line.
std::optional<std::string> expectedName(const std::vector<std::string>& chars) {
  std::size_t i = 0;
  while (i < chars.size() && (isBlank(chars[i]) || chars[i] == "\t")) ++i;
  std::string name;
  if (i < chars.size() && chars[i] == "\"") {
    for (++i; i < chars.size() && chars[i] != "\""; ++i) name += chars[i];
    if (i < chars.size() && i + 1 != chars.size()) return std::nullopt;
    return name;
  }
  std::vector<std::string> item;
  for (; i < chars.size(); ++i) {
    if (chars[i] == ",") return std::nullopt;
    item.push_back(chars[i]);
  }
  while (!item.empty() && isBlank(item.back())) item.pop_back();
  for (const std::string& c : item) name += c;
  return name;
}

void checkParser(std::string_view bytes) {
  // Any bytes at all.
  const std::optional<std::string> name = parseNameLine(bytes);
  if (name) KARPO_FUZZ_CHECK(bytes.find(*name) != std::string_view::npos, "the name is not from the line");
  (void)isShowableSjis(bytes);

  // A line of showable characters, as typed.
  const std::string line = showablePart(bytes);
  KARPO_FUZZ_CHECK(line.empty() || isShowableSjis(line), "showable characters " + hex(line));
  const auto chars = wholeCharacters(line);
  KARPO_FUZZ_CHECK(chars.has_value(), "showable characters cut " + hex(line));
  const std::optional<std::string> got = parseNameLine(line);
  const std::optional<std::string> want = expectedName(*chars);
  KARPO_FUZZ_CHECK(got == want, "line " + hex(line) + " gave " + (got ? hex(*got) : "refusal") + ", not " +
                                    (want ? hex(*want) : "refusal"));

  // A plain name between blanks, and any name without a quote between quotes.
  std::string plain, unquoted;
  for (const std::string& c : *chars) {
    if (c != "\"") unquoted += c;
    if (c != "\"" && c != "," && c != "\t") plain += c;
  }
  const std::optional<std::string> bare = parseNameLine(plain);
  KARPO_FUZZ_CHECK(bare.has_value(), "a line with no comma or quote " + hex(plain));
  const std::optional<std::string> padded = parseNameLine(std::string("  \x81\x40") + *bare + " \x81\x40 ");
  KARPO_FUZZ_CHECK(padded == bare, "blanks around " + hex(*bare));
  KARPO_FUZZ_CHECK(parseNameLine("\"" + unquoted + "\"") == unquoted, "quoted " + hex(unquoted));
  KARPO_FUZZ_CHECK(parseNameLine(" \t\"" + unquoted) == unquoted, "quote left open " + hex(unquoted));
}

// The keys the window makes of typed text must be the ones a key script's "type" line makes.
void checkTypedKeys(std::string_view utf8) {
  const std::vector<KeyText> window = mapTypedText(utf8);
  for (const KeyText& k : window) KARPO_FUZZ_CHECK(!k.empty(), "an empty key text from the window");

  bool plain = true;  // no control characters: both ways see the same text
  for (char c : utf8)
    if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) plain = false;
  if (!plain) return;
  std::string error;
  const std::optional<ScriptLine> script = parseScriptLine("type " + std::string(utf8), error);
  if (!script) return;  // broken UTF-8, or a character with no Shift-JIS form
  KARPO_FUZZ_CHECK(script->kind == ScriptLine::Kind::keys, "a type line queues keys");
  KARPO_FUZZ_CHECK(script->keys == window, "window and key script type " + hex(utf8) + " differently");
  std::string joined;
  for (const KeyText& k : window) joined += k.bytes();
  const std::optional<std::string> whole = utf8ToSjis(utf8);
  KARPO_FUZZ_CHECK(whole.has_value() && *whole == joined, "Shift-JIS of " + hex(utf8) + " by keys and whole");
}

using Rig = karpo::fuzz::GameRig;

constexpr int kEntryRow = 16;
constexpr int kEntryColumn = 14;  // after "    Name = ? " on the records screen

// The input typed into the line editor: runs of text arrive as the window's text input does, a few
// control bytes stand for keys (backspace, tab, escape, the cursor keys, a function key), and Enter
// ends the line.
void checkLineEditor(std::string_view input) {
  static Rig rig;
  Display& display = rig.display;
  std::vector<KeyText> keys;
  std::string pending;
  auto flush = [&] {
    for (KeyText& k : mapTypedText(pending)) keys.push_back(std::move(k));
    pending.clear();
  };
  for (char c : input) {
    // clang-format off
    switch (c) {
      case '\b': flush(); keys.push_back(KeyText::character(kCharBackspace)); break;
      case '\t': flush(); keys.push_back(KeyText::character(kCharTab)); break;
      case 0x1B: flush(); keys.push_back(KeyText::character(kCharEscape)); break;
      case 0x01: flush(); keys.push_back(KeyText::special(kCodeUp)); break;
      case 0x02: flush(); keys.push_back(KeyText::special(kCodeLeft)); break;
      case 0x03: flush(); keys.push_back(KeyText::special(0x3B)); break;  // F1
      case 0x04: flush(); keys.emplace_back(std::string(1, '\x80')); break;  // a byte that shows nothing
      case '\r': case '\n': break;  // only the last key ends the line
      default: pending.push_back(c); break;
    }
    // clang-format on
  }
  flush();

  // What the editor must end with: showable characters kept while they fit whole on the row (up
  // to column 80), backspace taking the last one whole; a key that is neither refuses the line.
  std::vector<std::string> kept;
  std::size_t width = 0;
  bool refused = false;
  for (const KeyText& k : keys) {
    const std::string& b = k.bytes();
    if (b.size() == 1 && b[0] == kCharBackspace) {
      if (!kept.empty()) {
        width -= kept.back().size();
        kept.pop_back();
      }
      continue;
    }
    if (b[0] == '\0' || (b.size() == 1 && (static_cast<std::uint8_t>(b[0]) < 0x20 || b[0] == 0x7F))) continue;
    if (!isShowableSjis(b)) {
      refused = true;
      continue;
    }
    const auto chars = wholeCharacters(b);
    KARPO_FUZZ_CHECK(chars.has_value(), "a showable key cut " + hex(b));
    for (const std::string& c : *chars) {
      if (kEntryColumn + width + c.size() - 1 > static_cast<std::size_t>(kTextColumns)) break;
      kept.push_back(c);
      width += c.size();
    }
  }
  std::string expected;
  for (const std::string& c : kept) expected += c;

  display.clearScreen(ClearMode::text);
  display.moveCursor(kEntryRow, kEntryColumn);
  for (const KeyText& k : keys) display.queueKey(k);
  display.queueKey(KeyText::character(kCharEnter));
  TypedLine line;
  try {
    line = readTypedLine(rig.game);
  } catch (const karpo::fuzz::KeysRanOut&) {
    KARPO_FUZZ_CHECK(false, "the line editor read past Enter");
  }
  KARPO_FUZZ_CHECK(display.keysWaiting() == 0, "keys left after Enter");
  KARPO_FUZZ_CHECK(line.bytes == expected, "typed " + hex(line.bytes) + ", not " + hex(expected));
  KARPO_FUZZ_CHECK(line.refused == refused, "refusal of the typed line");
  KARPO_FUZZ_CHECK(display.cursorRow() == kEntryRow + 1 && display.cursorColumn() == 1,
                   "Enter ends the text line");
  // The echo: the line from the entry column on, then nothing but blanks to the end of the row.
  const std::string echoed = karpo::fuzz::rowBytes(display, kEntryRow, kEntryColumn, kTextColumns);
  KARPO_FUZZ_CHECK(echoed.compare(0, line.bytes.size(), line.bytes) == 0, "echo " + hex(echoed));
  for (std::size_t i = line.bytes.size(); i < echoed.size(); ++i)
    KARPO_FUZZ_CHECK(echoed[i] == ' ' || echoed[i] == '\0', "echo past the line " + hex(echoed));
  if (!line.refused) (void)parseNameLine(line.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkParser(input);
  checkTypedKeys(input);
  checkLineEditor(input);
  return 0;
}
