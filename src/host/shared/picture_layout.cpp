// The picture's place and scale in the window.
#include "host/shared/picture_layout.h"

#include <algorithm>
#include <charconv>

#include "display/display.h"

namespace karpo {

namespace {

// Works out in whole numbers where the picture lies in an output of a given size, how often its
// columns and rows repeat, and whether a smooth pass follows. layoutPicture hands a fitted picture
// to fitPicture and otherwise takes the largest whole scale. The window functions go the other
// way, from a scale or a usable area to a window's size, and build on windowSizeFor. The parsing
// functions give nothing unless the whole text is understood. No state is kept between calls.
constexpr int kTallHeight = 480;  // the 4:3 picture's height at scale 1

int pictureHeight(Aspect aspect) { return aspect == Aspect::fourThree ? kTallHeight : kPageHeight; }

template <class Value, std::size_t N>
const char* nameOf(const std::pair<const char*, Value> (&words)[N], Value value) {
  for (const auto& [word, v] : words)
    if (v == value) return word;
  // A value that is in no pair gets the first word, the default, so the caller has a word to print
  // and not a null pointer.
  return words[0].first;
}

template <class Value, std::size_t N>
std::optional<Value> parseWord(const std::pair<const char*, Value> (&words)[N], std::string_view word) {
  for (const auto& [w, value] : words)
    if (word == w) return value;
  return std::nullopt;
}

}  // namespace

const char* aspectName(Aspect aspect) { return nameOf(kAspectWords, aspect); }
std::optional<Aspect> parseAspect(std::string_view word) { return parseWord(kAspectWords, word); }
const char* scalingName(Scaling scaling) { return nameOf(kScalingWords, scaling); }
std::optional<Scaling> parseScaling(std::string_view word) { return parseWord(kScalingWords, word); }

std::optional<int> parseScale(std::string_view word) {
  int scale = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), scale);
  // from_chars stops at the first character that is no digit, so the end check refuses "2x"; an
  // empty word or an overflowing number sets ec.
  if (ec != std::errc() || end != word.data() + word.size() || scale < 1 || scale > kLargestScale)
    return std::nullopt;
  return scale;
}

namespace {

// The largest rectangle of the picture's shape in the window, centred; repeats that reach it.
PictureLayout fitPicture(int outputWidth, int outputHeight, Aspect aspect) {
  const int across = aspect == Aspect::fourThree ? 4 : 16, down = aspect == Aspect::fourThree ? 3 : 10;
  PictureLayout layout;
  // Cross-multiplied, so no division rounds the comparison. For 1000 x 700 at 16:10, 10000 <=
  // 11200: the width is the limit, and the height becomes 625.
  if (static_cast<long>(outputWidth) * down <= static_cast<long>(outputHeight) * across) {
    layout.width = outputWidth;
    layout.height = std::min(outputHeight,
                             static_cast<int>((static_cast<long>(outputWidth) * down + across / 2) / across));
  } else {
    layout.height = outputHeight;
    layout.width =
        std::min(outputWidth, static_cast<int>((static_cast<long>(outputHeight) * across + down / 2) / down));
  }
  // Both repeats round up, so the smooth pass only ever shrinks: 1000 x 625 gives repeats 2 and 2,
  // an intermediate 1280 x 800.
  layout.scale = std::max(1, (layout.width + kPageWidth - 1) / kPageWidth);
  layout.rowRepeat = std::max(1, (layout.height + kPageHeight - 1) / kPageHeight);
  layout.smooth =
      layout.width != kPageWidth * layout.scale || layout.height != kPageHeight * layout.rowRepeat;
  layout.x = (outputWidth - layout.width) / 2;
  layout.y = (outputHeight - layout.height) / 2;
  return layout;
}

}  // namespace

