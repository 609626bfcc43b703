// Paths of the command line, see options_paths.h.
#include "host/desktop/options_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace karpo {

namespace fs = std::filesystem;

fs::path followLinks(fs::path path) {
  std::error_code ec;
  for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++links) {
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

namespace {

// Where `path` leads: symbolic links followed at the end (also when they lead nowhere yet) and on
// the way, the rest made absolute and plain.
fs::path destination(const fs::path& given) {
  const fs::path path = followLinks(given);
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

}  // namespace

bool namesSameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  return destination(a) == destination(b);
}

}  // namespace karpo
