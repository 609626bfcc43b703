// The janken battle: its screen, the spinning hand, the throws, judging and tallies.
#pragma once

#include "core/game.h"

namespace karpo {

// A janken hand as the game holds it: 1 Gu (rock), 2 Choki (scissors), 3 Pa (paper). Gu beats
// Choki, Choki beats Pa, Pa beats Gu.
namespace hand {
inline constexpr int gu = 1;
inline constexpr int choki = 2;
inline constexpr int pa = 3;
}  // namespace hand
enum class Outcome { draw, lost, won };

// Draws the battle screen and runs the throw loop until the battle is decided; returns Step::startFloor.
Step runBattle(Game& game);
void showHand(Game& game, int thrown, int x);
// Judges the throw of state.roll against state.playerHand, marks and counts it and waits for "g".
// Returns true when the battle is over (the totals then hold its counts).
bool judgeThrow(Game& game);
// The judging table: computer's hand against the player's.
Outcome judge(int computerHand, int playerHand);

}  // namespace karpo
