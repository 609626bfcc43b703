// The real-time host's words to the player.
#include "host/shared/player_words.h"

#include <cstdio>

#include "host/shared/controls.h"
#include "host/shared/printable.h"
#include "host/shared/real_time_host.h"

namespace karpo {

// Builds the player's messages as plain strings from the state handed in, and keeps nothing. In
// replayWords a recorded quit comes first, ahead of the watching and kept flags, and only a replay
// still running reaches the speed text. There %g drops needless zeros, and speeds below 1 are
// written as fractions: 2 gives "2x", 0.25 gives "1/4x".
std::string replayWords(const ReplayState& state) {
  if (state.quit) return replayQuitWords();
  if (!state.watching) return state.kept ? "replay over: playing on" : "replay over: playing on, not saved";
  char speed[16];
  if (state.speed >= 1) {
    std::snprintf(speed, sizeof speed, "%gx", state.speed);
  } else {
    std::snprintf(speed, sizeof speed, "1/%gx", 1 / state.speed);
  }
  return std::string("replay ") + speed + (state.paused ? ", paused" : "") +
         " (Space pause, + - speed, Esc stop)";
}

std::string notSavedWords() {
  return "a watched game plays against a copy of the records and is not saved; "
         "karpo --replay FILE --records karpo.dat plays one on in your own records";
}

std::string replayQuitWords() { return "replay over: the recorded game quit here"; }

std::string resumedWords() { return "the game goes on where it was"; }

std::string refusedTextWords(std::string_view characters) {
  return printable(characters) + " cannot be typed in a name";
}

std::string replayFailedWords(std::string_view why) {
  return "the recording cannot be watched on: " + std::string(why);
}

std::string padPointsAtWords(int slot, const Controls& controls) {
  // The records screen's choice by the pad: its digit comes with the button that chooses.
  std::string chooses;
  // Stops at the first button, in button order, that has the choosing action. With no such button
  // the string stays empty and the message ends after the slot number.
  for (int b = 0; b < kPadButtons && chooses.empty(); ++b)
    if (controls.actionOfButton(static_cast<PadButton>(b)) == Action::slotChoose)
      chooses = " (" + std::string(padButtonName(static_cast<PadButton>(b))) + " chooses it)";
  return "the pad points at slot " + std::to_string(slot) + chooses;
}

}  // namespace karpo
