// The headless runner: keys from a script, virtual time, snapshots to files.
#pragma once

#include "host/desktop/options.h"

namespace karpo {

// Plays the game with no window; returns the exit status: 0 the game quit, 3 the script ended,
// 1 a records file failure, 2 a usage error (a bad clock or an unreadable key script).
int runHeadless(const HeadlessOptions& options);

}  // namespace karpo
