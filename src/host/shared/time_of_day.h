// Time of day arithmetic for the hosts' clocks: a start time plus the game time that has passed.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace karpo {

// The clock `elapsedMs` milliseconds after `start` (negative goes back), going round at midnight.
TimeOfDay clockAfter(const TimeOfDay& start, std::int64_t elapsedMs);

}  // namespace karpo
