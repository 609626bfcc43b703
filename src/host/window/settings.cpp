// The window's remembered settings.
#include "host/window/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "host/desktop/file_output.h"
#include "host/desktop/options_paths.h"
#include "host/shared/printable.h"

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
  if (const Controls::Line line = settings.controls.takeLine(key, value); line != Controls::Line::notMine)
    return line == Controls::Line::taken;
  if (key == "scale") {
    const std::optional<int> scale = parseScale(value);
    if (!scale) return false;
    settings.scale = *scale;
    settings.scaleRemembered = true;
    return true;
  }
  if (key == "size") {
    const std::optional<WindowSize> size = parseWindowSize(value);
    if (!size) return false;
    settings.size = size;
    settings.scaleRemembered = true;
    return true;
  }
  if (key == "fullscreen") {
    if (value != "yes" && value != "no") return false;
    settings.fullscreen = value == "yes";
    return true;
  }
  if (key == "aspect") {
    const std::optional<Aspect> aspect = parseAspect(value);
    if (aspect) settings.aspect = *aspect;
    return aspect.has_value();
  }
  if (key == "scaling") {
    const std::optional<Scaling> scaling = parseScaling(value);
    if (scaling) settings.scaling = *scaling;
    return scaling.has_value();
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
  settings.controlsRefused = settings.controls.settle();
  return settings;
}

namespace {

// What a new file starts with.
constexpr const char* kSettingsHeading =
    "# karpo's window settings, written by the game when one changes in the window.\n"
    "# Options given on the command line hold for their run only and are not written here.\n"
    "# scale: 1 to 8; fullscreen: yes or no; aspect: 1:1 or 4:3; scaling: fit or integer\n";

}  // namespace

std::string settingsText(const WindowSettings& settings) {
  std::ostringstream out;
  out << kSettingsHeading << "scale = " << settings.scale << '\n'
      << (settings.size ? "size = " + windowSizeName(*settings.size) + "\n" : std::string())
      << "fullscreen = " << (settings.fullscreen ? "yes" : "no") << '\n'
      << "aspect = " << aspectName(settings.aspect) << '\n'
      << "scaling = " << scalingName(settings.scaling) << '\n';
  return out.str();
}

namespace {

// A settings file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kLargestFile = 64 * 1024;
// How long a change waits for another window that holds the file and changes nothing in it; a window
// that keeps writing its own changes is waited for as long as it goes on, up to kLongestLockWaitMs.
constexpr int kLockWaitMs = 2000;
constexpr int kLongestLockWaitMs = 30000;
constexpr int kLockRetryMs = 1;
constexpr std::size_t kLineNumbersShown = 5;

std::string reason(int error) { return std::strerror(error); }

// Closes a descriptor however the scope is left.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// What reading a settings file found. Only a plain file of at most 64 KiB is read, never waiting
// (a FIFO or a device in its place is refused at once).
struct SettingsFileText {
  enum State { missing, read, refused } state = missing;
  std::string text;  // read: the file's bytes
  std::string why;   // refused: the reason
  int mode = -1;     // read: the file's permission bits
};

SettingsFileText readSettingsFile(const fs::path& path) {
  SettingsFileText file;
  // A device in the file's place is not even opened; whatever takes the name meanwhile is opened
  // without waiting (a FIFO must not hold up the game) and looked at again.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    file.state = SettingsFileText::refused;
    file.why = "not a plain file";
    return file;
  }
  Descriptor in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (in.fd < 0) {
    if (errno == ENOENT) return file;
    file.state = SettingsFileText::refused;
    file.why = reason(errno);
    return file;
  }
  struct stat st {};
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    file.state = SettingsFileText::refused;
    file.why = "not a plain file";
    return file;
  }
  file.mode = static_cast<int>(st.st_mode & 07777);
  // At most one byte past the largest size, whatever the size said: a file can grow meanwhile.
  std::string text(kLargestFile + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(in.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.state = SettingsFileText::refused;
      file.why = reason(errno);
      return file;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kLargestFile) {
    file.state = SettingsFileText::refused;
    file.why = "larger than " + std::to_string(kLargestFile / 1024) + " KiB, so no settings file";
    return file;
  }
  text.resize(got);
  file.state = SettingsFileText::read;
  file.text = std::move(text);
  return file;
}

// The `key = value` lines for the settings in which `now` differs from `before`.
std::vector<std::pair<std::string, std::string>> changedLines(const WindowSettings& before,
                                                              const WindowSettings& now) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (now.scale != before.scale) lines.emplace_back("scale", std::to_string(now.scale));
  if (now.size && now.size != before.size) lines.emplace_back("size", windowSizeName(*now.size));
  if (now.fullscreen != before.fullscreen) lines.emplace_back("fullscreen", now.fullscreen ? "yes" : "no");
  if (now.aspect != before.aspect) lines.emplace_back("aspect", aspectName(now.aspect));
  if (now.scaling != before.scaling) lines.emplace_back("scaling", scalingName(now.scaling));
  return lines;
}

// What the settings file is now, to tell a window that is still writing it from one that is stuck.
struct FileMark {
  ino_t inode = 0;
  std::int64_t changedNs = -1;
  bool operator==(const FileMark&) const = default;
};

