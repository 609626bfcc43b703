// The window's remembered settings: $XDG_CONFIG_HOME/karpo/karpo.conf (default
// ~/.config/karpo/karpo.conf), a small text file of `key = value` lines:
//
//   # karpo's window settings
//   scale = 2          the window's whole scale, 1 to 8
//   fullscreen = no    yes: start on the whole screen
//   aspect = 1:1       1:1 square pixels, 4:3 the picture of the original monitor
//   scaling = fit      fit: fill the window; integer: whole scales only
//
// Blank lines and lines starting with "#" are skipped; an unknown key or a value out of range is
// ignored (the default stays), and a file with such lines gets one warning. The game writes the file
// again whenever the player changes a setting in the window; what the command line gave holds for
// that run only and is never written. Headless runs never read or write it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/options.h"

namespace karpo {

struct WindowSettings {
  int scale = 2;
  bool fullscreen = false;
  Aspect aspect = Aspect::square;
  Scaling scaling = Scaling::fit;

  bool operator==(const WindowSettings&) const = default;
};

// The settings a file's text gives; `ignored` gets the numbers of the lines not understood.
WindowSettings parseSettings(std::string_view text, std::vector<int>& ignored);
// The file's text for these settings.
std::string settingsText(const WindowSettings& settings);

// The settings file of one window run.
class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

  // Reads the file (a missing file gives the defaults); a warning on stderr when lines were ignored
  // or the file cannot be read.
  WindowSettings load();
  // The player changed settings: the file takes these (the remembered values, not the command
  // line's), written whole through a temporary file. A failure is told once on stderr.
  void save(const WindowSettings& settings);

  const std::filesystem::path& path() const { return path_; }
  const WindowSettings& remembered() const { return remembered_; }

 private:
  std::filesystem::path path_;
  WindowSettings remembered_;
  bool failureTold_ = false;
};

// The run's settings: the remembered ones, with what the command line gave in their place.
WindowOptions applySettings(const WindowSettings& remembered, WindowOptions options);

}  // namespace karpo
