// The key script of a window game.
#include "host/shared/key_script_writer.h"

#include "display/hex.h"
#include "display/shift_jis.h"
#include "host/shared/clock_text.h"
#include "host/shared/key_names.h"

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

void KeyScriptWriter::clockStart(const TimeOfDay& time) {
  if (clockWritten_) return;
  clockWritten_ = true;
  put("clock " + clockText(time) + '\n' + takeHeld());
}

void KeyScriptWriter::poll(std::int64_t gameMs) {
  if (!countFrom_) countFrom_ = gameMs;
}

void KeyScriptWriter::keyTaken(const KeyText& key, std::int64_t gameMs) {
  waitUntil(gameMs);
  if (auto text = keyScriptLine(key)) {
    line(*text);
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
  // After a failure nothing more: a script with a hole in it would replay a different game.
  if (!failed_ && !out_.write(text)) failed_ = true;
}

}  // namespace karpo
