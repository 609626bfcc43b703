// The window's remembered settings.
#include "host/window/settings.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace karpo {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One `key = value` line into the settings; false when it is not understood.
bool takeLine(std::string_view key, std::string_view value, WindowSettings& settings) {
  if (key == "scale") {
    int scale = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
    if (ec != std::errc() || end != value.data() + value.size() || scale < 1 || scale > kLargestScale)
      return false;
    settings.scale = scale;
    return true;
  }
  if (key == "fullscreen") {
    if (value != "yes" && value != "no") return false;
    settings.fullscreen = value == "yes";
    return true;
  }
  if (key == "aspect") {
    if (value != "1:1" && value != "4:3") return false;
    settings.aspect = value == "4:3" ? Aspect::fourThree : Aspect::square;
    return true;
  }
  if (key == "scaling") {
    if (value != "fit" && value != "integer") return false;
    settings.scaling = value == "integer" ? Scaling::integer : Scaling::fit;
    return true;
  }
  return false;
}

}  // namespace

WindowSettings parseSettings(std::string_view text, std::vector<int>& ignored) {
  WindowSettings settings;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos ||
        !takeLine(trim(line.substr(0, eq)), trim(line.substr(eq + 1)), settings))
      ignored.push_back(number);
  }
  return settings;
}

std::string settingsText(const WindowSettings& settings) {
  std::ostringstream out;
  out << "# karpo's window settings, written by the game when one changes in the window.\n"
      << "# Options given on the command line hold for their run only and are not written here.\n"
      << "# scale: 1 to 8; fullscreen: yes or no; aspect: 1:1 or 4:3; scaling: fit or integer\n"
      << "scale = " << settings.scale << '\n'
      << "fullscreen = " << (settings.fullscreen ? "yes" : "no") << '\n'
      << "aspect = " << (settings.aspect == Aspect::fourThree ? "4:3" : "1:1") << '\n'
      << "scaling = " << (settings.scaling == Scaling::integer ? "integer" : "fit") << '\n';
  return out.str();
}

WindowSettings SettingsFile::load() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (fs::exists(path_, ec))
      std::fprintf(stderr, "karpo: cannot read the settings %s; the defaults hold\n", path_.c_str());
    remembered_ = WindowSettings{};
    return remembered_;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<int> ignored;
  remembered_ = parseSettings(text.str(), ignored);
  if (!ignored.empty()) {
    std::string lines;
    for (int n : ignored) lines += (lines.empty() ? "" : ", ") + std::to_string(n);
    std::fprintf(stderr, "karpo: %s: ignored what is not understood (line%s %s)\n", path_.c_str(),
                 ignored.size() == 1 ? "" : "s", lines.c_str());
  }
  return remembered_;
}

void SettingsFile::save(const WindowSettings& settings) {
  if (settings == remembered_) return;
  remembered_ = settings;
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  const fs::path temporary = path_.string() + ".new";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << settingsText(settings);
    out.flush();
    written = out.good();
  }
  if (written) {
    fs::rename(temporary, path_, ec);
    written = !ec;
  }
  if (!written) {
    fs::remove(temporary, ec);
    if (!failureTold_)
      std::fprintf(stderr, "karpo: cannot write the settings %s; they are kept for this run only\n",
                   path_.c_str());
    failureTold_ = true;
  }
}

WindowOptions applySettings(const WindowSettings& remembered, WindowOptions options) {
  if (!options.scaleGiven) options.scale = remembered.scale;
  if (!options.fullscreenGiven) options.fullscreen = remembered.fullscreen;
  if (!options.aspectGiven) options.aspect = remembered.aspect;
  if (!options.scalingGiven) options.scaling = remembered.scaling;
  return options;
}

}  // namespace karpo
