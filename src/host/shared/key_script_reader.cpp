// Key script lines, see key_script_reader.h.
#include "host/shared/key_script_reader.h"

#include <charconv>

#include "display/shift_jis.h"
#include "host/shared/base64.h"
#include "host/shared/clock_text.h"
#include "host/shared/key_names.h"
#include "host/shared/printable.h"
#include "records/slot_format.h"

namespace karpo {

namespace {

// Turns one line of a key script into a ScriptLine. parseScriptLine cuts off the command word and
// hands what follows to that command's parser, which fills in the line's kind and fields, or
// writes a reason to `error` and returns false. type and snapshot get the raw text because blanks
// inside it count; the other commands get it split into words. No state passes from one line to
// the next, so rules on the order of lines cannot be checked here.
constexpr std::size_t kLongestFileName = 255;  // bytes of one directory entry's name (NAME_MAX)
// 31,536,000,000 ms, more than 32 bits can hold, hence the LL on the first factor.
constexpr std::int64_t kLongestWait = 1000LL * 60 * 60 * 24 * 365;  // a year of game time

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's text, valid only as long as that text is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Runs of blanks count as one separator and give no empty words: " up  3 " becomes "up" and "3".
// The words are views into `s`.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !isBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A whole number 0..limit written in decimal digits only.
std::optional<std::int64_t> wholeNumber(std::string_view s, std::int64_t limit) {
  // The largest int64 has 19 digits, so anything longer is refused unread, leading zeros counted.
  if (s.empty() || s.size() > 19) return std::nullopt;
  // from_chars would accept a minus sign, so the digits are checked first.
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Nineteen digits can still overflow, as 9999999999999999999 does; from_chars reports that in
  // `ec`.
  if (ec != std::errc() || end != s.data() + s.size() || value > limit) return std::nullopt;
  return value;
}

// Keys found before a bad character stay in `keys`; parseScriptLine throws the whole line away on
// failure, so no half-typed text gets out. Empty text succeeds with no keys.
bool typedKeys(std::string_view text, std::vector<KeyText>& keys, std::string& error) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = utf8CharLength(text, i);
    if (length == 0) {
      error = "type: the text is not UTF-8";
      return false;
    }
    const std::string_view character = text.substr(i, length);
    std::optional<KeyText> key = typedKeyText(character);
    if (!key) {
      error = "type: '" + printable(character) + "' has no Shift-JIS form";
      return false;
    }
    keys.push_back(std::move(*key));
    i += length;
  }
  return true;
}

// Each command's line, from what follows the command word; false with the reason in `error`.
bool parseType(std::string_view rest, ScriptLine& line, std::string& error) {
  // Everything after the one blank that follows the command is typed, blanks included.
  line.kind = ScriptLine::Kind::keys;
  // Just one blank goes: "type  a" types a blank and then "a". A tab also ends the command word
  // but is refused as the separator.
  if (!rest.empty() && rest.front() == ' ') {
    rest.remove_prefix(1);
  } else if (!rest.empty()) {
    error = "type: put one blank between type and its text";
    return false;
  }
  return typedKeys(rest, line.keys, error);
}

bool parsePress(const std::vector<std::string_view>& args, ScriptLine& line, std::string& error) {
  if (args.empty() || args.size() > 2) {
    error = "press takes a key and an optional count";
    return false;
  }
  std::optional<KeyText> key = keyFromName(args[0]);
  if (!key) {
    error = "press: unknown key '" + excerpt(args[0]) + "'";
    return false;
  }
  std::int64_t count = 1;
  if (args.size() == 2) {
    std::optional<std::int64_t> n = wholeNumber(args[1], kMostPressesOfALine);
    // wholeNumber lets 0 through, so the lower bound is checked here.
    if (!n || *n < 1) {
      // The upper bound is spelled out in this text and has to change together with
      // kMostPressesOfALine.
      error = "press: the count must be a whole number from 1 to 1000000";
      return false;
    }
    count = *n;
  }
  line.kind = ScriptLine::Kind::keys;
  // The count stays a count: a script's memory is its length, not the sum of its counts.
  line.keys.push_back(std::move(*key));
  line.repeat = count;
  return true;
}

