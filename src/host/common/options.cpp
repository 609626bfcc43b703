// The command line of karpo.
#include "host/common/options.h"

#include <charconv>
#include <set>
#include <string_view>

#include "host/common/clock_text.h"

namespace karpo {

namespace {

// The usage text spells out this limit itself, so the two must change together.
constexpr int kLargestScale = 8;

// Serves twice in parseOptions: to recognise a name and to decide whether a value must follow. A
// new option with a value needs an entry here as well as its own branch there.
bool takesValue(std::string_view name) {
  return name == "--scale" || name == "--aspect" || name == "--record" || name == "--keys" ||
         name == "--clock" || name == "--snapshot" || name == "--scaling" || name == "--renderer" ||
         name == "--records";
}

// --records is in neither this group nor the headless one, because it is accepted in both modes.
bool isWindowOption(std::string_view name) {
  return name == "--scale" || name == "--fullscreen" || name == "--aspect" || name == "--record" ||
         name == "--scaling" || name == "--renderer" || name == "--desktop";
}

// Options that are refused unless --headless is given too.
bool isHeadlessOption(std::string_view name) {
  return name == "--keys" || name == "--clock" || name == "--snapshot";
}

}  // namespace

// The adjacent literals join into one string that lives as long as the program, so the caller must
// not free it.
const char* usageText() {
  return "usage: karpo [--scale N] [--fullscreen] [--aspect 1:1|4:3] [--scaling fit|integer]\n"
         "             [--renderer auto|gpu|software] [--record FILE] [--records FILE]\n"
         "             [--desktop]\n"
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

// Reads the arguments from left to right and stops at the first mistake, with error set and
// nothing returned. On success error is left untouched. Values are checked as they are met, but
// clashes between the two modes only after the loop. No file is opened here.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options options;
  // Holds the names after -h has become --help, so "-h --help" counts as the same option given
  // twice.
  std::set<std::string> seen;
  bool windowOptionSeen = false;
  // The last headless option met, kept for the message; empty means there was none.
  std::string headlessOptionSeen;
  std::string windowOptionName;

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string name(arg);
    std::optional<std::string> value;
    // Splits at the first equals sign only, so "--keys=a=b" gives the name --keys and the value
    // "a=b". Without a sign, value stays unset, which differs from the empty value of "--keys=".
    if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = std::string(arg.substr(0, eq));
      value = std::string(arg.substr(eq + 1));
    }
    // Words without two dashes are refused here, a lone "-" included. As a separate value, "--keys
    // -" still works, because the value is consumed further down and never reaches this test.
    if (!arg.starts_with("--") && arg != "-h") {
      error = "unexpected argument '" + std::string(arg) + "'";
      return std::nullopt;
    }
    // Done before the checks below, so they deal with the long name alone.
    if (name == "-h") name = "--help";
    const bool known = takesValue(name) || name == "--fullscreen" || name == "--headless" ||
                       name == "--help" || name == "--version" || name == "--desktop";
    if (!known) {
      error = "unknown option '" + name + "'";
      return std::nullopt;
    }
    // insert reports false when the name is already in the set. A repeated option is an error even
    // with the same value.
    if (!seen.insert(name).second) {
      error = name + " is given twice";
      return std::nullopt;
    }
    if (takesValue(name)) {
      if (!value) {
        // A following word that starts with two dashes is taken for the next option, so "--keys
        // --clock" reports a missing value. A file name of that kind has to be written as
        // "--keys=--name".
        if (i + 1 >= argc || (std::string_view(argv[i + 1]).starts_with("--"))) {
          error = name + " needs a value";
          return std::nullopt;
        }
        // Moves the loop index too, so the value is not read again as an argument.
        value = argv[++i];
      }
      // Catches both "--keys=" and a quoted empty argument.
      if (value->empty()) {
        error = name + " needs a value";
        return std::nullopt;
      }
    } else if (value) {
      // Refuses "--fullscreen=1", and "--fullscreen=" as well, since an empty value is still a
      // value.
      error = name + " takes no value";
      return std::nullopt;
    }
    if (isWindowOption(name)) {
      // Only noted here, because --headless may still follow. With several window options the
      // message names the last one.
      windowOptionSeen = true;
      windowOptionName = name;
    }
    if (isHeadlessOption(name)) headlessOptionSeen = name;

