// Where a window game keeps its files on a Linux desktop, after the XDG base directory and user
// directory conventions:
//   records   $XDG_DATA_HOME/karpo/karpo.dat      (default ~/.local/share/karpo/karpo.dat)
//   pictures  the user's pictures directory        (XDG_PICTURES_DIR of ~/.config/user-dirs.dirs),
//             or the data directory when there is none
//   settings  $XDG_CONFIG_HOME/karpo/karpo.conf   (default ~/.config/karpo/karpo.conf)
// A variable that is unset, empty or not an absolute path counts as unset.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace karpo {

// The user's home directory: $HOME, or the password database's entry.
std::filesystem::path homeDirectory();

// $XDG_DATA_HOME/karpo and $XDG_CONFIG_HOME/karpo, not created.
std::filesystem::path dataDirectory();
std::filesystem::path configDirectory();

struct DesktopHome {
  std::filesystem::path recordsFile;  // in the data directory
  std::filesystem::path picturesDir;  // the pictures directory, or the data directory
};

// The desktop's places for the records and the pictures, the directories created when missing.
// Nothing, with the reason in `error`, when the data directory cannot be made.
std::optional<DesktopHome> desktopHome(std::string& error);

}  // namespace karpo
