// The keys of a key script, line by line at the game's empty polls.
#include "host/shared/scripted_keys.h"

#include <utility>

namespace karpo {

// Feeds a key script to the game: its keys go into the display's queue, and its clock, records and
// snapshot lines go to the host. Each line passes from a line source through parseScriptLine and
// then LineOrder, both when firstBadLine checks a whole text and when ScriptedKeys plays one. In
// play, readLeadingLines runs up to the first keys or wait line and parks it in pending_, and
// atEmptyPoll carries that line out before it reads on.
TextLines::TextLines(std::string text) : text_(std::move(text)) {}

ScriptLines::Status TextLines::next(std::string& line, std::string& error) {
  if (at_ >= text_.size()) return Status::end;
  const std::size_t end = text_.find('\n', at_);
  // Measured before the copy and without the line end; a line of exactly the limit passes. On
  // failure neither at_ nor lineNumber_ moves, so another call fails at the same line.
  if ((end == std::string::npos ? text_.size() : end) - at_ > kLongestScriptLine) {
    error = "line " + std::to_string(lineNumber_ + 1) + ": the line is too long";
    return Status::failed;
  }
  line = text_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
  // For "a\nb\n" at_ goes 0, 2, 4, and 4 is the size, so a final line end adds no empty line.
  at_ = end == std::string::npos ? text_.size() : end + 1;
  if (lineNumber_ == 0) dropByteOrderMark(line);
  ++lineNumber_;
  return Status::line;
}

std::optional<std::string> LineOrder::misplaced(const ScriptLine& line) {
  switch (line.kind) {
    case ScriptLine::Kind::keys:
    case ScriptLine::Kind::wait: keysBegun_ = true; break;
    case ScriptLine::Kind::clock:
      if (keysBegun_) return "clock comes only before the first press, type or wait";
      break;
    case ScriptLine::Kind::records:
      if (keysBegun_) return "records comes only before the first press, type or wait";
      if (recordsGiven_) return "records comes only once";
      recordsGiven_ = true;
      break;
    case ScriptLine::Kind::nothing:
    case ScriptLine::Kind::snapshot: break;
  }
  return std::nullopt;
}

std::optional<std::string> firstBadLine(const std::string& text, std::optional<std::string>* records) {
  // Cleared first so that a caller's old value cannot pass for this script's. A bad line after the
  // records line still leaves the bytes set, so they count only when nothing is returned.
  if (records) records->reset();
  TextLines lines(text);
  LineOrder order;
  std::string line, why;
  for (;;) {
    const ScriptLines::Status status = lines.next(line, why);
    // The reason from next already names its line; the reasons below get their number at the end
    // of the loop.
    if (status == ScriptLines::Status::failed) return why;
    if (status != ScriptLines::Status::line) return std::nullopt;
    std::optional<ScriptLine> understood = parseScriptLine(line, why);
    if (understood) {
      if (std::optional<std::string> out = order.misplaced(*understood)) {
        why = *out;
        understood.reset();
      }
    }
    if (!understood) return "line " + std::to_string(lines.lineNumber()) + ": " + why;
    if (records && understood->kind == ScriptLine::Kind::records) *records = std::move(understood->records);
  }
}

std::optional<ScriptLine> ScriptedKeys::nextLine(Display& display) {
  if (ended_) return std::nullopt;
  std::string text, error;
  const ScriptLines::Status status = lines_.next(text, error);
  if (status == ScriptLines::Status::interrupted) {
    // ended_ stays false here: a quit is not the script's end.
    display.requestQuit();
    return std::nullopt;
  }
  if (status == ScriptLines::Status::failed) throw ScriptFailure{error};
  if (status == ScriptLines::Status::end) {
    ended_ = true;
    return std::nullopt;
  }
  std::optional<ScriptLine> line = parseScriptLine(text, error);
  if (line) {
    if (std::optional<std::string> misplaced = order_.misplaced(*line)) {
      error = *misplaced;
      line.reset();
    }
  }
  if (!line) throw ScriptFailure{"line " + std::to_string(lines_.lineNumber()) + ": " + error};
  return line;
}

// Lines are read one by one, never further than needed: a program feeding the script through a
// pipe may wait for a snapshot's announcement before it writes the next line.
void ScriptedKeys::readLeadingLines(Display& display) {
  if (leadRead_) return;
  // Set before reading, so that the lead is not taken up again after a quit or a ScriptFailure.
  leadRead_ = true;
  while (std::optional<ScriptLine> line = nextLine(display)) {
    switch (line->kind) {
      case ScriptLine::Kind::nothing: break;
      case ScriptLine::Kind::clock: host_.clockLine(line->clock); break;
      case ScriptLine::Kind::records: host_.recordsLine(line->records); break;
      case ScriptLine::Kind::snapshot:
        host_.snapshotLine(line->name);
        if (display.quitRequested()) return;
        break;
      case ScriptLine::Kind::keys:
      // Parked, not carried out: a wait counts from a poll's game time, which is not known here.
      case ScriptLine::Kind::wait: pending_ = std::move(line); return;
    }
  }
}

bool ScriptedKeys::carryOut(Display& display, ScriptLine& line, std::int64_t now) {
  if (line.kind == ScriptLine::Kind::keys) {
    for (KeyText& key : line.keys) display.queueKey(std::move(key), static_cast<std::size_t>(line.repeat));
    return true;
  }
  // A wait of 200 read at 500 holds until 700: a poll at 699 reads nothing, one at 700 reads on. A
  // wait of 0 is over at once, and the next line is read at the same poll.
  heldUntil_ = now + line.waitMs;
  return now >= heldUntil_;
}

bool ScriptedKeys::atEmptyPoll(Display& display, std::int64_t now) {
  readLeadingLines(display);
  if (display.quitRequested()) return true;
  // A wait still running holds every later line back; the game goes on meanwhile.
  if (now < heldUntil_) return true;
  if (pending_) {
    ScriptLine line = std::move(*pending_);
    pending_.reset();
    if (!carryOut(display, line, now)) return true;
  }
  while (std::optional<ScriptLine> line = nextLine(display)) {
    switch (line->kind) {
      case ScriptLine::Kind::nothing: break;
      case ScriptLine::Kind::snapshot:
        host_.snapshotLine(line->name);
        if (display.quitRequested()) return true;
        break;
      case ScriptLine::Kind::clock:
      case ScriptLine::Kind::records: break;  // LineOrder has refused them here
      case ScriptLine::Kind::keys:
      case ScriptLine::Kind::wait:
        if (!carryOut(display, *line, now)) return true;
        break;
    }
  }
  // nextLine gave nothing, at the script's end or for a quit; only the end without a quit gives
  // false.
  return !ended_ || display.quitRequested();
}

}  // namespace karpo
