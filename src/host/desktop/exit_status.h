// How the program ends, for every host: the exit statuses and the one form of a failure's line on
// standard error.
#pragma once

#include "shell/session.h"

namespace karpo {

enum ExitStatus : int {
  kExitQuit = 0,         // the game ended by its own quit
  kExitFailure = 1,      // a records file failure, no display, an unwritable file of the host's
  kExitUsage = 2,        // a usage error
  kExitScriptEnded = 3,  // a headless key script ended first
};

// Says a failure on standard error ("karpo: ..."), nothing after a quit; returns the exit status.
int finishGame(const GameEnd& end);

}  // namespace karpo
