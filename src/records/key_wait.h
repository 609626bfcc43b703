// Waiting for one of a few keys on the records screen and the final results.
#pragma once

#include "core/game.h"
#include "core/pacing.h"

namespace karpo {

// Polls until a key that `wanted` accepts comes; every other key is read and dropped. The key stays
// in lastKey.
template <class Wanted>
const KeyText& waitForKey(Game& game, Wanted wanted) {
  for (;;) {
    game.state.lastKey = game.display.pollKey();
    if (game.state.lastKey.empty()) {
      game.display.idleUntilKey(kIdlePollMs);
      continue;
    }
    if (wanted(game.state.lastKey)) return game.state.lastKey;
  }
}

inline bool isSlotDigit(const KeyText& key) {
  return key.bytes().size() == 1 && key.bytes()[0] >= '1' && key.bytes()[0] <= '9';
}

}  // namespace karpo
