// The command line of karpo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/display.h"
#include "host/shared/picture_layout.h"
#include "host/shared/scripted_keys.h"

namespace karpo {

// --renderer: how the picture reaches the screen. gpu: through SDL's renderer; software: the
// window's own surface, only the changed rectangles sent; auto (default) chooses at start.
enum class RendererChoice { automatic, gpu, software };

struct WindowOptions {
  int scale = 2;                   // --scale N: the starting whole scale
  std::optional<WindowSize> size;  // the remembered window's size: wins over the scale
  bool firstWindow = false;        // no scale given or remembered: the largest window that fits
  bool fullscreen = false;         // --fullscreen
  Aspect aspect = Aspect::square;  // --aspect
  Scaling scaling = Scaling::fit;  // --scaling
  RendererChoice renderer = RendererChoice::automatic;  // --renderer
  std::string recordFile;                               // --record FILE: write the keys taken as a key script
  std::string replayFile;   // --replay FILE|LINK: watch a key script, from a file or a link
  bool resume = false;      // --resume: the game a closed window or a signal ended goes on where it was
  std::string recordsFile;  // --records FILE; empty: karpo.dat here, or the desktop's
  bool desktop = false;     // --desktop: records and pictures in the desktop's places
  // Which settings the command line gave: those win over the remembered ones for this run.
  bool scaleGiven = false, fullscreenGiven = false, aspectGiven = false, scalingGiven = false;
};

struct HeadlessOptions {
  std::string keysFile = "-";                      // --keys FILE; "-" is standard input
  std::string recordsFile = "karpo.dat";           // --records FILE
  TimeOfDay clock = kScriptClockWithoutClockLine;  // --clock HH:MM:SS.CC, or the script's clock line
  bool clockGiven = false;                         // --clock was given: it wins over the script's clock line
  std::string snapshotDir;                         // --snapshot DIR; empty: no snapshots
  std::string gifFile;                             // --gif OUT.gif: a moving picture of the run
  std::int64_t gifFrom = 0;                        // --from MS: the clip's first moment of game time
  std::optional<std::int64_t> gifTo;               // --to MS: its end; none: the end of the run
};

struct ShareOptions {
  std::string recordingFile;  // --share FILE: the recording to put in a link; empty: none
  std::string site;           // --site URL: the page the link opens; empty: the fragment alone
};

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  WindowOptions window;
  HeadlessOptions headlessRun;
  ShareOptions share;  // --share: print a recording's link, no game
};

// Parses argv; on a usage error returns nothing and puts the reason in `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();

}  // namespace karpo
