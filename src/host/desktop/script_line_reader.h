// Reading a key script from a file or a pipe, line by line as the game asks for them.
#pragma once

#include <string>

#include "host/shared/key_script_reader.h"

namespace karpo {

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

  // Opens `path`; "-" is standard input. False with "PATH: the system's reason" in `error` (a
  // directory too). The failures of next() are said to follow the script's name: "cannot be read:
  // ...", "line 3: the line is too long".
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
