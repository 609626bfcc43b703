// Reading key scripts: the text form of a played game that the headless runner takes as its
// keyboard. One command a line, UTF-8; blank lines and lines starting with "#" are skipped:
//   press KEY [N]    one key, or N of them: a printable ASCII character, or up, down, left, right,
//                    enter, backspace, space, esc
//   type TEXT        every character of TEXT (all after the one blank behind "type"); characters
//                    beyond ASCII as their Shift-JIS key texts
//   wait MS          MS milliseconds of game time pass before any later line is read
//   snapshot NAME    the screen is written to a snapshot directory NAME
//   clock HH:MM:SS.CC  the time of day the clock reads at the first game start; only before the
//                    first press, type or wait (a recording begins with it)
#pragma once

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
  enum class Kind { nothing, keys, wait, snapshot, clock };
  Kind kind = Kind::nothing;  // nothing: a blank line or a comment
  std::vector<KeyText> keys;  // keys: press and type
  std::int64_t repeat = 1;    // keys: each of them this many times (press KEY N: one key, N times)
  std::int64_t waitMs = 0;    // wait
  std::string name;           // snapshot
  TimeOfDay clock;            // clock
};

// Understands one line (without its line end; a trailing carriage return is dropped). On a bad
// line returns nothing with the reason in `error`.
std::optional<ScriptLine> parseScriptLine(std::string_view text, std::string& error);

// What asking for a script's next line gave: a line; the end; a quit that came while the line was
// read; or a failure, with its reason.
enum class ScriptLineStatus { line, end, interrupted, failed };

// The byte-order mark that text editors put at the start of a UTF-8 file is no part of a script's
// first line.
void dropByteOrderMark(std::string& firstLine);

// Reads a key script line by line from a file or a pipe with poll() and read(), never taking more
// from the stream than it needs to finish the line asked for, so a program writing the script
// through a pipe can play in lock step. A read blocked on an empty pipe ends early when
// `interruptFd` becomes readable.
class ScriptLineReader {
 public:
  using Status = ScriptLineStatus;

  ScriptLineReader() = default;
  ~ScriptLineReader();
  ScriptLineReader(const ScriptLineReader&) = delete;
  ScriptLineReader& operator=(const ScriptLineReader&) = delete;

  // Opens `path`; "-" is standard input. False with the reason in `error`.
  bool open(const std::string& path, std::string& error);
  // Reads from an open descriptor that stays the caller's.
  void adopt(int fd);

  // The next line without its line end (a last line without one counts too). `failed` puts the
  // reason in `error`.
  Status next(std::string& line, int interruptFd, std::string& error);
  // The number of the line last returned, counting from 1.
  int lineNumber() const { return lineNumber_; }

 private:
  bool fill(int interruptFd, Status& status, std::string& error);
  Status firstLineWithoutMark(std::string& line);

  int fd_ = -1;
  bool ownsFd_ = false;
  bool atEnd_ = false;
  std::string buffer_;
  int lineNumber_ = 0;
};

}  // namespace karpo
