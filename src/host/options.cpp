// The command line of karpo. (First cut; the headless runner's work completes it.)
#include "host/options.h"

namespace karpo {

const char* usageText() { return "usage: karpo [--headless [--keys FILE] [--clock HH:MM:SS.CC] [--snapshot DIR]]\n"; }

std::optional<Options> parseOptions(int, char**, std::string&) { return Options{}; }

}  // namespace karpo
