// The command line of karpo.
#include "host/desktop/options.h"

#include <charconv>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "host/shared/clock_text.h"
#include "host/shared/controls.h"

namespace karpo {

namespace {

// Turns the command line into Options and makes the usage text, both from the table kOptionRules.
// parseOptions goes through the arguments: readArgument splits a name from its value and finds the
// rule, and the rule's apply stores the setting. Once all are read, the combinations that cannot
// go together are refused, so the order of the options does not matter for that. makeUsage goes
// through the same table, where an option's Room decides under which run it is listed. A function
// that can fail returns false or nothing, with the reason in `error`.
struct Argument {
  std::string name;   // "--scale"; "-h" becomes "--help"
  std::string value;  // empty for an option that takes none
};

// One of a few words: `out` takes the value named; false, with the reason, for any other word.
template <class Value, std::size_t N>
bool chooseWord(const Argument& a, const std::pair<const char*, Value> (&words)[N], Value& out,
                std::string& error) {
  // The word must match exactly, and `out` is left alone when none does.
  for (const auto& [word, value] : words)
    if (a.value == word) {
      out = value;
      return true;
    }
  std::string list;
  // Two words read "fit or integer", three "auto, gpu or software".
  for (std::size_t k = 0; k < N; ++k)
    list += std::string(k == 0 ? "" : (k + 1 == N ? " or " : ", ")) + words[k].first;
  error = a.name + " wants " + list + ", not '" + a.value + "'";
  return false;
}

// The words are written out again as the value of the --renderer rule, which the usage shows; the
// two have to be changed together.
constexpr std::pair<const char*, RendererChoice> kRenderers[] = {{"auto", RendererChoice::automatic},
                                                                 {"gpu", RendererChoice::gpu},
                                                                 {"software", RendererChoice::software}};

bool readScale(const Argument& a, WindowOptions& window, std::string& error) {
  const std::optional<int> scale = parseScale(a.value);
  if (!scale) {
    error =
        "--scale wants a whole number from 1 to " + std::to_string(kLargestScale) + ", not '" + a.value + "'";
    return false;
  }
  window.scale = *scale;
  // Tells a scale asked for on the command line from one that merely stands in the options, which
  // the number alone cannot.
  window.scaleGiven = true;
  return true;
}

bool readClock(const Argument& a, HeadlessOptions& headless, std::string& error) {
  const std::optional<TimeOfDay> clock = parseClockText(a.value);
  if (!clock) {
    error = "--clock wants HH:MM:SS.CC, not '" + a.value + "'";
    return false;
  }
  headless.clock = *clock;
  // Set even when the time given happens to equal the default, so that the option can still be
  // told from its absence.
  headless.clockGiven = true;
  return true;
}

// --from, --to: whole milliseconds of game time, 0 or more.
bool readGameMs(const Argument& a, std::int64_t& out, std::string& error) {
  const std::string_view v = a.value;
  std::int64_t ms = 0;
  // from_chars stops at the first character that is no digit, so `end` has to be the value's end:
  // "12x" is refused. A number too large comes back in `failed`. A minus sign is accepted by
  // from_chars, hence the test for less than 0.
  const auto [end, failed] = std::from_chars(v.data(), v.data() + v.size(), ms);
  if (failed != std::errc() || end != v.data() + v.size() || ms < 0 || v.starts_with('+')) {
    error = a.name + " wants milliseconds of game time (a whole number, 0 or more), not '" + a.value + "'";
    return false;
  }
  out = ms;
  return true;
}

// Which runs an option is for: the window's, the headless runner's, both, making a link (no game),
// or neither (the program answers it without running the game, or it chooses the run).
enum class Room { window, headless, both, share, program };

// One row of the table. `apply` is a plain function pointer, filled by lambdas that capture
// nothing, which lets the table be constexpr. It runs after readArgument has made sure that a rule
// with a `value` got one that is not empty, so the rows that just store a string need no check of
// their own.
struct OptionRule {
  const char* name;   // "--scale"
  const char* value;  // what it takes, as the usage names it ("N", "FILE"); nullptr: nothing
  Room room;
  const char* help;  // its lines in the usage ('\n' between them); nullptr: in the synopsis only
  // What it sets; false, with the reason in `error`, for a value it does not take.
  bool (*apply)(const Argument& a, Options& options, std::string& error);
};

// Every option, in the order the usage lists them.
// clang-format off
constexpr OptionRule kOptionRules[] = {
  {"--scale", "N", Room::window, "start at N times 640 x 400 (1 to 8; default: as the window was left, or the largest that fits)",
   [](const Argument& a, Options& o, std::string& error) { return readScale(a, o.window, error); }},
  {"--fullscreen", nullptr, Room::window, "start on the whole screen",
   [](const Argument&, Options& o, std::string&) { return o.window.fullscreen = o.window.fullscreenGiven = true; }},
  {"--aspect", "1:1|4:3", Room::window, "square pixels (default) or the picture stretched to 4:3",
   [](const Argument& a, Options& o, std::string& error) {
     // The assignment's value is also what is returned: a refused word leaves aspectGiven false
     // and ends the parsing.
     return o.window.aspectGiven = chooseWord(a, kAspectWords, o.window.aspect, error); }},
  {"--scaling", "fit|integer", Room::window, "fill the window sharply (default) or whole scales only",
   [](const Argument& a, Options& o, std::string& error) {
     return o.window.scalingGiven = chooseWord(a, kScalingWords, o.window.scaling, error); }},
  {"--renderer", "auto|gpu|software", Room::window,
   "gpu: draw through SDL's renderer; software: into the\n"
   "window's own surface; auto (default) chooses at start",
   [](const Argument& a, Options& o, std::string& error) {
     return chooseWord(a, kRenderers, o.window.renderer, error); }},
  {"--record", "FILE", Room::window,
   "write the keys taken as a key script; karpo --headless\n"
   "--keys FILE replays it to the same end",
   [](const Argument& a, Options& o, std::string&) { o.window.recordFile = a.value; return true; }},
  {"--replay", "FILE|LINK", Room::window,
   "watch a recorded key script play in real time: Space pauses,\n"
   "+ and - change the speed (1/4x to 16x), Esc stops watching;\n"
   "then the player plays on. It plays against a copy of the\n"
   "records, so karpo.dat stays as it was, unless --records is given.\n"
   "A file of that name wins; else a link (its part after \"#\") or\n"
   "a fragment (karpo1....) that --share made is watched",
   [](const Argument& a, Options& o, std::string&) { o.window.replayFile = a.value; return true; }},
  {"--resume", nullptr, Room::window,
   "go on with the game that a closed window or a signal ended,\n"
   "where it was: every game is recorded into karpo.resume beside\n"
   "the records as it is played",
   [](const Argument&, Options& o, std::string&) { return o.window.resume = true; }},
  {"--records", "FILE", Room::both, "keep the records in FILE (with --headless too)",
   [](const Argument& a, Options& o, std::string&) {
     // Stored for both runs, because --headless may come later on the line and the run is not yet
     // known here.
     o.window.recordsFile = o.headlessRun.recordsFile = a.value;
     return true; }},
  {"--desktop", nullptr, Room::window,
   "as the menu entry starts it: the records in\n"
   "$XDG_DATA_HOME/karpo/karpo.dat (~/.local/share/karpo/), F12's\n"
   "pictures in the pictures directory (or beside the records)",
   [](const Argument&, Options& o, std::string&) { return o.window.desktop = true; }},
  {"--keys", "FILE", Room::headless, "the key script; - or none: standard input",
   [](const Argument& a, Options& o, std::string&) { o.headlessRun.keysFile = a.value; return true; }},
  {"--clock", "HH:MM:SS.CC", Room::headless,
   "the time of day at the first game start (default: the script's\n"
   "clock line, or 12:00:00.00)",
   [](const Argument& a, Options& o, std::string& error) { return readClock(a, o.headlessRun, error); }},
  {"--snapshot", "DIR", Room::headless, "where snapshots are written (made if missing)",
   [](const Argument& a, Options& o, std::string&) { o.headlessRun.snapshotDir = a.value; return true; }},
  {"--gif", "OUT.gif", Room::headless,
   "write a moving picture of what the window would show (GIF,\n"
   "the frames timed by game time)",
   [](const Argument& a, Options& o, std::string&) { o.headlessRun.gifFile = a.value; return true; }},
  {"--from", "MS", Room::headless, "the moving picture starts MS milliseconds into the game",
   [](const Argument& a, Options& o, std::string& error) { return readGameMs(a, o.headlessRun.gifFrom, error); }},
  {"--to", "MS", Room::headless, "and ends there (default: where the run ends)",
   [](const Argument& a, Options& o, std::string& error) {
     // emplace makes a value for readGameMs to fill. Without --to the optional stays empty, which
     // is how the end of the run is told from a moment given.
     return readGameMs(a, o.headlessRun.gifTo.emplace(), error); }},
  {"--share", "FILE", Room::share,
   "print the link's fragment that holds the recording FILE whole\n"
   "(compressed); the page opened with it, or --replay given it,\n"
   "plays the recording",
   [](const Argument& a, Options& o, std::string&) {
     o.share.recordingFile = a.value;
     return true; }},
  {"--site", "URL", Room::share,
   "print the whole link instead: URL, \"#\", the fragment (what URL\n"
   "holds from a \"#\" on is replaced)",
   [](const Argument& a, Options& o, std::string&) { o.share.site = a.value; return true; }},
  {"--headless", nullptr, Room::program, nullptr,
   [](const Argument&, Options& o, std::string&) { return o.headless = true; }},
  {"--help", nullptr, Room::program, nullptr,
   [](const Argument&, Options& o, std::string&) { return o.help = true; }},
  {"--version", nullptr, Room::program, nullptr,
   [](const Argument&, Options& o, std::string&) { return o.version = true; }},
};
// clang-format on

const OptionRule* findRule(std::string_view name) {
  // Whole names only: a shortened option such as "--full" is unknown.
  for (const OptionRule& rule : kOptionRules)
    if (name == rule.name) return &rule;
  return nullptr;
}

// Takes in the options of both runs, so their help appears in the window's part of the usage.
bool forWindow(const OptionRule& rule) { return rule.room == Room::window || rule.room == Room::both; }

// "--scale N"
std::string withValue(const OptionRule& rule) {
  return rule.value != nullptr ? std::string(rule.name) + " " + rule.value : std::string(rule.name);
}

// The synopsis lines of one run: "[--option VALUE]" after `start`, a new line (under the first
// bracket) before a bracket that would pass the synopsis's width.
std::string synopsis(std::string_view start, const std::vector<const OptionRule*>& rules) {
  constexpr std::size_t kWidth = 82;
  constexpr std::size_t kIndent = 13;  // under the first bracket of "usage: karpo ["
  // `out` is the whole text, `line` a copy of its last line kept for measuring. "usage: karpo" is
  // 12 characters, so a blank and "[--scale N]" bring it to 24.
  std::string out(start), line(start);
  for (const OptionRule* rule : rules) {
    const std::string bracket = "[" + withValue(*rule) + "]";
    // The 1 is the blank before the bracket. A bracket is never split; it moves to the next line
    // whole.
    if (line.size() + 1 + bracket.size() > kWidth) {
      out += "\n" + std::string(kIndent, ' ') + bracket;
      line = std::string(kIndent, ' ') + bracket;
    } else {
      out += " " + bracket;
      line += " " + bracket;
    }
  }
  return out + "\n";
}

// `text` broken at its blanks into lines of at most 88 columns, each after `indent`.
std::string wrapped(const std::string& text, const std::string& indent) {
  constexpr std::size_t kColumns = 88;
  std::string out, line = indent;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    // The last word has no blank after it; `start` then passes the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // A line that holds no word yet is not broken, so a word longer than the width gets a line to
    // itself instead of leaving an empty one before it.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kColumns) {
      out += line + "\n";
      line = indent;
    }
    line += (line.size() > indent.size() ? " " : "") + word;
    start = end + 1;
  }
  // The last line is still unwritten when the loop ends.
  return out + line + "\n";
}

