// Writing a whole file so that it is never seen half written: the bytes go to a temporary file
// beside it, which then takes the file's name. A failure (a full disk, say) leaves the file as it
// was, or missing, and no temporary file behind. And a file written as it grows: a key script.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/shared/key_script_writer.h"

namespace karpo {

// False with "PATH: reason" (the system's words) in `error` when the file cannot be written. The new
// file has the permission bits `mode` when given (those of the file it replaces, say), else those
// of any new file (0666 less the umask).
bool replaceFile(const std::filesystem::path& path, std::string_view content, std::string& error,
                 int mode = -1);

// Whether replaceFile could write `path` now (a temporary file is made beside it and removed): for
// an output written at the end of a long run, refused before the run. False with "PATH: reason".
bool canReplaceFile(const std::filesystem::path& path, std::string& error);

// Writes `content` as a new file in `dir` under the first of name(1), name(2), ... (up to 1000) that
// no file has, the name taken and the file made in one step: a finished temporary file is linked to
// the name, which fails when the name is taken, so two programs saving at once never take the same
// name, nor is a file seen half written. The new file's path, or nothing with the reason in `error`.
std::optional<std::filesystem::path> writeNewFile(const std::filesystem::path& dir,
                                                  const std::function<std::string(int)>& name,
                                                  std::string_view content, std::string& error);

// A key script's file (--record), written through: each line is in the file once its write
// returns, so the script is whole up to the last key when the program is killed.
class ScriptFile : public ScriptSink {
 public:
  // The file made anew (emptied when it is there), or nothing with "PATH: reason" in `error`.
  static std::unique_ptr<ScriptFile> open(const std::filesystem::path& path, std::string& error);
  ~ScriptFile() override;
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  bool write(std::string_view text) override;
  bool close() override;

 private:
  explicit ScriptFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace karpo
