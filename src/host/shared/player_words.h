// What the real-time host says to the player, in the same words in the window (its title) and the
// page (its status line).
#pragma once

#include <string>
#include <string_view>

namespace karpo {

struct ReplayState;
class Controls;

// How a recording watched stands: "replay 2x, paused (Space pause, + - speed, Esc stop)", and
// once it has ended "replay over: playing on" (against the player's own records) or "replay over:
// playing on, not saved" (against a copy of them).
std::string replayWords(const ReplayState& state);

// Said once when the player's keys take over a watched game that plays against a copy: that it is
// not saved, and how to keep such a game.
std::string notSavedWords();

// A recording that ended with the game's own quit: its last picture stays until the viewer leaves
// (the window) or starts a game (the page).
std::string replayQuitWords();

// A game that ended before its time is back where it was.
std::string resumedWords();

// Typed characters no name can hold: "ë cannot be typed in a name".
std::string refusedTextWords(std::string_view characters);

// A recording that could not be read on: "the recording cannot be watched on: " and why.
std::string replayFailedWords(std::string_view why);

// The slot a pad points at on the records screen: "the pad points at slot 3 (right-trigger chooses
// it)", the button the player's controls give the choice.
std::string padPointsAtWords(int slot, const Controls& controls);

}  // namespace karpo
