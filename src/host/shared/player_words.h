// What the real-time host says to the player, in the same words in the window (its title) and the
// page (its status line).
#pragma once

#include <string>
#include <string_view>

namespace karpo {

struct ReplayState;

// How a recording watched stands: "replay 2x, paused (Space pause, + - speed, Esc stop)", and
// "replay over: playing on" once it has ended.
std::string replayWords(const ReplayState& state);

// Typed characters no name can hold: "ë cannot be typed in a name".
std::string refusedTextWords(std::string_view characters);

// A recording that could not be read on: "the recording cannot be watched on: " and why.
std::string replayFailedWords(std::string_view why);

}  // namespace karpo
