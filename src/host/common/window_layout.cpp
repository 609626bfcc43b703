// The picture's place and scale in the window.
#include "host/common/window_layout.h"

#include <algorithm>

#include "display/display.h"

namespace karpo {

namespace {

constexpr int kTallHeight = 480;  // the 4:3 picture's height at scale 1

int pictureHeight(Aspect aspect) { return aspect == Aspect::fourThree ? kTallHeight : kPageHeight; }

}  // namespace

PictureLayout layoutPicture(int outputWidth, int outputHeight, Aspect aspect) {
  PictureLayout layout;
  const int unitHeight = pictureHeight(aspect);
  layout.scale = std::max(1, std::min(outputWidth / kPageWidth, outputHeight / unitHeight));
  layout.width = kPageWidth * layout.scale;
  layout.height = unitHeight * layout.scale;
  if (aspect == Aspect::fourThree) {
    // The smallest whole row repeat that reaches 480 s rows: ceil(480 s / 400) = ceil(6 s / 5).
    layout.rowRepeat = (6 * layout.scale + 4) / 5;
    layout.smooth = layout.rowRepeat * kPageHeight != layout.height;
  } else {
    layout.rowRepeat = layout.scale;
  }
  // Centred; an odd remainder leaves the extra pixel on the right and at the bottom. A window
  // smaller than the picture cuts it evenly on both sides.
  layout.x = (outputWidth - layout.width) / 2;
  layout.y = (outputHeight - layout.height) / 2;
  if (outputWidth < layout.width) layout.x = -((layout.width - outputWidth + 1) / 2);
  if (outputHeight < layout.height) layout.y = -((layout.height - outputHeight + 1) / 2);
  return layout;
}

WindowSize windowSizeFor(int scale, Aspect aspect) {
  scale = std::max(1, scale);
  return {kPageWidth * scale, pictureHeight(aspect) * scale};
}

int openingScale(int requested, Aspect aspect, int usableWidth, int usableHeight) {
  int scale = std::max(1, requested);
  if (usableWidth <= 0 || usableHeight <= 0) return scale;
  while (scale > 1) {
    const WindowSize size = windowSizeFor(scale, aspect);
    if (size.width <= usableWidth && size.height <= usableHeight) break;
    --scale;
  }
  return scale;
}

}  // namespace karpo
