// GifClip's files read back with giflib's decoder: each frame laid over the ones before it as a
// player of the file lays it, against the pictures shown and their moments.
#include "host/desktop/gif_clip.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/display.h"

namespace karpo {
namespace {

using Picture = std::vector<std::uint32_t>;

constexpr std::uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kTeal = 0xFF22AA99;

Picture filled(std::uint32_t colour) { return Picture(kPagePixels, colour); }

// `picture` with the pixels x1..x2, y1..y2 in `colour`.
Picture with(Picture picture, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) picture[static_cast<std::size_t>(y) * kPageWidth + x] = colour;
  return picture;
}

struct Frame {
  Picture shown;  // the picture after this frame
  int delay = 0;  // hundredths
  PictureRect rect;
  bool ownColours = false;  // a colour table of its own
};

struct Reader {
  const std::string& bytes;
  std::size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(length), reader->bytes.size() - reader->at);
  std::copy_n(reader->bytes.begin() + static_cast<std::ptrdiff_t>(reader->at), n, out);
  reader->at += n;
  return static_cast<int>(n);
}

std::vector<Frame> decode(const std::string& bytes) {
  Reader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readBytes, &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, kPageWidth);
  EXPECT_EQ(gif->SHeight, kPageHeight);
  std::vector<Frame> frames;
  Picture canvas(kPagePixels, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        EXPECT_LT(index, map->ColorCount);
        const GifColorType c = map->Colors[index];
        canvas[static_cast<std::size_t>(d.Top + y) * kPageWidth + d.Left + x] =
            0xFF000000u | static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 |
            c.Blue;
      }
    frames.push_back({canvas, control.DelayTime, {d.Left, d.Top, d.Width, d.Height}, d.ColorMap != nullptr});
  }
  DGifCloseFile(gif, &error);
  return frames;
}

struct Moment {
  std::int64_t ms;
  Picture picture;
};

std::string clipOf(const std::vector<Moment>& moments, std::int64_t endMs) {
  GifClip clip({kBlack, kWhite, kRed});
  for (const Moment& m : moments) clip.show(m.picture.data(), {}, true, m.ms);
  std::string error;
  std::string gif = clip.finish(endMs, error);
  EXPECT_FALSE(gif.empty()) << error;
  return gif;
}

TEST(GifClip, FramesShowThePicturesForTheirGameTime) {
  const Picture black = filled(kBlack);
  const Picture spot = with(black, 100, 50, 131, 65, kWhite);
  const Picture moved = with(black, 104, 50, 135, 65, kWhite);
  const Picture red = with(moved, 0, 390, 639, 399, kRed);
  struct Case {
    const char* what;
    std::vector<Moment> moments;
    std::int64_t endMs;
    std::vector<int> delays;
    std::vector<Picture> shown;
  };
  const Case cases[] = {
      // 16 ms after the start is less than two hundredths: that picture is the first frame's.
      {"pace of the floor",
       {{0, black}, {16, spot}, {32, moved}, {1000, red}},
       1234,
       {3, 97, 23},
       {spot, moved, red}},
      // The hundredths are counted from the start, so the rounding never adds up.
      {"rounding carried",
       {{5, black}, {22, spot}, {39, moved}, {56, spot}},
       73,
       {3, 2, 1},
       {spot, moved, spot}},
      // Longer than a delay holds: frames of one unchanged pixel carry the rest of the time.
      {"long still", {{0, black}, {700000, spot}}, 700010, {65535, 4465, 1}, {black, black, spot}},
      // A picture that comes back within the hundredths leaves one unchanged pixel to carry the time.
      {"back again", {{0, black}, {100, spot}, {105, black}}, 300, {10, 20}, {black, black}},
      {"ends at once", {{40, spot}}, 40, {0}, {spot}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Frame> frames = decode(clipOf(c.moments, c.endMs));
    ASSERT_EQ(frames.size(), c.delays.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(frames[i].delay, c.delays[i]);
      EXPECT_TRUE(frames[i].shown == c.shown[i]);
    }
  }
}

TEST(GifClip, AFrameIsTheRectangleThatChangedInTheColoursItNeeds) {
  const Picture black = filled(kBlack);
  const Picture spot = with(black, 100, 50, 131, 65, kWhite);
  const Picture teal = with(spot, 300, 200, 300, 210, kTeal);  // no colour of the global table
  const Picture back = with(teal, 300, 200, 300, 210, kRed);
  const std::vector<Frame> frames = decode(clipOf({{0, black}, {100, spot}, {200, teal}, {300, back}}, 400));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].rect, (PictureRect{0, 0, 640, 400}));
  EXPECT_EQ(frames[1].rect, (PictureRect{100, 50, 32, 16}));
  EXPECT_EQ(frames[2].rect, (PictureRect{300, 200, 1, 11}));
  EXPECT_FALSE(frames[1].ownColours);
  EXPECT_TRUE(frames[2].ownColours);
  EXPECT_FALSE(frames[3].ownColours);
  EXPECT_TRUE(frames[2].shown == teal);
  EXPECT_TRUE(frames[3].shown == back);
}

// Only the rectangles said to have changed are looked at; the first picture is taken whole.
TEST(GifClip, ChangedRectanglesLimitWhatIsCompared) {
  const Picture black = filled(kBlack);
  const Picture two = with(with(black, 10, 10, 20, 20, kWhite), 600, 300, 610, 310, kRed);
  GifClip clip({kBlack});
  clip.show(two.data(), {{0, 0, 32, 32}}, false, 0);
  const Picture three = with(two, 320, 160, 330, 170, kWhite);
  clip.show(three.data(), {{320, 160, 32, 16}}, false, 100);
  std::string error;
  const std::vector<Frame> frames = decode(clip.finish(200, error));
  ASSERT_EQ(frames.size(), 2u) << error;
  EXPECT_TRUE(frames[0].shown == two);
  EXPECT_TRUE(frames[1].shown == three);
  EXPECT_EQ(frames[1].rect, (PictureRect{320, 160, 11, 11}));
}

TEST(GifClip, NothingShownIsNoFile) {
  GifClip clip({kBlack});
  std::string error;
  EXPECT_EQ(clip.finish(100, error), "");
  EXPECT_EQ(error, "no picture to write");
}

}  // namespace
}  // namespace karpo