FileMark markOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Waits for the lock on the directory that holds the settings file `file`: the changes of two windows
// are written one after the other, each over what the other wrote. A window that saves change after
// change may hold the lock nearly all the time, and a wait that only tries now and then can miss
// every moment it is free: so the wait gives up only once the holder has changed nothing in the file
// for a while. Nothing when it cannot be had.
std::optional<int> lockDirectory(const fs::path& dir, const fs::path& file, std::string& why) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = reason(errno);
    return std::nullopt;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point last = start + std::chrono::milliseconds(kLongestLockWaitMs);
  Clock::time_point giveUp = start + std::chrono::milliseconds(kLockWaitMs);
  FileMark seen = markOf(file);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int error = errno;
    const Clock::time_point now = Clock::now();
    if (error == EWOULDBLOCK) {
      const FileMark mark = markOf(file);
      if (!(mark == seen)) giveUp = std::min(last, now + std::chrono::milliseconds(kLockWaitMs));
      seen = mark;
    }
    if (error != EINTR && (error != EWOULDBLOCK || now >= giveUp)) {
      ::close(fd);
      why = error == EWOULDBLOCK ? "another program holds it" : reason(error);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
  }
}

}  // namespace

std::string changeSettingLine(std::string_view text, std::string_view key, std::string_view value) {
  std::size_t lastStart = std::string_view::npos, lastEnd = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start));
    const std::size_t eq = line.find('=');
    if (!line.empty() && line.front() != '#' && eq != std::string_view::npos &&
        trim(line.substr(0, eq)) == key) {
      lastStart = start;
      lastEnd = end;
    }
    start = end + 1;
  }
  std::string line = std::string(key) + " = " + std::string(value);
  if (lastStart == std::string_view::npos) {
    std::string out(text);
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + line + '\n';
  }
  if (lastEnd > lastStart && text[lastEnd - 1] == '\r') line += '\r';  // the file's own line ends
  return std::string(text.substr(0, lastStart)) + line + std::string(text.substr(lastEnd));
}

WindowSettings SettingsFile::load() {
  remembered_ = WindowSettings{};
  const SettingsFileText file = readSettingsFile(path_);
  if (file.state == SettingsFileText::refused) {
    sayOnStderr("cannot read the settings " + path_.string() + " (" + file.why + "); the defaults hold");
    return remembered_;
  }
  std::vector<int> ignored;
  remembered_ = parseSettings(file.text, ignored);
  if (!ignored.empty()) {
    // One short line however much is wrong: a few line numbers, and the first such line's start.
    std::string lines;
    for (std::size_t i = 0; i < ignored.size() && i < kLineNumbersShown; ++i)
      lines += (i == 0 ? "" : ", ") + std::to_string(ignored[i]);
    if (ignored.size() > kLineNumbersShown)
      lines += " and " + std::to_string(ignored.size() - kLineNumbersShown) + " more";
    std::string_view first = file.text;
    for (int n = 1; n < ignored.front(); ++n) first.remove_prefix(first.find('\n') + 1);
    first = trim(first.substr(0, first.find('\n')));
    sayOnStderr(path_.string() + ": ignored what is not understood (line" + (ignored.size() == 1 ? "" : "s") +
                " " + lines + "; line " + std::to_string(ignored.front()) + ": \"" + excerpt(first) + "\")");
  }
  for (const std::string& refused : remembered_.controlsRefused) sayOnStderr(path_.string() + ": " + refused);
  return remembered_;
}

void SettingsFile::save(const WindowSettings& settings) {
  const auto lines = changedLines(remembered_, settings);
  remembered_ = settings;
  if (lines.empty()) return;
  // A change is written behind the file's symbolic links.
  const fs::path target = followLinks(path_);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  std::string why;
  const std::optional<int> lock = lockDirectory(target.parent_path(), target, why);
  if (!lock) {
    failed("cannot write the settings " + path_.string() + " (" + why + ")");
    return;
  }
  Descriptor held(*lock);
  // Only what changed, over what the file holds now: another window's changes stay, and so do the
  // player's own lines and comments.
  const SettingsFileText now = readSettingsFile(target);
  if (now.state == SettingsFileText::refused) {
    failed("cannot read the settings " + path_.string() + " (" + now.why + "), so they are not written");
    return;
  }
  // A new file too holds only what the player changed: a scale they never had would make the next
  // run's window a remembered one, not the first window that fits.
  std::string text = now.state == SettingsFileText::missing ? std::string(kSettingsHeading) : now.text;
  for (const auto& [key, value] : lines) text = changeSettingLine(text, key, value);
  if (!replaceFile(target, text, why, now.mode)) failed("cannot write the settings " + why);
}

void SettingsFile::failed(const std::string& message) {
  if (failureTold_) return;
  failureTold_ = true;
  sayOnStderr(message + "; they are kept for this run only");
}

WindowOptions applySettings(const WindowSettings& remembered, WindowOptions options) {
  if (!options.scaleGiven) {
    options.scale = remembered.scale;
    options.size = remembered.size;
    options.firstWindow = !remembered.scaleRemembered;
  }
  if (!options.fullscreenGiven) options.fullscreen = remembered.fullscreen;
  if (!options.aspectGiven) options.aspect = remembered.aspect;
  if (!options.scalingGiven) options.scaling = remembered.scaling;
  return options;
}

}  // namespace karpo
