// karpo: a janken dungeon in five basement floors.
#include <cstdio>

#include "host/headless/headless_runner.h"
#include "host/common/options.h"
#include "host/common/printable.h"
#include "host/common/process_start.h"
#include "host/window/sdl_window.h"

int main(int argc, char** argv) {
  karpo::prepareProcess();
  std::string error;
  auto options = karpo::parseOptions(argc, argv, error);
  if (!options) {
    karpo::tell(error);
    std::fputs(karpo::usageText(), stderr);
    return 2;
  }
  if (options->help) {
    std::fputs(karpo::usageText(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("karpo %s\n", KARPO_VERSION);
    return 0;
  }
  if (options->headless) return karpo::runHeadless(options->headlessRun);
  return karpo::runWindow(options->window);
}