// "  --scale N             start at ...": the help from column 25, on a line of its own where the
// option is too long to leave room for it.
std::string helpLines(const OptionRule& rule) {
  constexpr std::size_t kHelpColumn = 24;
  std::string out = "  " + withValue(rule);
  // `help` must not be null here. The rules without help are those of Room::program, which
  // makeUsage does not pass in.
  std::string_view help = rule.help;
  // At least one blank must stay before the help. "  --scale N" has 11 characters and is padded to
  // 24; "  --renderer auto|gpu|software" has 30, so its help starts on the next line.
  if (out.size() + 1 > kHelpColumn) {
    out += "\n" + std::string(kHelpColumn, ' ');
  } else {
    out.resize(kHelpColumn, ' ');
  }
  // Each part up to a newline is followed by the indent for the next; what remains after the last
  // newline is added by the return.
  for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1))
    out += std::string(help.substr(0, end)) + "\n" + std::string(kHelpColumn, ' ');
  return out + std::string(help) + "\n";
}

std::string makeUsage() {
  std::vector<const OptionRule*> window, headless, share;
  std::string windowHelp, headlessHelp, shareHelp;
  for (const OptionRule& rule : kOptionRules) {
    if (rule.room == Room::share) {
      share.push_back(&rule);
      shareHelp += helpLines(rule);
    }
    if (forWindow(rule)) {
      window.push_back(&rule);
      windowHelp += helpLines(rule);
    }
    // Options of `both` are left out here, as their help already stands in the window's part.
    if (rule.room == Room::headless) {
      headless.push_back(&rule);
      headlessHelp += helpLines(rule);
    }
  }
  // A second pass, so that the options of both runs come after the headless runner's own in its
  // synopsis.
  for (const OptionRule& rule : kOptionRules)
    if (rule.room == Room::both) headless.push_back(&rule);
  // The rules of Room::program are in none of the lists above: --headless stands in the start of
  // its synopsis, and the line for -h, --help and --version is fixed text. A new option of that
  // kind has to be written in by hand.
  return synopsis("usage: karpo", window) + synopsis("       karpo --headless", headless) +
         "       karpo --share FILE [--site URL]\n"
         "       karpo -h | --help | --version\n"
         "\n"
         "In a window:\n" +
         windowHelp +
         "The window's scale, full screen, aspect and scaling are remembered in\n"
         "$XDG_CONFIG_HOME/karpo/karpo.conf (~/.config/karpo/) when changed in the window;\n"
         "options given here hold for this run only.\n"
         "In the game: cursor keys walk; 0 registers a name, 1-9 choose a player; 1 2 3 throw\n"
         "Gu Choki Pa, g goes on; q quits (saving the player's totals); F10 the 4:3 picture,\n"
         "Shift+F10 fit or whole scales, F11 or Alt+Enter full screen, F12 saves a picture,\n"
         "Shift+F12 starts and stops a moving picture (GIF) of the window.\n"
         "A gamepad: the d-pad or the left stick walks, A B X throw 1 2 3, Y goes on, Start is\n"
         "Enter, Back quits; at the records screen the shoulders point at a slot (the title says\n"
         "which) and the right trigger chooses it.\n"
         "karpo.conf may give an action another key (key.up = w; never a digit, never in a typed\n"
         "name) and a pad button another action (pad.a = throw-1; buttons a b x y back start\n"
         "guide left-shoulder right-shoulder left-trigger right-trigger left-stick right-stick\n"
         "dpad-up dpad-down dpad-left dpad-right). The actions:\n" +
         wrapped(actionNames(), "  ") +
         "The keys: a lower-case letter or a sign, space, up down left right enter escape tab\n"
         "backspace home end pageup pagedown insert delete f1 to f12, and shift+ before a named\n"
         "key. A key given to two actions is refused with a line saying which.\n"
         "\n"
         "Without a window (--headless):\n" +
         headlessHelp +
         "\n"
         "A recording in a link (no game is played):\n" +
         shareHelp +
         "\n"
         "Key script lines (blank lines and lines starting with # are skipped):\n"
         "  press KEY [N]         a printable character, or up down left right enter backspace\n"
         "                        space esc; N times\n"
         "  type TEXT             every character of TEXT\n"
         "  wait MS               MS milliseconds of game time pass before the next line is read\n"
         "  snapshot NAME         write the screen into DIR/NAME/, then print \"snapshot NAME\"\n"
         "  clock HH:MM:SS.CC     the clock at the first game start (before any press, type, wait)\n"
         "  records DATA          the records the recorded game began with, in base64 (- for\n"
         "                        none); before any press, type, wait; played against them\n"
         "At the end of the script the screen goes into DIR/final/. The title stays 3 s of game\n"
         "time or until a key: wait 3000 reaches the records screen without one.\n"
         "\n"
         "Exit status: 0 the game was quit (q, or SIGTERM, SIGINT, SIGHUP, SIGQUIT), 1 the records\n"
         "file failed, no window could be opened or an output could not be written, 2 a usage or\n"
         "key script error, 3 the key script ended.\n"
         "The records are kept in karpo.dat in the current directory unless --records or\n"
         "--desktop says otherwise.\n";
}