bool parseWait(const std::vector<std::string_view>& args, ScriptLine& line, std::string& error) {
  std::optional<std::int64_t> ms;
  if (args.size() == 1) ms = wholeNumber(args[0], kLongestWait);
  // Still empty after a wrong number of words as well as after a bad number, so one message covers
  // both. A wait of 0 is accepted.
  if (!ms) {
    error = "wait takes a whole number of milliseconds";
    return false;
  }
  line.kind = ScriptLine::Kind::wait;
  line.waitMs = *ms;
  return true;
}

bool parseSnapshot(std::string_view rest, ScriptLine& line, std::string& error) {
  std::string_view name = trim(rest);
  // Blanks around the name are dropped, those inside it stay. Refusing ".", ".." and any "/" keeps
  // the name a single directory entry.
  bool usable = !name.empty() && name != "." && name != "..";
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) usable = false;
  if (!usable) {
    error = "snapshot takes a name that can be a directory name";
    return false;
  }
  // Counted in bytes, not characters: 85 characters of three bytes each just fit.
  if (name.size() > kLongestFileName) {
    error = "snapshot: the name is longer than a file name can be (" + std::to_string(kLongestFileName) +
            " bytes)";
    return false;
  }
  line.kind = ScriptLine::Kind::snapshot;
  line.name = std::string(name);
  return true;
}

bool parseClock(const std::vector<std::string_view>& args, ScriptLine& line, std::string& error) {
  std::optional<TimeOfDay> clock;
  if (args.size() == 1) clock = parseClockText(args[0]);
  if (!clock) {
    error = "clock takes the time of day as HH:MM:SS.CC";
    return false;
  }
  line.kind = ScriptLine::Kind::clock;
  line.clock = *clock;
  return true;
}

bool parseRecords(const std::vector<std::string_view>& args, ScriptLine& line, std::string& error) {
  std::optional<std::string> bytes;
  if (args.size() == 1) bytes = args[0] == "-" ? std::string() : decodeBase64(args[0]);
  // Empty bytes mean "no file", so only "-" may give them. With a wrong number of words `bytes` is
  // unset, and the first test then keeps args[0] from being read when there is none.
  if (!bytes || (bytes->empty() && args[0] != "-")) {
    error = "records takes the records file's bytes in base64, or - for none";
    return false;
  }
  const std::span<const std::uint8_t> slots(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                            bytes->size());
  // notGameRecords gives its reason, or an empty string when it accepts the bytes; "-" has nothing
  // to check. `slots` points into `bytes`, so the move into the line has to wait until after this.
  if (const std::string why = bytes->empty() ? "" : notGameRecords(slots); !why.empty()) {
    error = "records: the bytes are no records file of the game's (" + why + ")";
    return false;
  }
  line.kind = ScriptLine::Kind::records;
  line.records = std::move(*bytes);
  return true;
}

}  // namespace

std::optional<ScriptLine> parseScriptLine(std::string_view text, std::string& error) {
  // In a script with CRLF line ends the return would otherwise count as part of a type line's
  // text.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  ScriptLine line;
  std::string_view body = text;
  while (!body.empty() && isBlank(body.front())) body.remove_prefix(1);
  // A success with kind `nothing`, unlike the empty optional that marks a bad line. Blanks may
  // stand before the "#".
  if (body.empty() || body.front() == '#') return line;

  std::size_t commandEnd = 0;
  while (commandEnd < body.size() && !isBlank(body[commandEnd])) ++commandEnd;
  const std::string_view command = body.substr(0, commandEnd);
  // Still begins with the blank that ended the command word; parseType relies on that.
  const std::string_view rest = body.substr(commandEnd);
  bool ok = false;
  if (command == "type") {
    ok = parseType(rest, line, error);
  } else if (command == "snapshot") {
    ok = parseSnapshot(rest, line, error);
  } else if (command == "press") {
    ok = parsePress(words(rest), line, error);
  } else if (command == "wait") {
    ok = parseWait(words(rest), line, error);
  } else if (command == "clock") {
    ok = parseClock(words(rest), line, error);
  } else if (command == "records") {
    ok = parseRecords(words(rest), line, error);
  } else {
    error = "unknown command '" + excerpt(command) + "'";
  }
  if (!ok) return std::nullopt;
  return line;
}

// To be called before the first line is parsed: the mark is not a blank, so it would stick to the
// command word and make it unknown. Searching back from position 0 tests only the start of the
// line.
void dropByteOrderMark(std::string& firstLine) {
  if (firstLine.rfind("\xEF\xBB\xBF", 0) == 0) firstLine.erase(0, 3);
}

}  // namespace karpo
