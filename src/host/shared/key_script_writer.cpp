// The key script of a window game.
#include "host/shared/key_script_writer.h"

#include "display/hex.h"
#include "display/shift_jis.h"
#include "host/shared/base64.h"
#include "host/shared/clock_text.h"
#include "host/shared/key_names.h"
#include "host/shared/scripted_keys.h"

namespace karpo {

std::optional<std::string> keyScriptLine(const KeyText& key) {
  if (auto name = nameOfKey(key)) return "press " + *name;
  const std::string& bytes = key.bytes();
  if (bytes.empty() || static_cast<unsigned char>(bytes[0]) < 0x80) return std::nullopt;
  // A half-width kana or a double-byte character: typed as its UTF-8 form, which the runner
  // turns back into these very bytes.
  auto utf8 = sjisCharToUtf8(bytes);
  if (!utf8 || utf8->empty()) return std::nullopt;
  auto back = utf8ToSjis(*utf8);
  if (!back || *back != bytes) return std::nullopt;
  return "type " + *utf8;
}

bool StringSink::replaceLastLine(std::string_view line) {
  if (text_.empty() || text_.back() != '\n') return false;
  const std::size_t start = text_.rfind('\n', text_.size() - 2);
  text_.resize(start == std::string::npos ? 0 : start + 1);
  text_.append(line);
  return true;
}

KeyScriptWriter::~KeyScriptWriter() { finish(); }

void KeyScriptWriter::finish() {
  // The game never read its clock: the held lines are still worth having.
  if (const std::string text = takeHeld(); !text.empty()) put(text);
  if (!out_.close()) failed_ = true;
}

std::string KeyScriptWriter::takeHeld() {
  std::string text;
  for (const std::string& line : held_) text += line + '\n';
  held_.clear();
  return text;
}

void KeyScriptWriter::recordsAtStart(std::optional<std::string> bytes) {
  recordsKnown_ = true;
  records_ = std::move(bytes);
}

void KeyScriptWriter::clockStart(const TimeOfDay& time) {
  if (clockWritten_) return;
  clockWritten_ = true;
  std::string lead = "clock " + clockText(time) + '\n';
  if (recordsKnown_)
    lead += "records " + (records_ && !records_->empty() ? encodeBase64(*records_) : "-") + '\n';
  put(lead + takeHeld());
}

void KeyScriptWriter::poll(std::int64_t gameMs) {
  if (!countFrom_) countFrom_ = gameMs;
}

void KeyScriptWriter::keyTaken(const KeyText& key, std::int64_t gameMs) {
  waitUntil(gameMs);
  if (auto text = keyScriptLine(key)) {
    // The same key again at the same poll: its line counts one more.
    if (run_ && run_->line == *text && text->rfind("press ", 0) == 0 && run_->count < kMostPressesOfALine &&
        !stopped_ && !failed_) {
      const std::string again = *text + ' ' + std::to_string(run_->count + 1) + '\n';
      const std::size_t was =
          run_->line.size() + 1 + (run_->count > 1 ? std::to_string(run_->count).size() + 1 : 0);
      if (written_ - was + again.size() <= kLargestRecording && out_.replaceLastLine(again)) {
        written_ = written_ - was + again.size();
        ++run_->count;
        return;
      }
    }
    line(*text);
    if (clockWritten_ && !stopped_ && text->rfind("press ", 0) == 0) run_ = Run{*text, 1};
  } else {
    line("# key " + hexBytes(key.bytes(), " ") + " (no script form)");
  }
}

void KeyScriptWriter::snapshot(const std::string& name, std::int64_t gameMs) {
  waitUntil(gameMs);
  line("snapshot " + name);
}

void KeyScriptWriter::waitUntil(std::int64_t gameMs) {
  if (!countFrom_) countFrom_ = gameMs;
  if (gameMs > *countFrom_) line("wait " + std::to_string(gameMs - *countFrom_));
  countFrom_ = gameMs;
}

void KeyScriptWriter::line(const std::string& text) {
  if (!clockWritten_) {
    held_.push_back(text);
    return;
  }
  put(text + '\n');
}

void KeyScriptWriter::put(const std::string& text) {
  run_.reset();
  // After a failure nothing more: a script with a hole in it would replay a different game.
  if (failed_ || stopped_) return;
  if (written_ + text.size() > kLargestRecording) {
    stopped_ = true;
    return;
  }
  if (!out_.write(text)) {
    failed_ = true;
    return;
  }
  written_ += text.size();
}

}  // namespace karpo
