// Animated GIF clips of the screen with giflib, see gif_clip.h.
#include "host/desktop/gif_clip.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "display/display.h"

namespace karpo {

namespace {

// Turns a series of screen pictures into an animated GIF held in memory. show compares each
// picture with cur_ and holds the result back, since a frame's delay is known only when the next
// change, or finish, comes. writeHeld then finds the rectangle and splits long delays, and
// writeFrame picks the colour table and the transparent index and hands the rows to giflib, whose
// bytes appendBytes gathers in out_. The first failure stays in error_, which stops further frames
// and is reported by finish. finish comes last and once: it closes the encoder and moves the bytes
// out.
constexpr int kMaxColours = 256;
constexpr std::int64_t kLongestDelay = 65535;  // hundredths: what a frame's delay field holds
constexpr std::int64_t kShortestDelay = 2;     // hundredths: players show less as ten

// A colour table being looked up pixel by pixel: a run of one colour finds it at once.
class ColourIndex {
 public:
  explicit ColourIndex(const std::vector<std::uint32_t>& colours) : colours_(colours) {}
  // The colour's index, or -1 when the table lacks it.
  int find(std::uint32_t colour) {
    // Neighbouring pixels are often alike, so the last hit is tried before the search. A colour
    // not found leaves last_ as it was.
    if (last_ >= 0 && colours_[static_cast<std::size_t>(last_)] == colour) return last_;
    const auto at = std::find(colours_.begin(), colours_.end(), colour);
    if (at == colours_.end()) return -1;
    last_ = static_cast<int>(at - colours_.begin());
    return last_;
  }

