// What sets the five floors apart: two palette colours, the enemies' starts, the side of the stairs.
#pragma once

namespace karpo {

enum class StairsSide { right, bottom };

struct FloorLayout {
  int floor;
  int rockColour;      // palette entry 12
  int corridorColour;  // palette entry 0
  int enemyAX, enemyAY;
  int enemyBX, enemyBY;
  StairsSide stairs;
};

// The layout of floor 1..5.
const FloorLayout& floorLayout(int floor);

}  // namespace karpo