    if (name == "--help") {
      // Parsing goes on after this, so a mistake later on the line still wins over the help.
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--headless") {
      options.headless = true;
    } else if (name == "--fullscreen") {
      options.window.fullscreen = true;
      // The flag tells a setting given on the command line from a default that merely has the same
      // value. Scale, aspect and scaling carry one too.
      options.window.fullscreenGiven = true;
    } else if (name == "--desktop") {
      options.window.desktop = true;
    } else if (name == "--records") {
      // Stored for both modes, since the mode may not be known yet when this option is read.
      options.window.recordsFile = *value;
      options.headlessRun.recordsFile = *value;
    } else if (name == "--scale") {
      int scale = 0;
      // from_chars takes no leading blank or plus sign and reports overflow through ec. It stops
      // at the first character that is no digit, so the end must be compared too: "2x" reads as 2
      // but leaves the x, and is refused.
      auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), scale);
      if (ec != std::errc() || end != value->data() + value->size() || scale < 1 ||
          scale > kLargestScale) {
        error = "--scale wants a whole number from 1 to " + std::to_string(kLargestScale) +
                ", not '" + *value + "'";
        return std::nullopt;
      }
      options.window.scale = scale;
      options.window.scaleGiven = true;
    } else if (name == "--aspect") {
      if (*value == "1:1") {
        options.window.aspect = Aspect::square;
      } else if (*value == "4:3") {
        options.window.aspect = Aspect::fourThree;
      } else {
        error = "--aspect wants 1:1 or 4:3, not '" + *value + "'";
        return std::nullopt;
      }
      options.window.aspectGiven = true;
    } else if (name == "--scaling") {
      if (*value == "fit") {
        options.window.scaling = Scaling::fit;
      } else if (*value == "integer") {
        options.window.scaling = Scaling::integer;
      } else {
        error = "--scaling wants fit or integer, not '" + *value + "'";
        return std::nullopt;
      }
      options.window.scalingGiven = true;
    } else if (name == "--renderer") {
      if (*value == "auto") {
        options.window.renderer = RendererChoice::automatic;
      } else if (*value == "gpu") {
        options.window.renderer = RendererChoice::gpu;
      } else if (*value == "software") {
        options.window.renderer = RendererChoice::software;
      } else {
        error = "--renderer wants auto, gpu or software, not '" + *value + "'";
        return std::nullopt;
      }
    } else if (name == "--record") {
      // This is the key script to write; recordsFile, one letter longer, is where the records are
      // kept.
      options.window.recordFile = *value;
    } else if (name == "--keys") {
      options.headlessRun.keysFile = *value;
    } else if (name == "--clock") {
      // Parsed only to refuse a bad value early. The text itself is stored, so whoever uses it
      // parses it again.
      if (!parseClockText(*value)) {
        error = "--clock wants HH:MM:SS.CC, not '" + *value + "'";
        return std::nullopt;
      }
      options.headlessRun.clock = *value;
      options.headlessRun.clockGiven = true;
    } else if (name == "--snapshot") {
      options.headlessRun.snapshotDir = *value;
    }
  }
  // Checked after the loop so that the order of the arguments does not matter: "--scale 2
  // --headless" and "--headless --scale 2" fail alike.
  if (options.headless && windowOptionSeen) {
    error = windowOptionName + " is for the window, not for --headless";
    return std::nullopt;
  }
  // The reverse case: "--keys FILE" alone is an error and does not switch to headless by itself.
  if (!options.headless && !headlessOptionSeen.empty()) {
    error = headlessOptionSeen + " needs --headless";
    return std::nullopt;
  }
  return options;
}

}  // namespace karpo
