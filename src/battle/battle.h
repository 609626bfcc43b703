// The janken battle: its screen, the spinning hand, the throws, judging and tallies.
#pragma once

#include "shell/game.h"

namespace karpo {

enum class Hand { gu = 1, choki = 2, pa = 3 };
enum class Outcome { draw, lost, won };

// Draws the battle screen and runs the throw loop until the battle is decided; returns Screen::startFloor.
Screen runBattle(Game& game);
void showHand(Game& game, int hand, int x);
// Judges the throw of state.roll against state.playerHand, marks and counts it and waits for "g".
// Returns true when the battle is over (the totals then hold its counts).
bool judgeThrow(Game& game);
// The judging table: computer's hand against the player's.
Outcome judge(int computerHand, int playerHand);

}  // namespace karpo
