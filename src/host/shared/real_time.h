// The machine's own clocks, for the hosts that play in real time.
#pragma once

#include "display/display.h"

namespace karpo {

// Milliseconds of a steady clock, for pacing.
double steadyMilliseconds();

// The local time of day now, with hundredths.
TimeOfDay localTimeOfDay();

}  // namespace karpo
