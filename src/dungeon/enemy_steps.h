// Which enemy tries which step, by the enemies met on the floor and the pass's roll.
#pragma once

#include <optional>

#include "dungeon/dungeon.h"

namespace karpo {

struct EnemyStep {
  Enemy enemy;
  Direction direction;
  bool operator==(const EnemyStep&) const = default;
};

// Nothing when no enemy moves in this pass.
std::optional<EnemyStep> enemyStepFor(float met, float roll);

}  // namespace karpo
