// The nine pictures of the game, drawn from their tables pixel by pixel on page 0 at every game start
// and captured as block images.
#pragma once

#include <array>

#include "display/display.h"

namespace karpo {

enum class PictureId {
  playerPose,
  playerWalk,
  brickTile,
  enemyFigure,
  rockBlock,
  stairsPicture,
  handGu,
  handChoki,
  handPa,
};
inline constexpr int kPictureCount = 9;

struct SpriteBank {
  std::array<BlockImage, kPictureCount> images;
  const BlockImage& operator[](PictureId id) const { return images[static_cast<int>(id)]; }
  BlockImage& operator[](PictureId id) { return images[static_cast<int>(id)]; }
};

}  // namespace karpo
