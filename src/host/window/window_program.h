// The window program: the remembered settings, the records' and pictures' places, the recorder and
// the window host put together.
#pragma once

#include "host/desktop/options.h"

namespace karpo {

// Plays the game in a window; returns the exit status (1 with one clear line on stderr when no
// display is available).
int runWindow(const WindowOptions& given);

}  // namespace karpo
