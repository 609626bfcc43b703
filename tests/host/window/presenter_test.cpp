// The two ways the picture reaches the window: which one a machine gets, and that both show the
// same picture in every layout (square or 4:3, fitted or whole scales, black bands, cut off), after
// a full draw and after updates of the changed tiles only, in memory and on the X screen.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/composer.h"
#include "host/desktop/picture_scaler.h"
#include "host/window/presenter.h"
#include "host/window/sdl_platform.h"
#include "support/window_picture.h"
#include "support/x_session.h"

namespace karpo {
namespace {

TEST(PresenterChoice, FollowsTheOptionTheDriverAndTheMachine) {
  struct Case {
    RendererChoice choice;
    const char* driver;
    bool renderDriverGiven;
    bool gpu;
    PresenterKind expected;
  };
  using enum PresenterKind;
  const Case cases[] = {
      {RendererChoice::automatic, "x11", false, false, surface},
      {RendererChoice::automatic, "windows", false, false, surface},
      {RendererChoice::automatic, "x11", false, true, rendererUnlessSoftware},
      {RendererChoice::automatic, "x11", true, false, renderer},  // SDL_RENDER_DRIVER is the player's
      {RendererChoice::automatic, "wayland", false, false, renderer},
      {RendererChoice::automatic, "cocoa", false, true, renderer},
      {RendererChoice::gpu, "x11", false, false, renderer},
      {RendererChoice::software, "x11", true, true, surface},
      {RendererChoice::software, "wayland", false, true, surface},  // falls back when it cannot
  };
  for (const Case& c : cases) {
    PresenterFacts facts{c.choice, c.driver, c.renderDriverGiven, c.gpu};
    EXPECT_EQ(choosePresenter(facts), c.expected) << c.driver << " " << static_cast<int>(c.choice);
  }
}

TEST(PresenterChoice, KnowsTheSoftwareRasterizers) {
  const std::pair<std::pair<const char*, const char*>, bool> cases[] = {
      {{"software", ""}, true},
      {{"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"}, true},
      {{"opengl", "softpipe"}, true},
      {{"opengl", "Mesa DRI Intel Software Rasterizer"}, true},
      {{"opengles2", "SWR (LLVM 11.0.1, 256 bits)"}, true},
      {{"opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, false},
      {{"opengl", "NVIDIA GeForce GTX 1060/PCIe/SSE2"}, false},
      {{"direct3d", ""}, false},
  };
  for (const auto& [names, software] : cases)
    EXPECT_EQ(drawsInSoftware(names.first, names.second), software) << names.first << " " << names.second;
}

// Pixel for pixel, the scaler's picture at whole sizes is the composed frame repeated.
TEST(Scaler, AtWholeSizesRepeatsEveryPixel) {
  std::vector<std::uint32_t> frame(kPagePixels);
  for (int i = 0; i < kPagePixels; ++i)
    frame[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  for (int s = 1; s <= 3; ++s) {
    PictureScaler scaler;
    const int w = 640 * s, h = 400 * s;
    scaler.setLayout(layoutPicture(w, h, Aspect::square, Scaling::fit), w, h);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    scaler.scale(frame.data(), {0, 0, 640, 400}, out.data(), w);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        wrong += out[static_cast<std::size_t>(y) * w + x] != frame[(y / s) * 640 + x / s];
    EXPECT_EQ(wrong, 0) << s;
  }
}

// ---------------------------------------------------------------- both presenters in a window

struct Way {
  const char* name;  // what rendererName() says
  RendererChoice choice;
  const char* renderDriver;  // SDL_RENDER_DRIVER for the renderer
};

class PresenterHost : public test::XTest, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override {
    test::XTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
#if defined(__SANITIZE_ADDRESS__)
    if (std::string(GetParam().name) == "opengl") GTEST_SKIP() << "no GL under AddressSanitizer";
#endif
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, GetParam().renderDriver, SDL_HINT_OVERRIDE);
    options.renderer = GetParam().choice;
    std::string error;
    for (int attempt = 0; attempt < 10 && !host; ++attempt) {
      if (attempt > 0) SDL_Delay(100);
      host = SdlPlatform::open(display, options, error);
    }
    ASSERT_TRUE(host) << error;
    if (host->screen().rendererName() != GetParam().name) GTEST_SKIP() << "no " << GetParam().name << " here";
    drawPicture();
  }
  void TearDown() override {
    host.reset();
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "", SDL_HINT_OVERRIDE);
  }

  // Something in every part of the picture: fine stripes, a box, text.
  void drawPicture() {
    display.selectPages(0, 0);
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) display.setPixel(x, y, (x / 3 + y / 5 + (x ^ y) % 3) % 16);
    display.drawBox(100, 80, 300, 200, 6, BoxStyle::filled);
    display.setTextColour(2);
    display.moveCursor(10, 20);
    display.printText("karpo \x82\xa0 100");
  }

