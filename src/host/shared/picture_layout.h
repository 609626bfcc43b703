// Where the 640 x 400 picture goes in a space of any size (the window, the page). Plain arithmetic.
//
// Square pixels (--aspect 1:1): the largest whole scale that fits, at least 1, centred; the rest of
// the window is a black letterbox.
//
// The original monitor (--aspect 4:3) showed the 640 x 400 picture on a 4:3 tube, each pixel 1.2
// times as tall as wide: the picture becomes 640 s x 480 s for the largest whole s that fits. The
// columns are repeated s times (crisp); the rows are first repeated a whole number of times into an
// intermediate picture 640 s x 400 r, r the smallest whole number with 400 r >= 480 s, and that is
// then shrunk smoothly to 480 s rows, so every source row stays sharp except at most one blended row
// at its edges.
//
// Fitted (--scaling fit, the default), the picture fills the largest rectangle of its shape (16:10,
// or 4:3) in the window by the same two steps: columns and rows repeated by the smallest whole
// numbers that reach the rectangle's size, then one smooth pass down to it. Every source pixel so
// keeps at least one screen pixel of its own colour, and at a whole-number size nothing is smoothed:
// the picture is the integer one, pixel for pixel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace karpo {

enum class Aspect { square, fourThree };  // square pixels (1:1, the default) or the original monitor's 4:3
// fit (default) fills the largest rectangle of the picture's shape, sharp; integer keeps
// to whole scales.
enum class Scaling { fit, integer };

// Their words, on the command line and in the window's settings file, the default first; a word
// that is none of them gives nothing.
inline constexpr std::pair<const char*, Aspect> kAspectWords[] = {{"1:1", Aspect::square},
                                                                  {"4:3", Aspect::fourThree}};
inline constexpr std::pair<const char*, Scaling> kScalingWords[] = {{"fit", Scaling::fit},
                                                                    {"integer", Scaling::integer}};
const char* aspectName(Aspect aspect);
std::optional<Aspect> parseAspect(std::string_view word);
const char* scalingName(Scaling scaling);
std::optional<Scaling> parseScaling(std::string_view word);

struct PictureLayout {
  int scale = 1;      // whole repeat of the columns (and, with square pixels, of the rows)
  int rowRepeat = 1;  // whole repeat of the rows before the smooth pass
  int x = 0;          // the picture's top-left corner in the window's pixels (negative: cut off)
  int y = 0;
  int width = 640;  // the picture's size on the screen
  int height = 400;
  bool smooth = false;  // through the intermediate picture of 640 scale x 400 rowRepeat

  bool operator==(const PictureLayout&) const = default;
};

PictureLayout layoutPicture(int outputWidth, int outputHeight, Aspect aspect,
                            Scaling scaling = Scaling::integer);

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// A window's size as the settings write it, "1000x700"; nothing for any other text (or a size
// under 1 x 1 or past 16384 x 16384).
std::string windowSizeName(const WindowSize& size);
std::optional<WindowSize> parseWindowSize(std::string_view text);

// The window a first run opens (no scale given, none remembered): the largest that shows the picture
// whole in its shape and fits, with its frame (`frameWidth` x `frameHeight`), the usable area of the
// desktop; with whole scales only, at a whole scale. 0 x 0 for an area unknown.
WindowSize firstWindowSize(Aspect aspect, Scaling scaling, int usableWidth, int usableHeight, int frameWidth,
                           int frameHeight);
// A remembered size made to fit the usable area with its frame, and no smaller than scale 1.
WindowSize fittedWindowSize(WindowSize wanted, Aspect aspect, int usableWidth, int usableHeight,
                            int frameWidth, int frameHeight);

// The window that holds the picture at this whole scale exactly.
WindowSize windowSizeFor(int scale, Aspect aspect);

// The largest whole scale a window is asked for (--scale, karpo.conf).
inline constexpr int kLargestScale = 8;
// A whole scale from 1 to kLargestScale written in decimal, or nothing.
std::optional<int> parseScale(std::string_view word);

// The scale the window opens at: the one asked for (at least 1), made smaller while the window
// would not fit the usable area of the desktop (an area of 0 x 0 means unknown).
int openingScale(int requested, Aspect aspect, int usableWidth, int usableHeight);

}  // namespace karpo