 private:
  // Held by reference: the table must outlive the lookup and keep its order meanwhile, as last_
  // points into it.
  const std::vector<std::uint32_t>& colours_;
  int last_ = -1;
};

// The smallest table a GIF holds (a power of two, at least 2) for `count` colours.
int tableSize(std::size_t count) {
  // 1 colour gives 2, 5 give 8, 256 give 256.
  int size = 2;
  while (static_cast<std::size_t>(size) < count) size *= 2;
  return size;
}

// giflib's colour map of `colours`, the rest of the table black.
ColorMapObject* makeMap(const std::vector<std::uint32_t>& colours) {
  // Has room for the largest table, because giflib reads tableSize entries, which may be more than
  // there are colours. `colours` must hold at most 256; addColour and the check in writeFrame see
  // to that.
  std::array<GifColorType, kMaxColours> entries{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    entries[i] = {static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                  static_cast<GifByteType>(colours[i])};
  return GifMakeMapObject(tableSize(colours.size()), entries.data());
}

void addColour(std::vector<std::uint32_t>& colours, std::uint32_t colour) {
  // A colour that finds the table full is left out; a frame that needs it gets a table of its own.
  if (colours.size() < kMaxColours && std::find(colours.begin(), colours.end(), colour) == colours.end())
    colours.push_back(colour);
}

PictureRect unite(const PictureRect& a, const PictureRect& b) {
  // Width 0 is the empty rectangle and adds nothing, so show can start from an empty box and unite
  // into it.
  if (a.width == 0) return b;
  if (b.width == 0) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  // {0, 0, 2, 2} with {5, 1, 3, 4} gives {0, 0, 8, 5}.
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

constexpr PictureRect kWholePicture{0, 0, kPageWidth, kPageHeight};

// The smallest rectangle inside `within` holding every pixel where `a` and `b` differ (width 0:
// none does).
PictureRect differing(const std::uint32_t* a, const std::uint32_t* b, const PictureRect& within) {
  // The edges start inside out, so the first differing row sets them, and `right` still at -1
  // means no difference.
  int left = kPageWidth, right = -1, top = kPageHeight, bottom = -1;
  for (int y = within.y; y < within.y + within.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kPageWidth;
    int x1 = within.x, x2 = within.x + within.width - 1;
    while (x1 <= x2 && a[row + x1] == b[row + x1]) ++x1;
    // Past this test the pixel at x1 differs, which stops the scan from the right without a bounds
    // check.
    if (x1 > x2) continue;
    while (a[row + x2] == b[row + x2]) --x2;
    left = std::min(left, x1);
    right = std::max(right, x2);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return {};
  // Both edges are inside the rectangle, hence the 1: left 10 and right 12 make a width of 3.
  return {left, top, right - left + 1, bottom - top + 1};
}

void copyRect(const std::uint32_t* from, std::uint32_t* to, const PictureRect& rect) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kPageWidth + rect.x;
    std::memcpy(to + at, from + at, static_cast<std::size_t>(rect.width) * sizeof(std::uint32_t));
  }
}

int appendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  // UserData is the out_ that show gave to EGifOpen. Returning the full length tells giflib that
  // the bytes were taken.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
  return length;
}

}  // namespace

// Closes the encoder of a clip dropped before finish. Closing may still write to out_, which is
// declared before encoder_ and so is destroyed after it.
struct GifClip::Encoder {
  GifFileType* gif = nullptr;
  ~Encoder() {
    if (gif != nullptr) EGifCloseFile(gif, nullptr);
  }
};

GifClip::GifClip(const std::vector<std::uint32_t>& colours) : prev_(kPagePixels), cur_(kPagePixels) {
  // The alpha is forced to full so that a colour given without one equals an opaque pixel of a
  // frame.
  for (std::uint32_t colour : colours) addColour(colours_, colour | 0xFF000000u);
}

// Defined here because unique_ptr needs the whole of Encoder to destroy it.
GifClip::~GifClip() = default;

// Moments are rounded, not the spans between them, so the error does not build up: pictures at 0,
// 25 and 50 ms fall on 0, 2 and 5, with delays of 2 and 3.
std::int64_t GifClip::hundredthsAt(std::int64_t ms) const { return (ms - startMs_) / 10; }

void GifClip::fail(const std::string& what) {
  if (!error_.empty()) return;
  error_ = what;
  if (encoder_ && encoder_->gif != nullptr)
    error_ += std::string(": ") + GifErrorString(encoder_->gif->Error);
}

void GifClip::show(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole,
                   std::int64_t ms) {
  // A moment earlier than the last counts as the last, so no delay is negative.
  ms = std::max(ms, lastMs_);
  lastMs_ = ms;
  if (!started_) {
    started_ = true;
    startMs_ = ms;
    // The first picture is only held here; its frame is written once its delay is known.
    std::memcpy(cur_.data(), frame, cur_.size() * sizeof(std::uint32_t));
    for (std::uint32_t pixel : cur_) addColour(colours_, pixel);
    heldBound_ = kWholePicture;
    heldStart_ = 0;
    heldFirst_ = true;
    encoder_ = std::make_unique<Encoder>();
    int error = 0;
    encoder_->gif = EGifOpen(&out_, appendBytes, &error);
    if (encoder_->gif == nullptr) {
      error_ = std::string("cannot start the GIF: ") + GifErrorString(error);
      return;
    }
    // Version 89a, which the loop block and the frames' delays and transparency need; it is set
    // before the screen descriptor writes the header.
    EGifSetGifVersion(encoder_->gif, true);
    ColorMapObject* map = makeMap(colours_);
    const int put = EGifPutScreenDesc(encoder_->gif, kPageWidth, kPageHeight, 8, 0, map);
    // giflib made its own copy, so the map is freed whether or not the call succeeded.
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return fail("cannot start the GIF");
    // The NETSCAPE2.0 block: loop for ever.
    static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForEver[] = {1, 0, 0};
    if (EGifPutExtensionLeader(encoder_->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(encoder_->gif, sizeof kLoopName, kLoopName) == GIF_ERROR ||
        EGifPutExtensionBlock(encoder_->gif, sizeof kLoopForEver, kLoopForEver) == GIF_ERROR ||
        EGifPutExtensionTrailer(encoder_->gif) == GIF_ERROR)
      fail("cannot start the GIF");
    return;
  }
  PictureRect box;
  if (whole) {
    box = differing(frame, cur_.data(), kWholePicture);
  } else {
    // Pixels outside `changed` are not looked at: a change the caller leaves out would be missing
    // from the clip.
    for (const PictureRect& rect : changed) box = unite(box, differing(frame, cur_.data(), rect));
  }
  // Nothing differs in fact, so the picture held simply stays on longer.
  if (box.width == 0) return;
  const std::int64_t now = hundredthsAt(ms);
  // A picture held from hundredth 10 and changed at 11 takes the change in and keeps its start of
  // 10; a change at 12 instead writes it with a delay of 2.
  if (now - heldStart_ >= kShortestDelay) {
    writeHeld(now - heldStart_);
    heldStart_ = now;
    heldFirst_ = false;
    heldBound_ = box;
  } else {
    heldBound_ = unite(heldBound_, box);
  }
  // Comes after writeHeld, which reads the held picture from cur_.
  copyRect(frame, cur_.data(), box);
}

void GifClip::writeHeld(std::int64_t delay) {
  // heldBound_ may be too wide once short-lived changes were merged or undone, so it is narrowed
  // against prev_.
  PictureRect rect = heldFirst_ ? kWholePicture : differing(cur_.data(), prev_.data(), heldBound_);
  // The picture came back to what was shown: one pixel as it was carries the time.
  const bool unchanged = rect.width == 0;
  if (unchanged) rect = {0, 0, 1, 1};
  writeFrame(rect, heldFirst_ || unchanged, static_cast<int>(std::min(delay, kLongestDelay)));
  // The time beyond one delay field goes into further one-pixel frames: 70000 hundredths are
  // written as 65535 and 4465.
  for (delay -= kLongestDelay; delay > 0; delay -= kLongestDelay)
    writeFrame({0, 0, 1, 1}, true, static_cast<int>(std::min(delay, kLongestDelay)));
  // prev_ now matches what a player shows after this frame, ready for the next comparison.
  copyRect(cur_.data(), prev_.data(), rect);
}

void GifClip::writeFrame(const PictureRect& rect, bool opaque, int delay) {
  if (!error_.empty()) return;
  GifFileType* gif = encoder_->gif;
  const auto changedAt = [&](std::size_t at) { return opaque || cur_[at] != prev_[at]; };
  const auto pixelAt = [&](int x, int y) { return static_cast<std::size_t>(y) * kPageWidth + x; };

  // The global table when it has every colour of the rectangle, else a table of the frame's own.
  std::vector<std::uint32_t> local;
  {
    ColourIndex global(colours_);
    const auto allInGlobal = [&] {
      for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x)
          if (global.find(cur_[pixelAt(x, y)]) < 0) return false;
      return true;
    };
    const bool needLocal = !allInGlobal();
    // Gathers the unchanged pixels' colours too, since they are drawn as well when no entry is
    // left for transparency.
    for (int y = rect.y; needLocal && y < rect.y + rect.height; ++y)
      for (int x = rect.x; x < rect.x + rect.width; ++x) {
        const std::uint32_t colour = cur_[pixelAt(x, y)];
        if (std::find(local.begin(), local.end(), colour) != local.end()) continue;
        if (local.size() == kMaxColours) return fail("a frame of more than 256 colours");
        local.push_back(colour);
      }
  }
  const std::vector<std::uint32_t>& table = local.empty() ? colours_ : local;
  ColourIndex index(table);

  // The pixels left as they were are transparent, where a table entry is drawn by none of the rest.
  std::array<bool, kMaxColours> drawn{};
  std::vector<GifPixelType> line(static_cast<std::size_t>(rect.width));
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x)
      if (const std::size_t at = pixelAt(x, y); changedAt(at))
        drawn[static_cast<std::size_t>(index.find(cur_[at]))] = true;
  int transparent = NO_TRANSPARENT_COLOR;
  // The search covers the padding as well: a table of 5 colours has 8 entries, so index 5 is free
  // at the latest. With 256 colours all drawn, none is free.
  if (!opaque)
    for (int i = 0; i < tableSize(table.size()); ++i)
      if (!drawn[static_cast<std::size_t>(i)]) {
        transparent = i;
        break;
      }

