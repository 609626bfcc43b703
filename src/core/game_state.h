// The one record of play variables, read and written by every screen of the game. Its numbers are
// single-precision reals holding whole numbers, compared exactly; its texts are Shift-JIS bytes.
#pragma once

#include <string>

#include "display/key_text.h"

namespace karpo {

// What `contact` holds: the enemies met on this floor, added up (A counts 1, B counts 2), and the
// stairs taken once both are beaten.
namespace contact {
inline constexpr float none = 0;
inline constexpr float enemyA = 1;
inline constexpr float enemyB = 2;
inline constexpr float both = 3;
inline constexpr float stairs = 4;
}  // namespace contact

// Where the player stands at the start of a game, of every floor, and of a floor begun afresh after
// a lost battle.
inline constexpr float kStartX = 25, kStartY = 25;

struct GameState {
  float floor = 0;        // 1..5; 6 only between the stairs of floor 5 and the final results
  float contact = 0;      // enemies met on this floor: 0 none, 1 A, 2 B, 3 both, 4 on the stairs
  float contactStep = 0;  // what the last encounter added to contact, 1 or 2
  float playerX = 0, playerY = 0;
  float enemyAX = 0, enemyAY = 0, enemyBX = 0, enemyBY = 0;  // (0, 0) for an enemy beaten here
  float stairsX = 0, stairsY = 0;
  float roll = 0;  // 1..30 in the main loop; the computer's hand in a battle
  float probe1 = 0, probe2 = 0;
  KeyText lastKey;
  float slotNumber = 0;    // 1..9
  std::string playerName;  // the 20 bytes of the name field as stored
  float totalWins = 0, totalLosses = 0;
  float battleWins = 0, battleLosses = 0;
  float playerHand = 0;  // 1 Gu, 2 Choki, 3 Pa

  void putPlayerAtStart() {
    playerX = kStartX;
    playerY = kStartY;
  }
};

// Every field of GameState with its name, in the order of the record: the one list of them that the
// snapshots (state.json) and their tests go by. `visit(name, field)` gets a float for the numbers, the
// KeyText lastKey and the string playerName. A field added to the record is added here.
template <class State, class Visit>  // State: GameState or const GameState
void forEachGameStateField(State& s, Visit&& visit) {
  visit("floor", s.floor);
  visit("contact", s.contact);
  visit("contactStep", s.contactStep);
  visit("playerX", s.playerX);
  visit("playerY", s.playerY);
  visit("enemyAX", s.enemyAX);
  visit("enemyAY", s.enemyAY);
  visit("enemyBX", s.enemyBX);
  visit("enemyBY", s.enemyBY);
  visit("stairsX", s.stairsX);
  visit("stairsY", s.stairsY);
  visit("roll", s.roll);
  visit("probe1", s.probe1);
  visit("probe2", s.probe2);
  visit("lastKey", s.lastKey);
  visit("slotNumber", s.slotNumber);
  visit("playerName", s.playerName);
  visit("totalWins", s.totalWins);
  visit("totalLosses", s.totalLosses);
  visit("battleWins", s.battleWins);
  visit("battleLosses", s.battleLosses);
  visit("playerHand", s.playerHand);
}

}  // namespace karpo
