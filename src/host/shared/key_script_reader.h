// Key script lines: the text form of a played game that the headless runner takes as its
// keyboard. One command a line, UTF-8; blank lines and lines starting with "#" are skipped:
//   press KEY [N]    one key, or N of them: a printable ASCII character, or up, down, left, right,
//                    enter, backspace, space, esc
//   type TEXT        every character of TEXT (all after the one blank behind "type"); characters
//                    beyond ASCII as their Shift-JIS key texts
//   wait MS          MS milliseconds of game time pass before any later line is read
//   snapshot NAME    the screen is written to a snapshot directory NAME
//   clock HH:MM:SS.CC  the time of day the clock reads at the first game start; only before the
//                    first press, type or wait (a recording begins with it)
//   records DATA     the records file the recorded game began with: its bytes in base64, or "-"
//                    for none; only before the first press, type or wait, at most once
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "display/key_text.h"

namespace karpo {

// One line of a key script, understood.
struct ScriptLine {
  enum class Kind { nothing, keys, wait, snapshot, clock, records };
  Kind kind = Kind::nothing;  // nothing: a blank line or a comment
  std::vector<KeyText> keys;  // keys: press and type
  std::int64_t repeat = 1;    // keys: each of them this many times (press KEY N: one key, N times)
  std::int64_t waitMs = 0;    // wait
  std::string name;           // snapshot
  TimeOfDay clock;            // clock
  std::string records;        // records: the file's bytes (none for "-": no file)
};

// Understands one line (without its line end; a trailing carriage return is dropped). On a bad
// line returns nothing with the reason in `error`.
std::optional<ScriptLine> parseScriptLine(std::string_view text, std::string& error);

// The longest line a key script may have, in bytes (a `type` line of some twenty thousand
// characters): the same for every way a script is read.
inline constexpr std::size_t kLongestScriptLine = 1 << 16;

// The largest N of `press KEY N`.
inline constexpr std::int64_t kMostPressesOfALine = 1000000;

// What asking for a script's next line gave: a line; the end; a quit that came while the line was
// read; or a failure, with its reason.
enum class ScriptLineStatus { line, end, interrupted, failed };

// The byte-order mark that text editors put at the start of a UTF-8 file is no part of a script's
// first line.
void dropByteOrderMark(std::string& firstLine);

}  // namespace karpo
