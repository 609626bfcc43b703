// The keys of a key script as the game takes them: the rule the headless runner plays by, and a
// replay in real time with it, so that each key is taken at the same poll and game time.
//
// A line is read only at a poll that finds the game's queue empty, and never further than needed;
// a `wait` holds every later line back until the game time of the poll that read it plus its
// milliseconds; the lines before the first press, type or wait (a `clock` line, snapshots) are read
// when the game first reads the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/display.h"
#include "host/shared/key_script_reader.h"

namespace karpo {

// What the clock reads at game time 0 when a script has no clock line.
inline constexpr TimeOfDay kScriptClockWithoutClockLine{12, 0, 0, 0};

// Where a script's lines come from.
class ScriptLines {
 public:
  using Status = ScriptLineStatus;
  virtual ~ScriptLines() = default;
  // The next line without its line end; `failed` puts the reason in `error`, `interrupted` means a
  // quit came while the line was read.
  virtual Status next(std::string& line, std::string& error) = 0;
  // The number of the line last returned, counting from 1.
  virtual int lineNumber() const = 0;
};

// Lines from a text held whole (a recording the page was given).
class TextLines : public ScriptLines {
 public:
  explicit TextLines(std::string text);
  Status next(std::string& line, std::string& error) override;
  int lineNumber() const override { return lineNumber_; }

 private:
  std::string text_;
  std::size_t at_ = 0;
  int lineNumber_ = 0;
};

// A key script larger than this is no recording of a game: the window and the page watch none
// larger, and a recording stops growing here (the page's memory holds one twice while it is
// checked, beside the game).
inline constexpr std::size_t kLargestRecording = 1 << 20;

// The rule of the order of a script's lines: a clock or records line only before the first press,
// type or wait, and one records line at most.
class LineOrder {
 public:
  // Why `line` may not come where it does, or nothing when it may.
  std::optional<std::string> misplaced(const ScriptLine& line);

 private:
  bool keysBegun_ = false;
  bool recordsGiven_ = false;
};

// The first line of a script held whole that breaks a rule of scripts (a line not understood, too
// long, or out of its place), as "line N: why"; nothing when none does: a recording is checked whole
// before it is watched, so that nothing changes for a bad one. `records`, when given, receives the
// bytes of its records line (nothing when it has none).
std::optional<std::string> firstBadLine(const std::string& text,
                                        std::optional<std::string>* records = nullptr);

// Thrown when a script line cannot be understood or the script cannot be read (`message` names
// the line), or a snapshot cannot be written (`snapshotFailure`).
struct ScriptFailure {
  std::string message;
  bool snapshotFailure = false;
};

class ScriptedKeys {
 public:
  // What the script's lines ask of the host besides keys.
  class Host {
   public:
    virtual ~Host() = default;
    virtual void clockLine(const TimeOfDay& /*clock*/) {}
    virtual void snapshotLine(const std::string& /*name*/) {}
    // The records line: the bytes of the records file the recorded game began with (none: it
    // began with no file).
    virtual void recordsLine(const std::string& /*bytes*/) {}
  };

  ScriptedKeys(ScriptLines& lines, Host& host) : lines_(lines), host_(host) {}

  // Reads the lines before the first press, type or wait: at the game's first clock reading.
  void readLeadingLines(Display& display);
  // A poll at game time `now` found the queue empty: carries out the lines that are due. False once
  // the script has ended with nothing of it left to do (keys it gave may still wait in the queue).
  bool atEmptyPoll(Display& display, std::int64_t now);

 private:
  // The next understood line, or nothing at the end of the script or when a quit came.
  std::optional<ScriptLine> nextLine(Display& display);
  // Carries out a line of keys or a wait; false when a wait now holds the lines after it.
  bool carryOut(Display& display, ScriptLine& line, std::int64_t now);

  ScriptLines& lines_;
  Host& host_;
  std::int64_t heldUntil_ = 0;  // a wait holds later lines until then
  bool ended_ = false;
  bool leadRead_ = false;              // the lines before the first press, type or wait are read
  std::optional<ScriptLine> pending_;  // the press, type or wait that ended them
  LineOrder order_;
};

}  // namespace karpo
