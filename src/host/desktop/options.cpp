// The command line of karpo.
#include "host/desktop/options.h"

#include <charconv>
#include <set>
#include <utility>
#include <string_view>

#include "host/shared/clock_text.h"

namespace karpo {

namespace {

constexpr int kLargestScale = 8;

bool takesValue(std::string_view name) {
  return name == "--scale" || name == "--aspect" || name == "--record" || name == "--keys" ||
         name == "--clock" || name == "--snapshot" || name == "--scaling" || name == "--renderer" ||
         name == "--records" || name == "--replay";
}

bool isWindowOption(std::string_view name) {
  return name == "--scale" || name == "--fullscreen" || name == "--aspect" || name == "--record" ||
         name == "--scaling" || name == "--renderer" || name == "--desktop" || name == "--replay";
}

bool isHeadlessOption(std::string_view name) {
  return name == "--keys" || name == "--clock" || name == "--snapshot";
}

}  // namespace

const char* usageText() {
  return "usage: karpo [--scale N] [--fullscreen] [--aspect 1:1|4:3] [--scaling fit|integer]\n"
         "             [--renderer auto|gpu|software] [--record FILE | --replay FILE]\n"
         "             [--records FILE] [--desktop]\n"
         "       karpo --headless [--keys FILE] [--clock HH:MM:SS.CC] [--snapshot DIR]\n"
         "             [--records FILE]\n"
         "       karpo -h | --help | --version\n"
         "\n"
         "In a window:\n"
         "  --scale N             start at N times 640 x 400 (1 to 8; default 2)\n"
         "  --fullscreen          start on the whole screen\n"
         "  --aspect 1:1|4:3      square pixels (default) or the picture stretched to 4:3\n"
         "  --scaling fit|integer fill the window sharply (default) or whole scales only\n"
         "  --renderer auto|gpu|software\n"
         "                        gpu: draw through SDL's renderer; software: into the\n"
         "                        window's own surface; auto (default) chooses at start\n"
         "  --record FILE         write the keys taken as a key script; karpo --headless\n"
         "                        --keys FILE replays it to the same end\n"
         "  --replay FILE         watch a recorded key script play in real time: Space pauses,\n"
         "                        + and - change the speed (1/4x to 16x), Esc stops watching;\n"
         "                        then the player plays on. It plays against a copy of the\n"
         "                        records, so karpo.dat stays as it was, unless --records is given\n"
         "  --records FILE        keep the records in FILE (with --headless too)\n"
         "  --desktop             as the menu entry starts it: the records in\n"
         "                        $XDG_DATA_HOME/karpo/karpo.dat (~/.local/share/karpo/), F12's\n"
         "                        pictures in the pictures directory (or beside the records)\n"
         "The window's scale, full screen, aspect and scaling are remembered in\n"
         "$XDG_CONFIG_HOME/karpo/karpo.conf (~/.config/karpo/) when changed in the window;\n"
         "options given here hold for this run only.\n"
         "In the game: cursor keys walk; 0 registers a name, 1-9 choose a player; 1 2 3 throw\n"
         "Gu Choki Pa, g goes on; q quits (saving the player's totals); F10 the 4:3 picture,\n"
         "Shift+F10 fit or whole scales, F11 or Alt+Enter full screen, F12 saves a picture.\n"
         "\n"
         "Without a window (--headless):\n"
         "  --keys FILE           the key script; - or none: standard input\n"
         "  --clock HH:MM:SS.CC   the time of day at the first game start (default: the script's\n"
         "                        clock line, or 12:00:00.00)\n"
         "  --snapshot DIR        where snapshots are written (made if missing)\n"
         "\n"
         "Key script lines (blank lines and lines starting with # are skipped):\n"
         "  press KEY [N]         a printable character, or up down left right enter backspace\n"
         "                        space esc; N times\n"
         "  type TEXT             every character of TEXT\n"
         "  wait MS               MS milliseconds of game time pass before the next line is read\n"
         "  snapshot NAME         write the screen into DIR/NAME/, then print \"snapshot NAME\"\n"
         "  clock HH:MM:SS.CC     the clock at the first game start (before any press, type, wait)\n"
         "At the end of the script the screen goes into DIR/final/. The title stays 3 s of game\n"
         "time or until a key: wait 3000 reaches the records screen without one.\n"
         "\n"
         "Exit status: 0 the game was quit (q, or SIGTERM, SIGINT, SIGHUP, SIGQUIT), 1 the records\n"
         "file failed, no window could be opened or an output could not be written, 2 a usage or\n"
         "key script error, 3 the key script ended.\n"
         "The records are kept in karpo.dat in the current directory unless --records or\n"
         "--desktop says otherwise.\n";
}

namespace {

struct Argument {
  std::string name;   // "--scale"; "-h" becomes "--help"
  std::string value;  // empty for an option that takes none
};

// The argument at argv[i] with its value (from "--name=value" or the next argument, which then
// advances i); nothing, with the reason in `error`, for an argument that is not a known option
// given once with the value it needs.
std::optional<Argument> readArgument(int argc, char** argv, int& i, std::set<std::string>& seen,
                                     std::string& error) {
  const std::string_view arg = argv[i];
  Argument a{std::string(arg), {}};
  std::optional<std::string> value;
  if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
    a.name = std::string(arg.substr(0, eq));
    value = std::string(arg.substr(eq + 1));
  }
  if (!arg.starts_with("--") && arg != "-h") {
    error = "unexpected argument '" + std::string(arg) + "'";
    return std::nullopt;
  }
  if (a.name == "-h") a.name = "--help";
  const bool known = takesValue(a.name) || a.name == "--fullscreen" || a.name == "--headless" ||
                     a.name == "--help" || a.name == "--version" || a.name == "--desktop";
  if (!known) {
    error = "unknown option '" + a.name + "'";
    return std::nullopt;
  }
  if (!seen.insert(a.name).second) {
    error = a.name + " is given twice";
    return std::nullopt;
  }
  if (!takesValue(a.name)) {
    if (!value) return a;
    error = a.name + " takes no value";
    return std::nullopt;
  }
  if (!value && i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) value = argv[++i];
  if (!value || value->empty()) {
    error = a.name + " needs a value";
    return std::nullopt;
  }
  a.value = *value;
  return a;
}

// One of a few words: `out` takes the value named; false, with the reason, for any other word.
template <class Value, std::size_t N>
bool chooseWord(const Argument& a, const std::pair<const char*, Value> (&words)[N], Value& out,
                std::string& error) {
  for (const auto& [word, value] : words)
    if (a.value == word) {
      out = value;
      return true;
    }
  std::string list;
  for (std::size_t k = 0; k < N; ++k)
    list += std::string(k == 0 ? "" : (k + 1 == N ? " or " : ", ")) + words[k].first;
  error = a.name + " wants " + list + ", not '" + a.value + "'";
  return false;
}

bool readScale(const Argument& a, WindowOptions& window, std::string& error) {
  int scale = 0;
  auto [end, ec] = std::from_chars(a.value.data(), a.value.data() + a.value.size(), scale);
  if (ec != std::errc() || end != a.value.data() + a.value.size() || scale < 1 || scale > kLargestScale) {
    error = "--scale wants a whole number from 1 to " + std::to_string(kLargestScale) + ", not '" + a.value + "'";
    return false;
  }
  window.scale = scale;
  window.scaleGiven = true;
  return true;
}

// What one option sets.
bool applyOption(const Argument& a, Options& options, std::string& error) {
  static constexpr std::pair<const char*, Aspect> kAspects[] = {{"1:1", Aspect::square}, {"4:3", Aspect::fourThree}};
  static constexpr std::pair<const char*, Scaling> kScalings[] = {{"fit", Scaling::fit},
                                                                  {"integer", Scaling::integer}};
  static constexpr std::pair<const char*, RendererChoice> kRenderers[] = {
      {"auto", RendererChoice::automatic}, {"gpu", RendererChoice::gpu}, {"software", RendererChoice::software}};
  WindowOptions& window = options.window;
  HeadlessOptions& headless = options.headlessRun;
  const std::string& name = a.name;
  if (name == "--help") options.help = true;
  if (name == "--version") options.version = true;
  if (name == "--headless") options.headless = true;
  if (name == "--fullscreen") window.fullscreen = window.fullscreenGiven = true;
  if (name == "--desktop") window.desktop = true;
  if (name == "--records") window.recordsFile = headless.recordsFile = a.value;
  if (name == "--record") window.recordFile = a.value;
  if (name == "--replay") window.replayFile = a.value;
  if (name == "--keys") headless.keysFile = a.value;
  if (name == "--snapshot") headless.snapshotDir = a.value;
  if (name == "--scale") return readScale(a, window, error);
  if (name == "--aspect") return (window.aspectGiven = chooseWord(a, kAspects, window.aspect, error));
  if (name == "--scaling") return (window.scalingGiven = chooseWord(a, kScalings, window.scaling, error));
  if (name == "--renderer") return chooseWord(a, kRenderers, window.renderer, error);
  if (name == "--clock") {
    if (!parseClockText(a.value)) {
      error = "--clock wants HH:MM:SS.CC, not '" + a.value + "'";
      return false;
    }
    headless.clock = a.value;
    headless.clockGiven = true;
  }
  return true;
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options options;
  std::set<std::string> seen;
  std::string windowOption, headlessOption;  // the last of each kind given
  for (int i = 1; i < argc; ++i) {
    std::optional<Argument> a = readArgument(argc, argv, i, seen, error);
    if (!a || !applyOption(*a, options, error)) return std::nullopt;
    if (isWindowOption(a->name)) windowOption = a->name;
    if (isHeadlessOption(a->name)) headlessOption = a->name;
  }
  if (options.headless && !windowOption.empty()) {
    error = windowOption + " is for the window, not for --headless";
    return std::nullopt;
  }
  if (!options.window.replayFile.empty() && !options.window.recordFile.empty()) {
    error = "--replay plays a recording; it cannot be recorded again with --record";
    return std::nullopt;
  }
  if (!options.headless && !headlessOption.empty()) {
    error = headlessOption + " needs --headless";
    return std::nullopt;
  }
  return options;
}

}  // namespace karpo