  void resize(int width, int height) {
    SDL_SetWindowSize(host->screen().window(), width, height);
    for (int i = 0; i < 100; ++i) {
      display.wait(10);
      int w = 0, h = 0;
      SDL_GetWindowSize(host->screen().window(), &w, &h);
      if (w == width && h == height) break;
    }
  }

  // What the scaler makes of the display's picture in the window as it is now.
  std::vector<std::uint32_t> expected(int width, int height) {
    std::vector<std::uint32_t> frame(kPagePixels);
    composeFrame(display, frame.data());
    PictureScaler scaler;
    scaler.setLayout(host->screen().layout(), width, height);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, 0xFF000000u);
    scaler.scale(frame.data(), {0, 0, kPageWidth, kPageHeight}, out.data(), width);
    return out;
  }

  // Pixels that differ from the scaler's picture by more than the rounding of a smooth pass.
  int differences(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& wanted,
                  std::string& first) {
    // The surface is the scaler's own picture; a renderer blends in its own arithmetic.
    const int tolerance = std::string(GetParam().name) == "surface" ? 0 : 3;
    int count = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      int worst = 0;
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>(shown[i] >> shift & 255) -
                                         static_cast<int>(wanted[i] >> shift & 255)));
      if (worst <= tolerance) continue;
      if (count++ == 0)
        first = "pixel " + std::to_string(i) + ": " + std::to_string(shown[i] & 0xFFFFFF) + " for " +
                std::to_string(wanted[i] & 0xFFFFFF);
    }
    return count;
  }

  WindowOptions options;
  Display display;
  std::unique_ptr<SdlPlatform> host;
};

struct Layout {
  int width, height;
  Aspect aspect;
  Scaling scaling;
};

TEST_P(PresenterHost, ShowsTheSamePictureInEveryLayout) {
  const Layout layouts[] = {
      {1280, 800, Aspect::square, Scaling::fit},    {1280, 800, Aspect::square, Scaling::integer},
      {1000, 700, Aspect::square, Scaling::fit},    {1500, 900, Aspect::square, Scaling::integer},
      {1366, 768, Aspect::square, Scaling::fit},    {1280, 960, Aspect::fourThree, Scaling::integer},
      {1000, 700, Aspect::fourThree, Scaling::fit}, {640, 480, Aspect::fourThree, Scaling::fit},
      {700, 450, Aspect::square, Scaling::integer},
  };
  for (const Layout& l : layouts) {
    if (host->screen().aspect() != l.aspect) host->screen().toggleAspect();
    if (host->screen().scaling() != l.scaling) host->screen().toggleScaling();
    resize(l.width, l.height);
    test::showWhole(host->screen(), display);
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(host->screen().readBack(shown, w, h));
    ASSERT_EQ(w, l.width);
    ASSERT_EQ(h, l.height);
    std::string first;
    EXPECT_EQ(differences(shown, expected(w, h), first), 0)
        << l.width << " x " << l.height << (l.aspect == Aspect::fourThree ? " 4:3 " : " ")
        << (l.scaling == Scaling::fit ? "fit" : "integer") << ": " << first;
    host->screen().present();
  }
}

