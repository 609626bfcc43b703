// Key scripts and records files on the desktop, see key_script_files.h.
#include "host/desktop/key_script_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/desktop/file_output.h"
#include "host/desktop/script_line_reader.h"
#include "host/shared/printable.h"
#include "host/shared/scripted_keys.h"
#include "records/slot_format.h"

namespace karpo {

// Reads a key script whole, and settles whether the records a script began with fit the records
// file of a run. readRecording joins the lines and then has firstBadLine check the text;
// meetScriptRecords makes a missing file through replaceFile or compares an existing one byte for
// byte. An existing file is not written to.
std::optional<std::string> readRecording(const std::string& path, std::string& error) {
  ScriptLineReader reader;
  if (!reader.open(path, error)) {
    error = "the key script cannot be read: " + error;
    return std::nullopt;
  }
  std::string text, line;
  for (;;) {
    const ScriptLineStatus status = reader.next(line, -1, error);
    if (status == ScriptLineStatus::end) break;
    if (status != ScriptLineStatus::line) {
      error.insert(0, printable(path) + " ");
      return std::nullopt;
    }
    // The 1 is the newline added below; testing first keeps the text within the limit.
    if (text.size() + line.size() + 1 > kLargestRecording) {
      error = printable(path) + ": it is too large for a recording (at most " +
              std::to_string(kLargestRecording >> 20) + " MiB)";
      return std::nullopt;
    }
    text += line;
    text += '\n';
  }
  if (const std::optional<std::string> bad = firstBadLine(text)) {
    error = printable(path) + " " + *bad;
    return std::nullopt;
  }
  return text;
}

std::string meetScriptRecords(const std::string& path, const std::string& bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    // Only ENOENT means that the file is missing; after another error it may well be there, so
    // nothing is made.
    if (error != ENOENT) return printable(path) + ": " + std::strerror(error);
    if (bytes.empty()) return "";
    std::string why;
    if (!replaceFile(path, bytes, why)) return why;
    return "";
  }
  // More than a records file's bytes is no records file the script can have begun with.
  std::ifstream in(path, std::ios::binary);
  std::string held;
  if (in) {
    // One byte more than a full records file, so that a longer file differs in length.
    held.resize(kSlotCount * kSlotSize + 1);
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    held.resize(static_cast<std::size_t>(in.gcount()));
  }
  // A short read also sets the fail bit, but with end of file, which is the usual case. A file
  // that did not open has no end-of-file bit and is reported here.
  if (!in && !in.eof()) return printable(path) + ": " + std::strerror(errno);
  if (held != bytes)
    return printable(path) +
           " holds other records than the key script began with (its records line); nothing is changed: "
           "play it in another directory, or with --records naming another file";
  return "";
}

}  // namespace karpo
