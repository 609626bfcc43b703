// The picture scaled on the processor, for a window surface or any host that scales itself: the layout's two
// steps (whole repeats with nearest neighbour, one linear pass down to the picture's size) folded into two
// taps for each screen column and row. Plain arithmetic, no SDL, so the window's pictures can be checked
// without one. At a whole-number size every tap is a single source pixel, and the picture is the integer one.
#pragma once

#include <cstdint>
#include <vector>

#include "display/changed_tiles.h"
#include "host/shared/picture_layout.h"

namespace karpo {

class PictureScaler {
 public:
  // The picture placed by `layout` in an output (the window's pixels) of this size.
  void setLayout(const PictureLayout& layout, int outputWidth, int outputHeight);

  // The output pixels that show something of the picture rectangle `r`, cut to the output (an empty
  // rectangle when none does).
  PictureRect outputRect(const PictureRect& r) const;
  // Writes the pixels of outputRect(r) from the 640 x 400 frame (0xAARRGGBB) into `out`, the
  // whole output, `pitch` pixels a row.
  void scale(const std::uint32_t* frame, const PictureRect& r, std::uint32_t* out, int pitch) const;

 private:
  // One output pixel along one axis: source pixels `first` and `second`, and how much of the second
  // it takes (0..255 of 256).
  struct Tap {
    int first = 0;
    int second = 0;
    unsigned weight = 0;
  };
  struct Axis {
    int begin = 0, end = 0;     // the output pixels the picture covers, cut to the output
    std::vector<Tap> taps;      // for begin..end-1
    std::vector<int> firstOut;  // for each source pixel, the first and last output pixel that
    std::vector<int> lastOut;   //   take from it (-1 when none)
    void set(int sourceLength, int repeat, int offset, int size, int outputLength);
    // The output range [from, to) showing source pixels [a, b).
    void range(int a, int b, int& from, int& to) const;
  };
  Axis columns_, rows_;
};

}  // namespace karpo