// The argument at argv[i] with its value (from "--name=value" or the next argument, which then
// advances i); nothing, with the reason in `error`, for an argument that is not a known option
// given once with the value it needs.
std::optional<Argument> readArgument(int argc, char** argv, int& i, const OptionRule*& rule,
                                     std::set<std::string>& seen, std::string& error) {
  const std::string_view arg = argv[i];
  Argument a{std::string(arg), {}};
  std::optional<std::string> value;
  // Split at the first "=", so the value may hold more of them: "--record=a=b" names the file
  // "a=b".
  if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
    a.name = std::string(arg.substr(0, eq));
    value = std::string(arg.substr(eq + 1));
  }
  // There are no free arguments: a word that was not taken as the value of the option before it
  // ends up here, and so does a single-dash option other than -h.
  if (!arg.starts_with("--") && arg != "-h") {
    error = "unexpected argument '" + std::string(arg) + "'";
    return std::nullopt;
  }
  // Done before the lookup and the test for repeats, so "-h --help" counts as the same option
  // twice.
  if (a.name == "-h") a.name = "--help";
  rule = findRule(a.name);
  if (rule == nullptr) {
    error = "unknown option '" + a.name + "'";
    return std::nullopt;
  }
  // The name alone is remembered, so "--gif=a.gif --gif b.gif" is a repeat although written in two
  // ways.
  if (!seen.insert(a.name).second) {
    error = a.name + " is given twice";
    return std::nullopt;
  }
  // An option without a value refuses "--fullscreen=yes", but leaves a following word alone; that
  // word is then refused as unexpected.
  if (rule->value == nullptr) {
    if (!value) return a;
    error = a.name + " takes no value";
    return std::nullopt;
  }
  // A next argument starting with "--" is taken for an option, so such a value has to be given
  // with "=". A single "-" is accepted, as --keys needs. Advancing `i` moves the caller's loop
  // past the value.
  if (!value && i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) value = argv[++i];
  // Refuses "--record=" as well as a missing value. parseOptions relies on this when it reads an
  // empty string as an option not given.
  if (!value || value->empty()) {
    error = a.name + " needs a value";
    return std::nullopt;
  }
  a.value = *value;
  return a;
}

}  // namespace