TEST_P(PresenterHost, UpdatesOfTheChangedTilesReachTheScreen) {
  resize(1000, 700);  // fitted: every update goes through the smooth pass
  // Partly off the screen (1600 x 1000): the part in view must still be right.
  SDL_SetWindowPosition(host->screen().window(), 800, 500);
  display.wait(100);
  test::showWhole(host->screen(), display);
  host->screen().present();
  // A few small changes far apart, shown by the host as the game goes on.
  const BlockImage figure = display.captureBlock(0, 0, 23, 23);
  for (int step = 0; step < 8; ++step) {
    display.stampBlock(40 + step * 70, 300 - step * 30, figure);
    display.setPixel(639 - step, 399 - step, step);
    display.moveCursor(25, 1 + step * 9);
    display.printText(std::to_string(step * 7));
    display.wait(40);
  }
  display.wait(100);
  ASSERT_FALSE(display.changedTiles().any()) << "the host presents what changed";
  std::vector<std::uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(host->screen().readBack(shown, w, h));
  std::string first;
  EXPECT_EQ(differences(shown, expected(w, h), first), 0) << first;

  // And the X screen shows it too: nothing sent was lost, nothing stale left.
  ASSERT_FALSE(
      test::runCommand("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(::getpid()))
          .empty());
  display.wait(100);
  if (std::string(GetParam().name) != "surface") {
    host->screen().redraw();  // a renderer's back buffer is undefined after a present: draw it again
    host->screen().present();
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(host->screen().window(), &x, &y);
  const test::Picture screen = test::screenshot();
  const std::vector<std::uint32_t> wanted = expected(w, h);
  int wrong = 0;
  std::string where;
  ASSERT_TRUE(x + w > test::kRootWidth && y + h > test::kRootHeight)
      << "the window sticks out at " << x << "," << y;
  for (int py = 0; py < h && y + py < screen.height; ++py)
    for (int px = 0; px < w && x + px < screen.width; ++px) {
      const std::uint32_t on = screen.at(x + px, y + py) & 0xFFFFFF;
      const std::uint32_t want = wanted[static_cast<std::size_t>(py) * w + px] & 0xFFFFFF;
      int worst = 0;
      for (int shift : {0, 8, 16})
        worst = std::max(
            worst, std::abs(static_cast<int>(on >> shift & 255) - static_cast<int>(want >> shift & 255)));
      if (worst > 3 && wrong++ == 0) where = std::to_string(px) + "," + std::to_string(py);
    }
  EXPECT_EQ(wrong, 0) << "first at " << where;
}

// Fitted into 1000 x 700 (16:10 and 4:3), alternate columns (then rows) white and black: every
// source column keeps its place, in order, as the colour that leads in at least one screen column
// (none dropped), and at most one screen column blends each pair of neighbours (crisp edges; a
// plain smooth stretch would blend nearly all of them).
TEST_P(PresenterHost, FitIsSharp) {
  for (Aspect aspect : {Aspect::square, Aspect::fourThree}) {
    if (host->screen().aspect() != aspect) host->screen().toggleAspect();
    resize(1000, 700);
    for (bool columns : {true, false}) {
      display.clearScreen(ClearMode::all);
      for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
          if ((columns ? x : y) % 2 == 0) display.setPixel(x, y, 7);
      test::showWhole(host->screen(), display);
      std::vector<std::uint32_t> shown;
      int w = 0, h = 0;
      ASSERT_TRUE(host->screen().readBack(shown, w, h));
      const PictureLayout place = host->screen().layout();
      ASSERT_TRUE(place.width == w || place.height == h) << "the picture fills one side";
      EXPECT_NEAR(static_cast<double>(place.width) / place.height, aspect == Aspect::square ? 1.6 : 4.0 / 3,
                  0.003);
      std::vector<bool> leading;  // white leads
      int pure = 0;
      const int lines = columns ? place.width : place.height;
      for (int i = 0; i < lines; ++i) {
        const int px = columns ? place.x + i : place.x + place.width / 2;
        const int py = columns ? place.y + place.height / 2 : place.y + i;
        const std::uint32_t c = shown[static_cast<std::size_t>(py) * w + px] & 0xFFFFFF;
        const bool white = (c & 0xFF) >= 128;
        if (c == 0xFFFFFF || c == 0) ++pure;
        if (leading.empty() || leading.back() != white) leading.push_back(white);
      }
      const int sources = columns ? kPageWidth : kPageHeight;
      SCOPED_TRACE(std::string(columns ? "columns" : "rows") +
                   (aspect == Aspect::square ? " 16:10" : " 4:3"));
      EXPECT_EQ(leading.size(), static_cast<std::size_t>(sources));
      EXPECT_GE(pure, lines - (sources - 1));
      ASSERT_FALSE(leading.empty());
      EXPECT_TRUE(leading.front()) << "the first is source line 0, white";
    }
  }
}

TEST_P(PresenterHost, FitAtWholeSizesIsTheIntegerPicture) {
  for (const auto& [width, height, aspect] :
       {std::tuple{1280, 800, Aspect::square}, std::tuple{1280, 960, Aspect::fourThree}}) {
    if (host->screen().aspect() != aspect) host->screen().toggleAspect();
    resize(width, height);
    std::vector<std::uint32_t> fitted, whole;
    int w = 0, h = 0;
    if (host->screen().scaling() != Scaling::fit) host->screen().toggleScaling();
    test::showWhole(host->screen(), display);
    ASSERT_TRUE(host->screen().readBack(fitted, w, h));
    host->screen().toggleScaling();
    test::showWhole(host->screen(), display);
    ASSERT_TRUE(host->screen().readBack(whole, w, h));
    EXPECT_TRUE(fitted == whole) << width << " x " << height;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, PresenterHost,
                         ::testing::Values(Way{"surface", RendererChoice::software, ""},
                                           Way{"software", RendererChoice::gpu, "software"},
                                           Way{"opengl", RendererChoice::gpu, "opengl"}),
                         [](const ::testing::TestParamInfo<Way>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace karpo
