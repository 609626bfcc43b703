// karpo: a janken dungeon in five basement floors.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/desktop/options.h"
#include "host/desktop/process_start.h"
#include "host/desktop/share_link.h"
#include "host/headless/headless_runner.h"
#include "host/shared/printable.h"
#include "host/window/window_program.h"

namespace {

// --help and --version: the text on standard output; status 1 when it cannot be written there.
int answer(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (std::fflush(stdout) == 0 && written) return 0;
  karpo::sayOnStderr(std::string("standard output: ") + std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  karpo::prepareProcess();
  std::string error;
  auto options = karpo::parseOptions(argc, argv, error);
  if (!options) {
    karpo::sayOnStderr(error);
    std::fputs("try 'karpo --help'\n", stderr);
    return 2;
  }
  if (options->help) return answer(karpo::usageText());
  if (options->version) return answer(std::string("karpo ") + KARPO_VERSION + "\n");
  if (!options->share.recordingFile.empty()) return karpo::runShare(options->share);
  if (options->headless) return karpo::runHeadless(options->headlessRun);
  return karpo::runWindow(options->window);
}
