// The game's flow: the start-up with its title, and the one loop that runs every step of the game.
#pragma once

#include "core/game.h"
#include "shell/session.h"

namespace karpo {

// The title screen: drawn and shown on page 1, then drawing goes on to the hidden page 0.
void showTitle(Game& game);
// Fresh state, title, sprite bank, palette, backdrop, seeding, the title held in view until its time
// is up or a key comes; Step::selectPlayer.
Step startUp(Game& game);

// Runs one step and returns the one that comes next.
Step runStep(Game& game, Step step);

// One turn of the game's loop (GameSession::step): runs `step` and returns the next. A quit request
// (window closed, a signal) abandons the running step and quits in order. A records file failure is
// shown on the text layer, told in `end`, and ends the game.
Step takeTurn(Game& game, Step step, GameEnd& end);

// The credit line of the title screen, at row 24, column 65.
inline constexpr const char* kTitleCredit = "(C) karpo devs";

}  // namespace karpo
