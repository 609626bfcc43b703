// Key scripts: every line of the input understood by parseScriptLine, and the input read back line
// by line by ScriptLineReader, once from a file and once from a pipe (the way a program playing in
// lock step feeds the headless runner).
//
// Besides running clean: an understood line is sound (keys are never empty texts, counts and waits
// stay within their limits, a snapshot name can be a directory name, a clock is a time of day, a "type" line
// gives one key per character), a refused one says why, a carriage return at the end changes nothing, and the
// reader gives back exactly the lines of the input, then the end and only the end.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/script_line_reader.h"
#include "host/shared/printable.h"
#include "records/slot_format.h"
#include "support/fuzz_support.h"

namespace {

using namespace karpo;
using karpo::fuzz::hex;

std::filesystem::path scratch;
std::string scriptPath;

void removeScratch() {
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

std::vector<std::string> splitLines(std::string_view input) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    lines.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  // A byte-order mark starting the script is no part of its first line.
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  return lines;
}

std::size_t utf8Characters(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++n;
  return n;
}

bool sameLine(const ScriptLine& a, const ScriptLine& b) {
  return a.kind == b.kind && a.keys == b.keys && a.repeat == b.repeat && a.waitMs == b.waitMs &&
         a.name == b.name && a.clock.hour == b.clock.hour && a.clock.minute == b.clock.minute &&
         a.clock.second == b.clock.second && a.clock.hundredths == b.clock.hundredths &&
         a.records == b.records;
}

void checkLine(const std::string& text) {
  std::string error;
  const std::optional<ScriptLine> line = parseScriptLine(text, error);
  if (text.empty() || text.back() != '\r') {
    std::string errorWithReturn;
    const std::optional<ScriptLine> withReturn = parseScriptLine(text + "\r", errorWithReturn);
    KARPO_FUZZ_CHECK(line.has_value() == withReturn.has_value() && (!line || sameLine(*line, *withReturn)),
                     "a carriage return at the end of " + hex(text));
  }
  if (!line) {
    KARPO_FUZZ_CHECK(!error.empty(), "a refused line with no reason: " + hex(text));
    KARPO_FUZZ_CHECK(printable(error) == error, "a reason with bytes unfit for a terminal: " + hex(error));
    return;
  }
  switch (line->kind) {
    case ScriptLine::Kind::nothing:
      KARPO_FUZZ_CHECK(line->keys.empty() && line->name.empty(), "a skipped line with content");
      break;
    case ScriptLine::Kind::keys: {
      KARPO_FUZZ_CHECK(!line->keys.empty() || text.find("type") != std::string::npos, "press without keys");
      KARPO_FUZZ_CHECK(line->repeat >= 1 && line->repeat <= 1000000, "too many presses");
      KARPO_FUZZ_CHECK(line->repeat == 1 || line->keys.size() == 1, "a count on more than one key");
      for (const KeyText& k : line->keys) KARPO_FUZZ_CHECK(!k.empty(), "an empty key text from " + hex(text));
      const std::string_view body = std::string_view(text).substr(text.find_first_not_of(" \t"));
      if (body.substr(0, 5) == "type ") {
        std::string_view typed = body.substr(5);
        if (!typed.empty() && typed.back() == '\r') typed.remove_suffix(1);
        KARPO_FUZZ_CHECK(line->keys.size() == utf8Characters(typed),
                         "one key per typed character: " + hex(text));
      }
      break;
    }
    case ScriptLine::Kind::wait:
      KARPO_FUZZ_CHECK(line->waitMs >= 0 && line->waitMs <= 1000LL * 60 * 60 * 24 * 365, "wait out of range");
      break;
    case ScriptLine::Kind::snapshot:
      KARPO_FUZZ_CHECK(!line->name.empty() && line->name != "." && line->name != ".." &&
                           line->name.find('/') == std::string::npos,
                       "snapshot name " + hex(line->name));
      break;
    case ScriptLine::Kind::clock:
      KARPO_FUZZ_CHECK(line->clock.hour >= 0 && line->clock.hour <= 23 && line->clock.minute >= 0 &&
                           line->clock.minute <= 59 && line->clock.second >= 0 && line->clock.second <= 59 &&
                           line->clock.hundredths >= 0 && line->clock.hundredths <= 99,
                       "clock out of range: " + hex(text));
      break;
    case ScriptLine::Kind::records: {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(line->records.data());
      KARPO_FUZZ_CHECK(line->records.empty() ||
                           notGameRecords(std::span<const std::uint8_t>(bytes, line->records.size())).empty(),
                       "records that are no records file: " + hex(text));
      break;
    }
  }
}

// Every line the reader gives, then the end (twice, to see that it stays there).
void checkReader(ScriptLineReader& reader, const std::vector<std::string>& expected, int interruptFd) {
  std::string line, error;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ScriptLineReader::Status status = reader.next(line, interruptFd, error);
    KARPO_FUZZ_CHECK(status == ScriptLineReader::Status::line,
                     "line " + std::to_string(i + 1) + ": " + error);
    KARPO_FUZZ_CHECK(line == expected[i], "line " + std::to_string(i + 1) + " read as " + hex(line));
    KARPO_FUZZ_CHECK(reader.lineNumber() == static_cast<int>(i + 1), "line number");
  }
  for (int again = 0; again < 2; ++again)
    KARPO_FUZZ_CHECK(reader.next(line, interruptFd, error) == ScriptLineReader::Status::end,
                     "the end of the script");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/karpo-fuzz-keys-XXXXXX";
  KARPO_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, pattern);
  scratch = pattern;
  scriptPath = (scratch / "keys.txt").string();
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = splitLines(input);
  for (const std::string& line : lines) checkLine(line);
  if (size > 60000) return 0;  // the pipe below holds 64 KiB; longer scripts are beyond its buffer

  // From a file.
  {
    int fd = ::open(scriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    KARPO_FUZZ_CHECK(fd >= 0, scriptPath);
    KARPO_FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size), "write " + scriptPath);
    ::close(fd);
    ScriptLineReader reader;
    std::string error;
    KARPO_FUZZ_CHECK(reader.open(scriptPath, error), error);
    checkReader(reader, lines, -1);
  }

  // From a pipe whose writer has finished, with an interrupting pipe that never becomes readable.
  {
    int script[2], interrupt[2];
    KARPO_FUZZ_CHECK(::pipe2(script, O_CLOEXEC) == 0 && ::pipe2(interrupt, O_CLOEXEC) == 0, "pipes");
    KARPO_FUZZ_CHECK(::write(script[1], data, size) == static_cast<ssize_t>(size), "write to the pipe");
    ::close(script[1]);
    {
      ScriptLineReader reader;
      reader.adopt(script[0]);
      checkReader(reader, lines, interrupt[0]);
    }
    ::close(script[0]);  // adopted descriptors stay the caller's
    ::close(interrupt[0]);
    ::close(interrupt[1]);
  }
  return 0;
}
