// Writing what a window game did as a key script for the headless runner (karpo --record FILE),
// so that `karpo --headless --keys FILE` plays the same game to the same end.
//
// The runner reads script lines only at a key poll that finds the queue empty, and a `wait MS`
// counts from the poll at which it was read. Such a read happens at the poll that takes a key
// (it reads the key's line and goes on up to the next wait), so each wait counts from the game
// time of the poll that took the previous key, the first one from the game's first poll. The
// window host hands a key over only at the first poll of a given game time, so in the replay the
// key's wait runs out exactly at the poll that took it in the window.
//
// The first line is `clock HH:MM:SS.CC`, what the clock read at game time 0: the runner's clock
// reads that time plus the game time since the game began, and so does the window's, whose first
// reading is the real local time. Lines that come before the game has read its clock are held until
// then. Every line goes to its sink at once (a file is written through, nothing held back), so the
// script is whole up to the last key even when the program is killed. Right after the clock line
// comes the records line: the records the game began with.
//
// A run of one key taken at one poll (a held key whose repeats came while the game was busy) is one
// line, `press KEY N`, where the sink can put a line back (a script in memory). A script stops at
// kLargestRecording bytes (scripted_keys.h), however long the game goes on: what it holds by then
// replays as far as it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"

namespace karpo {

// The script line that queues this key: `press c`, `press up`, `press enter`, `type あ`, ...;
// nothing for a key that no script line can give (Tab, F1, a byte that makes no character).
std::optional<std::string> keyScriptLine(const KeyText& key);

// Where a key script goes: a file (RecordingHost::open), or memory (the page keeps its recordings).
class ScriptSink {
 public:
  virtual ~ScriptSink() = default;
  // Keeps the text whole, or says false.
  virtual bool write(std::string_view text) = 0;
  // Puts `line` (with its line end) in place of the last line written; false when this sink cannot.
  virtual bool replaceLastLine(std::string_view /*line*/) { return false; }
  // The script is done; false when what was written may not all be kept (a failing close).
  virtual bool close() { return true; }
};

// A script kept in memory.
class StringSink : public ScriptSink {
 public:
  bool write(std::string_view text) override {
    text_.append(text);
    return true;
  }
  bool replaceLastLine(std::string_view line) override;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class KeyScriptWriter {
 public:
  explicit KeyScriptWriter(ScriptSink& out) : out_(out) {}
  ~KeyScriptWriter();
  KeyScriptWriter(const KeyScriptWriter&) = delete;
  KeyScriptWriter& operator=(const KeyScriptWriter&) = delete;

  // The records file the game begins with: its bytes, or nothing for no file. Written as the records
  // line right after the clock line; before the clock is known, or never (no records line).
  void recordsAtStart(std::optional<std::string> bytes);
  // What the clock reads at game time 0, known once the game first reads it; only the first
  // call counts.
  void clockStart(const TimeOfDay& time);
  // A key poll at this game time (milliseconds since the game began).
  void poll(std::int64_t gameMs);
  // The game took this key at the poll of this game time.
  void keyTaken(const KeyText& key, std::int64_t gameMs);
  // A snapshot of the screen as it is at the poll of this game time, before a key is taken there.
  void snapshot(const std::string& name, std::int64_t gameMs);

  // The game has ended: lines still held (the game never read its clock) are written and the sink
  // closed. Again in the destructor.
  void finish();

  // Some text did not reach the sink whole.
  bool failed() const { return failed_; }
  // The script has reached kLargestRecording: nothing more is written, though the game goes on.
  bool stopped() const { return stopped_; }

 private:
  void waitUntil(std::int64_t gameMs);
  void line(const std::string& text);

  void put(const std::string& text);
  // The held lines as one text, no longer held.
  std::string takeHeld();

  ScriptSink& out_;
  bool failed_ = false;
  bool stopped_ = false;
  std::size_t written_ = 0;  // bytes the sink has taken
  bool recordsKnown_ = false;
  std::optional<std::string> records_;  // the records line's bytes (nothing: no file)
  // The last line written was `press KEY` (`count` of them), nothing after it yet.
  struct Run {
    std::string line;
    std::int64_t count = 0;
  };
  std::optional<Run> run_;
  bool clockWritten_ = false;
  std::vector<std::string> held_;          // lines that came before the clock line
  std::optional<std::int64_t> countFrom_;  // where the next wait counts from
};

}  // namespace karpo