PictureLayout layoutPicture(int outputWidth, int outputHeight, Aspect aspect, Scaling scaling) {
  // An output with no area goes on to the whole-scale path even when fitting is asked for, and
  // gets scale 1 there.
  if (scaling == Scaling::fit && outputWidth > 0 && outputHeight > 0)
    return fitPicture(outputWidth, outputHeight, aspect);
  PictureLayout layout;
  const int unitHeight = pictureHeight(aspect);
  // The tighter direction decides: 1500 x 1000 at 4:3 gives min(2, 2) = 2. The outer max keeps
  // scale 1 when the division gives 0.
  layout.scale = std::max(1, std::min(outputWidth / kPageWidth, outputHeight / unitHeight));
  layout.width = kPageWidth * layout.scale;
  layout.height = unitHeight * layout.scale;
  if (aspect == Aspect::fourThree) {
    // The smallest whole row repeat that reaches 480 s rows: ceil(480 s / 400) = ceil(6 s / 5).
    layout.rowRepeat = (6 * layout.scale + 4) / 5;
    // At scale 2 the rows repeat 3 times, and 1200 rows shrink to 960. At scale 5 they repeat 6
    // times, 2400 rows exactly, and nothing is smoothed.
    layout.smooth = layout.rowRepeat * kPageHeight != layout.height;
  } else {
    layout.rowRepeat = layout.scale;
  }
  // Centred; an odd remainder leaves the extra pixel on the right and at the bottom. A window
  // smaller than the picture cuts it evenly on both sides.
  layout.x = (outputWidth - layout.width) / 2;
  layout.y = (outputHeight - layout.height) / 2;
  // Division truncates toward zero, so the plain formula would round an odd overhang the other
  // way. An output 637 wide lacks 3 pixels: x is -2, cutting 2 on the left and 1 on the right.
  if (outputWidth < layout.width) layout.x = -((layout.width - outputWidth + 1) / 2);
  if (outputHeight < layout.height) layout.y = -((layout.height - outputHeight + 1) / 2);
  return layout;
}

WindowSize windowSizeFor(int scale, Aspect aspect) {
  scale = std::max(1, scale);
  return {kPageWidth * scale, pictureHeight(aspect) * scale};
}

std::string windowSizeName(const WindowSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::optional<WindowSize> parseWindowSize(std::string_view text) {
  constexpr int kLargest = 16384;
  // Split at the first x; a second one lands in the height and is refused there as no digit.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<int> {
    // Five digits at most keep n under 100000, so the sum cannot overflow before the range check
    // below.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    return n;
  };
  const std::optional<int> width = number(text.substr(0, x)), height = number(text.substr(x + 1));
  if (!width || !height || *width < 1 || *height < 1 || *width > kLargest || *height > kLargest)
    return std::nullopt;
  return WindowSize{*width, *height};
}

WindowSize firstWindowSize(Aspect aspect, Scaling scaling, int usableWidth, int usableHeight, int frameWidth,
                           int frameHeight) {
  const int roomWidth = usableWidth - frameWidth, roomHeight = usableHeight - frameHeight;
  // With the area unknown, or used up by the frame, the window opens at scale 2.
  if (usableWidth <= 0 || usableHeight <= 0 || roomWidth <= 0 || roomHeight <= 0)
    return windowSizeFor(2, aspect);
  if (scaling == Scaling::integer)
    return windowSizeFor(openingScale(kLargestScale, aspect, roomWidth, roomHeight), aspect);
  // The largest rectangle of the picture's shape: as wide as the room, or as tall.
  const WindowSize unit = windowSizeFor(1, aspect);
  // Tries the full width first. A room of 1900 x 1000 at 16:10 would need 1187 rows, so the next
  // line takes the full height instead: 1600 x 1000.
  WindowSize size{roomWidth, roomWidth * unit.height / unit.width};
  if (size.height > roomHeight) size = {roomHeight * unit.width / unit.height, roomHeight};
  return {std::max(size.width, unit.width), std::max(size.height, unit.height)};
}

WindowSize fittedWindowSize(WindowSize wanted, Aspect aspect, int usableWidth, int usableHeight,
                            int frameWidth, int frameHeight) {
  const WindowSize least = windowSizeFor(1, aspect);
  // A frame larger than the usable area makes these sizes negative; the maximum in the return
  // lifts them to scale 1, which wins over the room.
  if (usableWidth > 0 && usableHeight > 0) {
    wanted.width = std::min(wanted.width, usableWidth - frameWidth);
    wanted.height = std::min(wanted.height, usableHeight - frameHeight);
  }
  return {std::max(wanted.width, least.width), std::max(wanted.height, least.height)};
}

int openingScale(int requested, Aspect aspect, int usableWidth, int usableHeight) {
  int scale = std::max(1, requested);
  if (usableWidth <= 0 || usableHeight <= 0) return scale;
  // Steps down to the first scale that fits: 8 asked for in 1920 x 1080 with square pixels ends at
  // 2, since 3 needs 1200 rows. Scale 1 is returned even if it does not fit.
  while (scale > 1) {
    const WindowSize size = windowSizeFor(scale, aspect);
    if (size.width <= usableWidth && size.height <= usableHeight) break;
    --scale;
  }
  return scale;
}

}  // namespace karpo
