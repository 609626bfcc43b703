// The window's remembered settings: $XDG_CONFIG_HOME/karpo/karpo.conf (default
// ~/.config/karpo/karpo.conf), a small text file of `key = value` lines:
//
//   # karpo's window settings
//   scale = 2          the window's whole scale, 1 to 8
//   size = 1000x700    the window's size in pixels as the player left it (it wins over the scale)
//   fullscreen = no    yes: start on the whole screen
//   aspect = 1:1       1:1 square pixels, 4:3 the picture of the original monitor
//   scaling = fit      fit: fill the window; integer: whole scales only
//   key.up = w         the player's key for one of the game's actions (host/shared/controls.h)
//   pad.a = throw-1    the action of one of a gamepad's buttons
//
// Blank lines and lines starting with "#" are skipped; an unknown key or a value out of range is
// ignored (the default stays), and a file with such lines gets one warning. The game changes the
// setting's line whenever the player changes it in the window, and keeps the file's other lines as
// they are; what the command line gave holds for that run only and is never written (the key and pad
// lines are the player's alone: the game only reads them). A key given to two actions is refused
// with a line saying which. Headless runs never read or write it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/options.h"
#include "host/shared/controls.h"

namespace karpo {

struct WindowSettings {
  int scale = 2;
  bool fullscreen = false;
  Aspect aspect = Aspect::square;
  Scaling scaling = Scaling::fit;
  std::optional<WindowSize> size = std::nullopt;  // the window's size in pixels, as the player left it
  bool scaleRemembered = false;    // the file has a scale or a size: the player has had a window
  Controls controls = Controls();  // the player's keys and pad buttons
  std::vector<std::string> controlsRefused = {};  // the key lines refused, each with why

  // The settings themselves; whether they came from a file is no setting.
  bool operator==(const WindowSettings& other) const {
    return scale == other.scale && fullscreen == other.fullscreen && aspect == other.aspect &&
           scaling == other.scaling && size == other.size;
  }
};

// The settings a file's text gives; `ignored` gets the numbers of the lines not understood.
WindowSettings parseSettings(std::string_view text, std::vector<int>& ignored);
// The file's text for these settings.
std::string settingsText(const WindowSettings& settings);

// `text` with the last line that sets `key` made `key = value` (a new line at the end when none
// does); every other line as it was.
std::string changeSettingLine(std::string_view text, std::string_view key, std::string_view value);

// The settings file of one window run.
class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

  // Reads the file (a missing file gives the defaults); a warning on stderr when lines were ignored
  // or the file cannot be read.
  WindowSettings load();
  // The player changed settings: the file takes those that changed (the remembered values, not the
  // command line's), each on its own line over what the file holds now (a new file: those alone,
  // under a heading), with every other line kept; through a symbolic link into the file behind it,
  // with its permissions, replaced whole. A file that cannot be read is left alone. A failure is
  // told once in the run on stderr; the settings then hold for this run only.
  void save(const WindowSettings& settings);

  const WindowSettings& remembered() const { return remembered_; }

 private:
  std::filesystem::path path_;
  void failed(const std::string& message);

  WindowSettings remembered_;
  bool failureTold_ = false;
};

// The run's settings: the remembered ones, with what the command line gave in their place.
WindowOptions applySettings(const WindowSettings& remembered, WindowOptions options);

}  // namespace karpo
