// The icon drawn from the walking figure.
#include "host/desktop/icon.h"

#include "pictures/pictures.h"
#include "records/records_copy.h"
#include "shell/session.h"

namespace karpo {

// Draws the walking figure's sprite `scale` times as large into an ARGB picture, using a session
// made just to fill the sprite bank and set the palette. `scale` must be at least 1, as the loops
// divide by it.
IconPicture drawIcon(int scale) {
  RecordsCopy noRecords;  // the icon is drawn, no game played
  GameSession session(noRecords);
  Display& display = session.display();
  display.selectPages(0, 1);
  buildSpriteBank(session.game());
  display.applyStandardPalette();
  const BlockImage& figure = session.game().sprites[PictureId::playerWalk];

  IconPicture icon;
  icon.width = figure.width * scale;
  icon.height = figure.height * scale;
  icon.argb.assign(static_cast<std::size_t>(icon.width) * icon.height, 0);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) {
      // At scale 2, columns 6 and 7 both read sprite column 3.
      const int index = figure.at(x / scale, y / scale);
      if (index == 0) continue;
      icon.argb[static_cast<std::size_t>(y) * icon.width + x] = pixelOfColour(display.paletteEntry(index));
    }
  return icon;
}

}  // namespace karpo