const char* usageText() {
  // Built at the first call and kept until the program ends, so the pointer returned stays valid
  // for the caller.
  static const std::string text = makeUsage();
  return text.c_str();
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options options;
  std::set<std::string> seen;
  std::string windowOption, headlessOption, gameOption;  // the last of each kind given
  for (int i = 1; i < argc; ++i) {
    const OptionRule* rule = nullptr;
    std::optional<Argument> a = readArgument(argc, argv, i, rule, seen, error);
    // The first bad argument ends the parsing, even when --help was given before it. The options
    // filled so far are dropped.
    if (!a || !rule->apply(*a, options, error)) return std::nullopt;
    if (rule->room == Room::window) windowOption = a->name;
    if (rule->room == Room::headless) headlessOption = a->name;
    // The rest count as playing a game, --headless and --records among them, so these cannot stand
    // beside --share. --help and --version can.
    if (rule->room != Room::share && rule->name != std::string_view("--help") &&
        rule->name != std::string_view("--version"))
      gameOption = a->name;
  }
  // The message names the last such option given: "--share a --scale 2 --record b" complains of
  // --record.
  if (!options.share.recordingFile.empty() && !gameOption.empty()) {
    error = gameOption + " plays a game; --share only makes a link";
    return std::nullopt;
  }
  // Asked after the loop, so --site may come before --share.
  if (seen.contains("--site") && options.share.recordingFile.empty()) {
    error = "--site needs --share";
    return std::nullopt;
  }
  // --records is not caught here, as an option of both runs does not set windowOption.
  if (options.headless && !windowOption.empty()) {
    error = windowOption + " is for the window, not for --headless";
    return std::nullopt;
  }
  if (!options.window.replayFile.empty() && !options.window.recordFile.empty()) {
    error = "--replay plays a recording; it cannot be recorded again with --record";
    return std::nullopt;
  }
  if (options.window.resume && !options.window.replayFile.empty()) {
    error = "--resume goes on with a game of your own; it cannot watch a recording with --replay";
    return std::nullopt;
  }
  // The opposite case: without --headless the window would open and options such as --keys would
  // have no effect, so they are refused.
  if (!options.headless && !headlessOption.empty()) {
    error = headlessOption + " needs --headless";
    return std::nullopt;
  }
  const HeadlessOptions& run = options.headlessRun;
  // `seen` is asked instead of the stored number, so that "--from 0" needs --gif too.
  for (const char* cut : {"--from", "--to"})
    if (seen.contains(cut) && run.gifFile.empty()) {
      error = std::string(cut) + " needs --gif";
      return std::nullopt;
    }
  // Equal moments are refused as well: "--from 500 --to 500" would cover no time.
  if (run.gifTo && *run.gifTo <= run.gifFrom) {
    error = "--to " + std::to_string(*run.gifTo) + " must come after --from " + std::to_string(run.gifFrom);
    return std::nullopt;
  }
  return options;
}

}  // namespace karpo
