// Waiting for keys: a screen that only waits polls, and between polls lets the host sleep until a key
// comes.
#pragma once

#include "core/game.h"
#include "core/pacing.h"

namespace karpo {

// Polls until a key comes and returns it; it stays in lastKey.
inline const KeyText& nextKey(Game& game) {
  for (;;) {
    game.state.lastKey = game.display.pollKey();
    if (!game.state.lastKey.empty()) return game.state.lastKey;
    game.display.idleUntilKey(kIdlePollMs);
  }
}

// Polls until a key that `wanted` accepts comes; every other key is read and dropped. The key stays
// in lastKey.
template <class Wanted>
const KeyText& waitForKey(Game& game, Wanted wanted) {
  for (;;)
    if (const KeyText& key = nextKey(game); wanted(key)) return key;
}

}  // namespace karpo