  // The frame stays in place afterwards, so that the next one's transparent pixels show it.
  GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, transparent};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR)
    return fail("cannot write a frame");
  ColorMapObject* map = local.empty() ? nullptr : makeMap(local);
  // giflib keeps its own copy of a frame's table, and drops it unfreed when the next frame has none.
  if (map == nullptr && gif->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  const int put = EGifPutImageDesc(gif, rect.x, rect.y, rect.width, rect.height, false, map);
  if (map != nullptr) GifFreeMapObject(map);
  if (put == GIF_ERROR) return fail("cannot write a frame");
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::size_t at = pixelAt(x, y);
      // Without a transparent index an unchanged pixel is drawn in its own colour, which looks the
      // same.
      line[static_cast<std::size_t>(x - rect.x)] = static_cast<GifPixelType>(
          changedAt(at) || transparent == NO_TRANSPARENT_COLOR ? index.find(cur_[at]) : transparent);
    }
    if (EGifPutLine(gif, line.data(), rect.width) == GIF_ERROR) return fail("cannot write a frame");
  }
}

std::string GifClip::finish(std::int64_t ms, std::string& error) {
  if (!started_) {
    error = "no picture to write";
    return {};
  }
  // The last picture held gets its delay from the clip's end.
  if (error_.empty()) writeHeld(hundredthsAt(std::max(ms, lastMs_)) - heldStart_);
  int closeError = 0;
  const int closed = EGifCloseFile(encoder_->gif, &closeError);
  // Cleared whatever the result, or Encoder's destructor would close it a second time.
  encoder_->gif = nullptr;
  if (closed == GIF_ERROR && error_.empty())
    error_ = std::string("cannot end the GIF: ") + GifErrorString(closeError);
  if (!error_.empty()) {
    error = error_;
    return {};
  }
  return std::move(out_);
}

}  // namespace karpo
