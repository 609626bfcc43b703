// The desktop's places for the game's files.
#include "host/window/desktop_home.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace karpo {

namespace fs = std::filesystem;

namespace {

// An environment variable that names an absolute path.
std::optional<fs::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // An empty value stops here too, since its first character is the terminating zero and not a
  // slash.
  if (value == nullptr || *value != '/') return std::nullopt;
  return fs::path(value);
}

bool makeDirectory(const fs::path& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // create_directories returns false for a directory that already exists, so the error code
  // decides here, not the return value.
  if (ec || !fs::is_directory(dir, ec)) {
    error = dir.string() + ": " + (ec ? ec.message() : "not a directory");
    return false;
  }
  return true;
}

}  // namespace

fs::path homeDirectory() {
  if (auto home = absoluteFromEnvironment("HOME")) return *home;
  // The entry lives in storage that a later password lookup may overwrite; the returned path takes
  // a copy of it.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
}

fs::path dataDirectory() {
  // With XDG_DATA_HOME=/srv/d this gives /srv/d/karpo; with it unset and HOME=/home/u,
  // /home/u/.local/share/karpo.
  return absoluteFromEnvironment("XDG_DATA_HOME").value_or(homeDirectory() / ".local" / "share") / "karpo";
}

fs::path configDirectory() {
  return absoluteFromEnvironment("XDG_CONFIG_HOME").value_or(homeDirectory() / ".config") / "karpo";
}

std::optional<DesktopHome> desktopHome(std::string& error) {
  DesktopHome home;
  const fs::path data = dataDirectory();
  if (!makeDirectory(data, error)) return std::nullopt;
  home.recordsFile = data / "karpo.dat";
  // Set first as the fallback: it stays unless the pictures directory below passes every test.
  home.picturesDir = data;
  // GLib reads user-dirs.dirs; a pictures directory set to the home directory itself means none.
  if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
      pictures != nullptr && *pictures == '/') {
    std::error_code ec;
    const fs::path dir = fs::path(pictures).lexically_normal();
    std::string ignored;
    // equivalent compares what the paths lead to, so a link to the home directory counts as home.
    // For a directory not there yet it gives false, and makeDirectory then creates it. A failure
    // here leaves the caller's error untouched.
    if (!fs::equivalent(dir, homeDirectory(), ec) && makeDirectory(dir, ignored)) home.picturesDir = dir;
  }
  return home;
}

}  // namespace karpo
