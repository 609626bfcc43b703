// The five floors: one corridor around a block of rock, a stairs notch, two enemies.
#include "core/playfield.h"
#include "dungeon/dungeon.h"
#include "dungeon/floor_layout.h"

namespace karpo {

const FloorLayout& floorLayout(int floor) {
  static const FloorLayout layouts[] = {
      {1, 567, 1, 480, 25, 480, 270, StairsSide::right},
      {2, 105, 288, 280, 270, 480, 270, StairsSide::bottom},
      {3, 577, 770, 70, 25, 480, 270, StairsSide::right},
      {4, 835, 16, 280, 270, 480, 270, StairsSide::bottom},
      {5, 561, 1025, 70, 25, 25, 70, StairsSide::right},
  };
  if (floor < 1) floor = 1;
  if (floor > 5) floor = 5;
  return layouts[floor - 1];
}

void parkMetEnemies(Game& game) {
  GameState& s = game.state;
  if (s.contact == contact::enemyA || s.contact == contact::both) s.enemyAX = s.enemyAY = 0;
  if (s.contact == contact::enemyB || s.contact == contact::both) s.enemyBX = s.enemyBY = 0;
}

namespace {

// A stairs notch: two clearings in colour 0, the stairs picture beside the opening, and the one
// player position that takes the stairs.
struct StairsNotch {
  int clear1[4];
  int clear2[4];
  int pictureX, pictureY;
  float stairsX, stairsY;
};
constexpr StairsNotch kRightNotch{{400, 172, 425, 197}, {385, 182, 399, 197}, 385, 182, 401, 173};
constexpr StairsNotch kBottomNotch{{348, 208, 373, 235}, {333, 220, 347, 235}, 333, 220, 349, 209};

void cutStairs(Game& game, const StairsNotch& notch) {
  Display& display = game.display;
  display.drawBox(notch.clear1[0], notch.clear1[1], notch.clear1[2], notch.clear1[3], 0, BoxStyle::filled);
  display.drawBox(notch.clear2[0], notch.clear2[1], notch.clear2[2], notch.clear2[3], 0, BoxStyle::filled);
  display.stampBlock(notch.pictureX, notch.pictureY, game.sprites[PictureId::stairsPicture]);
  game.state.stairsX = notch.stairsX;
  game.state.stairsY = notch.stairsY;
}

}  // namespace

void cutStairsRight(Game& game) { cutStairs(game, kRightNotch); }
void cutStairsBottom(Game& game) { cutStairs(game, kBottomNotch); }

void setUpFloor(Game& game) {
  Display& display = game.display;
  GameState& s = game.state;
  const FloorLayout& layout = floorLayout(static_cast<int>(s.floor));

  display.resetPalette();
  display.applyStandardPalette();
  display.setPaletteEntry(12, layout.rockColour);
  display.setPaletteEntry(0, layout.corridorColour);

  clearPlayfield(display);
  // The block: 11 rows of 23 rock stamps, row by row from the top; the playfield is clear, so each
  // 15 x 15 cell holds the pattern once.
  const BlockImage& rock = game.sprites[PictureId::rockBlock];
  for (int y = 70; y <= 230; y += 15)
    for (int x = 80; x <= 420; x += 15) display.stampBlock(x, y, rock);

  s.enemyAX = layout.enemyAX;
  s.enemyAY = layout.enemyAY;
  s.enemyBX = layout.enemyBX;
  s.enemyBY = layout.enemyBY;
  parkMetEnemies(game);

  if (layout.stairs == StairsSide::right)
    cutStairsRight(game);
  else
    cutStairsBottom(game);
}

}  // namespace karpo
