// The time of day as the command line and the key scripts write it: HH:MM:SS.CC.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "display/display.h"

namespace karpo {

// "HH:MM:SS.CC" with two digits each, hours 00-23, minutes and seconds 00-59, hundredths 00-99;
// nothing for any other text.
std::optional<TimeOfDay> parseClockText(std::string_view text);
// The same form back: "09:05:03.07".
std::string clockText(const TimeOfDay& time);

}  // namespace karpo
