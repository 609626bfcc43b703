// The real-time host's words to the player.
#include "host/shared/player_words.h"

#include <cstdio>

#include "host/shared/printable.h"
#include "host/shared/real_time_host.h"

namespace karpo {

std::string replayWords(const ReplayState& state) {
  if (!state.watching) return "replay over: playing on";
  char speed[16];
  if (state.speed >= 1) {
    std::snprintf(speed, sizeof speed, "%gx", state.speed);
  } else {
    std::snprintf(speed, sizeof speed, "1/%gx", 1 / state.speed);
  }
  return std::string("replay ") + speed + (state.paused ? ", paused" : "") +
         " (Space pause, + - speed, Esc stop)";
}

std::string refusedTextWords(std::string_view characters) {
  return printable(characters) + " cannot be typed in a name";
}

std::string replayFailedWords(std::string_view why) {
  return "the recording cannot be watched on: " + std::string(why);
}

}  // namespace karpo
