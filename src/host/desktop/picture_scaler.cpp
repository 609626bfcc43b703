// The picture scaled on the processor.
#include "host/desktop/picture_scaler.h"

#include <algorithm>
#include <cmath>

#include "display/display.h"

namespace karpo {

namespace {

// a and b mixed, `w` / 256 of b, each 8-bit component rounded.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, unsigned w) {
  // The weights add up to 256, so w = 0 gives back a unchanged. Two components are mixed in one
  // multiplication, 16 bits apart: at most 255 * 256 + 128 = 65408, which never carries into the
  // neighbour. 0x800080 adds the half that rounds each.
  const unsigned v = 256 - w;
  const std::uint32_t redBlue = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  // Shifted down before the multiplication so that alpha's product fits in 32 bits; the result
  // already lies 8 bits up, where alpha and green belong, so it is masked and not shifted back.
  const std::uint32_t alphaGreen =
      (((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w + 0x800080u) & 0xFF00FF00u;
  return redBlue | alphaGreen;
}

}  // namespace

// Output pixel t of the picture (0..size-1) samples the repeated picture of sourceLength x repeat
// pixels at its centre, (t + 0.5) x that length / size - 0.5, between two repeated pixels.
void PictureScaler::Axis::set(int sourceLength, int repeat, int offset, int size, int outputLength) {
  // Parts of the picture outside the output are cut off here, while t below still counts from the
  // uncut edge: with offset -10, output pixel 0 is t = 10.
  begin = std::clamp(offset, 0, outputLength);
  end = std::clamp(offset + size, 0, outputLength);
  taps.assign(static_cast<std::size_t>(end - begin), Tap{});
  firstOut.assign(static_cast<std::size_t>(sourceLength), -1);
  lastOut.assign(static_cast<std::size_t>(sourceLength), -1);
  const int repeated = sourceLength * repeat;
  for (int o = begin; o < end; ++o) {
    const int t = o - offset;
    // With 640 source pixels, repeat 2 and size 960, t = 1 gives 1.5 * 1280 / 960 - 0.5 = 1.5:
    // repeated pixels 1 and 2, so source pixels 0 and 1 at weight 128.
    double u = (t + 0.5) * repeated / size - 0.5;
    // An enlarged picture puts the first centres before pixel 0; they take the edge pixel alone.
    if (u < 0) u = 0;
    const int j0 = std::min(static_cast<int>(std::floor(u)), repeated - 1);
    const int j1 = std::min(j0 + 1, repeated - 1);
    const auto w = static_cast<unsigned>(std::lround((u - j0) * 256));
    Tap tap{j0 / repeat, j1 / repeat, w};
    // Two repeats of one source pixel need no mixing; weight 0 lets scale() copy it.
    if (tap.first == tap.second || w == 0) tap = {tap.first, tap.first, 0};
    // A fraction close to 1 rounds up to 256, outside the range of a tap's weight, and means the
    // second pixel alone.
    if (w >= 256) tap = {tap.second, tap.second, 0};
    taps[static_cast<std::size_t>(o - begin)] = tap;
    for (int s : {tap.first, tap.second}) {
      if (firstOut[s] < 0) firstOut[s] = o;
      lastOut[s] = o;
    }
  }
}

void PictureScaler::Axis::range(int a, int b, int& from, int& to) const {
  // Starts as a reversed range so that min and max can widen it; if no source pixel in [a, b) is
  // sampled it stays reversed and is made empty below.
  from = end;
  to = begin;
  for (int s = std::max(a, 0); s < std::min<int>(b, static_cast<int>(firstOut.size())); ++s) {
    if (firstOut[s] < 0) continue;
    from = std::min(from, firstOut[s]);
    // lastOut is inclusive and the range's end is not.
    to = std::max(to, lastOut[s] + 1);
  }
  if (from >= to) from = to = begin;
}

void PictureScaler::setLayout(const PictureLayout& layout, int outputWidth, int outputHeight) {
  columns_.set(kPageWidth, layout.scale, layout.x, layout.width, outputWidth);
  rows_.set(kPageHeight, layout.rowRepeat, layout.y, layout.height, outputHeight);
}

PictureRect PictureScaler::outputRect(const PictureRect& r) const {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  columns_.range(r.x, r.x + r.width, x0, x1);
  rows_.range(r.y, r.y + r.height, y0, y1);
  if (x0 >= x1 || y0 >= y1) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void PictureScaler::scale(const std::uint32_t* frame, const PictureRect& r, std::uint32_t* out,
                          int pitch) const {
  const PictureRect o = outputRect(r);
  if (o.width <= 0 || o.height <= 0) return;
  // The taps start at the first visible output column, not at output column 0.
  const Tap* columnTaps = columns_.taps.data() + (o.x - columns_.begin);
  for (int y = o.y; y < o.y + o.height; ++y) {
    const Tap& row = rows_.taps[static_cast<std::size_t>(y - rows_.begin)];
    const std::uint32_t* upper = frame + static_cast<std::ptrdiff_t>(row.first) * kPageWidth;
    const std::uint32_t* lower = frame + static_cast<std::ptrdiff_t>(row.second) * kPageWidth;
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * pitch + o.x;
    // One source row is enough here, which saves reading and mixing the lower one.
    if (row.weight == 0) {
      for (int x = 0; x < o.width; ++x) {
        const Tap& c = columnTaps[x];
        line[x] = c.weight == 0 ? upper[c.first] : mix(upper[c.first], upper[c.second], c.weight);
      }
      continue;
    }
    for (int x = 0; x < o.width; ++x) {
      const Tap& c = columnTaps[x];
      // Mixed across in both source rows first, then down between the two results.
      const std::uint32_t top =
          c.weight == 0 ? upper[c.first] : mix(upper[c.first], upper[c.second], c.weight);
      const std::uint32_t bottom =
          c.weight == 0 ? lower[c.first] : mix(lower[c.first], lower[c.second], c.weight);
      line[x] = mix(top, bottom, row.weight);
    }
  }
}

}  // namespace karpo
