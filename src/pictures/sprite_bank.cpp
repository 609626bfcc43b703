// Building the sprite bank at every game start and laying the brick backdrop.
#include "pictures/picture_tables.h"
#include "pictures/pictures.h"

namespace karpo {

void buildSpriteBank(Game& game) {
  Display& display = game.display;
  for (const PicturePlacement& layout : picturePlacements()) {
    // Every pixel of the table is written, 0 included, so nothing of the picture before survives.
    for (int row = 0; row < layout.table.rows; ++row) {
      int column = 0;
      for (const char* p = layout.table.lines[row]; *p != '\0'; ++p) {
        const int pixelColour = pictureDigit(*p);
        if (pixelColour < 0) continue;
        display.setPixel(layout.drawX + column, layout.drawY + row, pixelColour);
        ++column;
      }
    }
    game.sprites[layout.id] =
        display.captureBlock(layout.captureX1, layout.captureY1, layout.captureX2, layout.captureY2);
  }
}

void drawBackdrop(Game& game) {
  Display& display = game.display;
  display.clearScreen(ClearMode::graphics);
  const BlockImage& brick = game.sprites[PictureId::brickTile];
  for (int y = 2; y <= 390; y += 15)
    for (int x = 2; x <= 630; x += 15) display.stampBlock(x, y, brick);
  display.drawBox(1, 1, 633, 393, 6, BoxStyle::outline);
  display.drawBox(634, 0, 639, 399, 15, BoxStyle::filled);
  display.drawBox(0, 394, 639, 399, 15, BoxStyle::filled);
}

}  // namespace karpo
