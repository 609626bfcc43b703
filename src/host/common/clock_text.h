// The time of day the headless runner's clock starts from, written HH:MM:SS.CC.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "display/display.h"
#include "core/time_of_day.h"

namespace karpo {

// "HH:MM:SS.CC" with two digits each, hours 00-23, minutes and seconds 00-59, hundredths 00-99;
// nothing for any other text.
std::optional<TimeOfDay> parseClockText(std::string_view text);

}  // namespace karpo
