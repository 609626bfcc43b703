// Where the picture lands in windows of many sizes, with square pixels and at 4:3.
#include <gtest/gtest.h>

#include <string>

#include "host/shared/picture_layout.h"

namespace karpo {
namespace {

struct LayoutCase {
  int windowWidth, windowHeight;
  Aspect aspect;
  PictureLayout expected;  // scale, rowRepeat, x, y, width, height, smooth
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesThePicture) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(layoutPicture(c.windowWidth, c.windowHeight, c.aspect), c.expected)
      << c.windowWidth << " x " << c.windowHeight;
}

constexpr Aspect kSquare = Aspect::square;
constexpr Aspect kTall = Aspect::fourThree;

INSTANTIATE_TEST_SUITE_P(
    Windows, LayoutTable,
    ::testing::Values(
        // Square pixels: the largest whole scale, centred, black bands around it.
        LayoutCase{640, 400, kSquare, {1, 1, 0, 0, 640, 400, false}},
        LayoutCase{1280, 800, kSquare, {2, 2, 0, 0, 1280, 800, false}},
        LayoutCase{1000, 700, kSquare, {1, 1, 180, 150, 640, 400, false}},
        LayoutCase{1920, 1080, kSquare, {2, 2, 320, 140, 1280, 800, false}},
        LayoutCase{2560, 1600, kSquare, {4, 4, 0, 0, 2560, 1600, false}},
        LayoutCase{1281, 801, kSquare, {2, 2, 0, 0, 1280, 800, false}},    // odd pixel right, bottom
        LayoutCase{3000, 800, kSquare, {2, 2, 860, 0, 1280, 800, false}},  // height decides
        // Smaller than the picture: scale 1 and the picture cut evenly.
        LayoutCase{320, 200, kSquare, {1, 1, -160, -100, 640, 400, false}},
        LayoutCase{0, 0, kSquare, {1, 1, -320, -200, 640, 400, false}},
        // 4:3: 640 s x 480 s, rows repeated ceil(1.2 s) times before the smooth pass.
        LayoutCase{640, 480, kTall, {1, 2, 0, 0, 640, 480, true}},
        LayoutCase{1280, 960, kTall, {2, 3, 0, 0, 1280, 960, true}},
        LayoutCase{1280, 800, kTall, {1, 2, 320, 160, 640, 480, true}},  // 960 rows do not fit
        LayoutCase{1920, 1080, kTall, {2, 3, 320, 60, 1280, 960, true}},
        LayoutCase{2560, 1440, kTall, {3, 4, 320, 0, 1920, 1440, true}},
        LayoutCase{3840, 2160, kTall, {4, 5, 640, 120, 2560, 1920, true}},
        // At scale 5 the rows repeat exactly 6 times: no smoothing is needed.
        LayoutCase{3200, 2400, kTall, {5, 6, 0, 0, 3200, 2400, false}},
        LayoutCase{640, 400, kTall, {1, 2, 0, -40, 640, 480, true}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      const LayoutCase& c = info.param;
      return std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight) +
             (c.aspect == Aspect::square ? "_square" : "_fourThree");
    });

TEST(Layout, FourThreeRowsNeverNeedStretching) {
  // The smooth pass only ever shrinks, and by less than one repeated row per source row.
  for (int s = 1; s <= 12; ++s) {
    const PictureLayout l = layoutPicture(640 * s, 480 * s, Aspect::fourThree);
    ASSERT_EQ(l.scale, s);
    EXPECT_GE(l.rowRepeat * 400, l.height) << s;
    EXPECT_LT((l.rowRepeat - 1) * 400, l.height) << s;
  }
}

// Fitted: the largest rectangle of the shape, repeats that reach it, smoothed only between sizes.
TEST(Layout, FitFillsTheLargestRectangleOfTheShape) {
  struct Case {
    int windowWidth, windowHeight;
    Aspect aspect;
    PictureLayout expected;
  };
  const Case cases[] = {
      {1366, 768, kSquare, {2, 2, 68, 0, 1229, 768, true}},
      {1000, 700, kSquare, {2, 2, 0, 37, 1000, 625, true}},
      {1279, 799, kSquare, {2, 2, 0, 0, 1278, 799, true}},
      {1920, 1080, kSquare, {3, 3, 96, 0, 1728, 1080, true}},
      {1366, 768, kTall, {2, 2, 171, 0, 1024, 768, true}},
      {1000, 700, kTall, {2, 2, 33, 0, 933, 700, true}},
      {700, 1000, kSquare, {2, 2, 0, 281, 700, 438, true}},
      {640, 400, kSquare, {1, 1, 0, 0, 640, 400, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layoutPicture(c.windowWidth, c.windowHeight, c.aspect, Scaling::fit), c.expected)
        << c.windowWidth << " x " << c.windowHeight << (c.aspect == kTall ? " 4:3" : "");
}

TEST(Layout, FitAtWholeSizesIsTheIntegerLayout) {
  for (int s = 1; s <= 6; ++s)
    for (Aspect aspect : {kSquare, kTall}) {
      const WindowSize size = windowSizeFor(s, aspect);
      EXPECT_EQ(layoutPicture(size.width, size.height, aspect, Scaling::fit),
                layoutPicture(size.width, size.height, aspect, Scaling::integer))
          << s;
    }
}

TEST(Layout, WindowSizes) {
  EXPECT_EQ(windowSizeFor(2, Aspect::square), (WindowSize{1280, 800}));
  EXPECT_EQ(windowSizeFor(1, Aspect::fourThree), (WindowSize{640, 480}));
  EXPECT_EQ(windowSizeFor(0, Aspect::square), (WindowSize{640, 400}));
  EXPECT_EQ(windowSizeFor(-3, Aspect::fourThree), (WindowSize{640, 480}));
}

TEST(Layout, OpeningScaleFitsTheDesktop) {
  struct Case {
    int requested;
    Aspect aspect;
    int usableWidth, usableHeight;
    int expected;
  };
  // clang-format off
  const Case cases[] = {
      {2, Aspect::square, 1600, 1000, 2},
      {3, Aspect::square, 1600, 1000, 2},
      {2, Aspect::fourThree, 1600, 1000, 2},
      {2, Aspect::fourThree, 1600, 900, 1},
      {8, Aspect::square, 1920, 1040, 2},
      {2, Aspect::square, 1366, 740, 1},
      {2, Aspect::square, 800, 600, 1},
      {1, Aspect::square, 320, 200, 1},  // never below 1
      {0, Aspect::square, 1600, 1000, 1},
      {4, Aspect::square, 0, 0, 4},  // desktop unknown: as asked
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(openingScale(c.requested, c.aspect, c.usableWidth, c.usableHeight), c.expected)
        << c.requested << " in " << c.usableWidth << " x " << c.usableHeight;
}

// The words of the command line and the settings file, each way, and words that are none of them.
TEST(LayoutWords, EachWordNamesItsChoiceAndNothingElseDoes) {
  EXPECT_STREQ(aspectName(Aspect::square), "1:1");
  EXPECT_STREQ(aspectName(Aspect::fourThree), "4:3");
  EXPECT_STREQ(scalingName(Scaling::fit), "fit");
  EXPECT_STREQ(scalingName(Scaling::integer), "integer");
  for (Aspect a : {Aspect::square, Aspect::fourThree}) EXPECT_EQ(parseAspect(aspectName(a)), a);
  for (Scaling s : {Scaling::fit, Scaling::integer}) EXPECT_EQ(parseScaling(scalingName(s)), s);
  for (const char* word : {"", "4:3 ", "16:9", "1", "fit", "4:"}) EXPECT_FALSE(parseAspect(word)) << word;
  for (const char* word : {"", "Fit", "integers", "4:3", "smooth"}) EXPECT_FALSE(parseScaling(word)) << word;
}

TEST(FirstWindow, TheLargestThatShowsThePictureWholeAndFitsWithItsFrame) {
  struct Case {
    Aspect aspect;
    Scaling scaling;
    int usableWidth, usableHeight, frameWidth, frameHeight;
    WindowSize expected;
  };
  const Case cases[] = {
      {Aspect::square, Scaling::fit, 1366, 768, 0, 0, {1228, 768}},  // a laptop: full height
      {Aspect::square, Scaling::fit, 1920, 1080, 0, 0, {1728, 1080}},
      {Aspect::square, Scaling::fit, 1366, 740, 10, 30, {1136, 710}},  // a panel and a frame
      {Aspect::square, Scaling::fit, 2560, 1000, 0, 0, {1600, 1000}},  // wide: the height decides
      {Aspect::square, Scaling::fit, 1000, 1000, 0, 0, {1000, 625}},   // tall: the width decides
      {Aspect::fourThree, Scaling::fit, 1920, 1080, 0, 0, {1440, 1080}},
      {Aspect::square, Scaling::integer, 1366, 768, 0, 0, {640, 400}},  // whole scales: 2 does not fit
      {Aspect::square, Scaling::integer, 1920, 1080, 0, 0, {1280, 800}},
      {Aspect::square, Scaling::fit, 500, 300, 0, 0, {640, 400}},  // never under scale 1
      {Aspect::square, Scaling::fit, 0, 0, 0, 0, {1280, 800}},     // no desktop known: scale 2
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        firstWindowSize(c.aspect, c.scaling, c.usableWidth, c.usableHeight, c.frameWidth, c.frameHeight),
        c.expected)
        << c.usableWidth << " x " << c.usableHeight;
}

TEST(RememberedWindow, ASizeIsKeptAsWrittenAndMadeToFit) {
  EXPECT_EQ(parseWindowSize("1000x700"), (WindowSize{1000, 700}));
  EXPECT_EQ(windowSizeName({1000, 700}), "1000x700");
  for (const char* bad :
       {"", "1000", "x700", "1000x", "-5x700", "1000 x 700", "0x700", "99999x700", "1e3x700"})
    EXPECT_FALSE(parseWindowSize(bad)) << bad;
  // Clamped to the desktop with its frame, and never under scale 1.
  EXPECT_EQ(fittedWindowSize({1000, 700}, Aspect::square, 1920, 1080, 0, 30), (WindowSize{1000, 700}));
  EXPECT_EQ(fittedWindowSize({3000, 2000}, Aspect::square, 1920, 1080, 0, 30), (WindowSize{1920, 1050}));
  EXPECT_EQ(fittedWindowSize({100, 100}, Aspect::fourThree, 1920, 1080, 0, 0), (WindowSize{640, 480}));
}

}  // namespace
}  // namespace karpo
