// The window host in this very process, on the private X server: keys typed with xdotool come
// back through the display's key poll, and the pictures drawn are what the composer made.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "display/composer.h"
#include "host/window/sdl_platform.h"
#include "support/window_picture.h"
#include "support/x_session.h"

namespace karpo {
namespace {

using test::xdotool;

class WindowHost : public test::XTest {
 protected:
  void SetUp() override {
    test::XTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    // Starting SDL's video again in the same process now and then fails to reach the X server at
    // the first try; a program of the game starts it once.
    for (int attempt = 0; attempt < 10 && !host; ++attempt) {
      if (attempt > 0) SDL_Delay(100);
      host = SdlPlatform::open(display, options, error);
    }
    ASSERT_TRUE(host) << error;
    // Mapped and visible; no window manager, so keys go to the window under the pointer.
    const std::string found = test::runCommand("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                               std::to_string(::getpid()));
    ASSERT_FALSE(found.empty()) << "the window never became visible (video driver "
                                << SDL_GetCurrentVideoDriver() << ")";
    int width = 0, height = 0;
    SDL_GetWindowSize(host->screen().window(), &width, &height);
    int x = 0, y = 0;
    SDL_GetWindowPosition(host->screen().window(), &x, &y);
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + height / 2)));
  }

  // Polls as a waiting screen does (a poll, then 10 ms of game time) until a key comes.
  KeyText nextKey(int polls = 1000) {
    for (int i = 0; i < polls; ++i) {
      KeyText key = display.pollKey();
      if (!key.empty()) return key;
      display.wait(10);
    }
    return {};
  }

  // A few more polls that must find nothing: no key arrives twice.
  void expectNoMoreKeys() {
    for (int i = 0; i < 20; ++i) {
      KeyText key = display.pollKey();
      EXPECT_TRUE(key.empty()) << "an extra key: " << key.bytes();
      display.wait(10);
    }
  }

  WindowOptions options;
  Display display;
  std::unique_ptr<SdlPlatform> host;
};

TEST_F(WindowHost, TypedKeysComeBackAsKeyTexts) {
  struct Case {
    const char* xdotool;
    KeyText expected;
  };
  const Case cases[] = {
      {"key a", KeyText("a")},
      {"key shift+q", KeyText("Q")},
      {"key Down", KeyText(std::string("\0P", 2))},
      {"key Left", KeyText(std::string("\0K", 2))},
      {"key Return", KeyText("\r")},
      {"key BackSpace", KeyText("\b")},
      {"key Escape", KeyText("\x1b")},
      {"key space", KeyText(" ")},
      {"key F1", KeyText(std::string("\0\x3b", 2))},
      {"type 'あ'", KeyText("\x82\xa0")},
  };
  for (const Case& c : cases) {
    // xdotool types a character beyond the keyboard map by remapping a spare key for a moment; on a
    // loaded machine the window can read the press after the map is back, and the press is lost.
    // That is xdotool's race, not the window's, so a key that never comes is typed once more.
    // A key typed again may then come twice, the late first one and the second: only a key that
    // comes twice when typed once is a fault.
    KeyText key;
    int typed = 0;
    for (; typed < 3 && key.empty(); ++typed) {
      test::xdotoolInBackground(c.xdotool);
      key = nextKey(typed == 0 ? 500 : 1000);
    }
    EXPECT_EQ(key, c.expected) << c.xdotool;
    if (typed > 1) {
      for (int i = 0; i < 100; ++i) {
        KeyText late = display.pollKey();
        if (!late.empty()) {
          EXPECT_EQ(late, c.expected) << "a key that was not typed";
        }
        display.wait(10);
      }
    }
    expectNoMoreKeys();
  }
}

TEST_F(WindowHost, KeysKeepTheirOrderAndTheWindowsOwnKeysStayOut) {
  // F10 changes the picture's shape (and back), F11 goes full screen (and back): none of them
  // reaches the game; the game's keys around them keep their order.
  test::xdotoolInBackground("key --delay 20 1 F10 2 F10 F11 3 F11 q");
  std::string typed;
  for (int i = 0; i < 4; ++i) typed += nextKey().bytes();
  EXPECT_EQ(typed, "123q");
  expectNoMoreKeys();
  EXPECT_EQ(host->screen().aspect(), Aspect::square);
  EXPECT_FALSE(host->screen().fullscreen());
}

TEST_F(WindowHost, ClosingTheWindowAsksTheGameToQuit) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = host->screen().windowId();
  SDL_PushEvent(&close);
  EXPECT_THROW(display.wait(10), QuitRequest);
  EXPECT_TRUE(display.quitRequested());
}

// While the game only waits for a key the window sleeps in SDL's event wait: it wakes for the
// key's few events, not a hundred times a second, and game time has still kept up with real time
// when the key is taken (it came at least 300 ms after the wait began).
TEST_F(WindowHost, WaitingForAKeySleepsUntilItComes) {
  display.selectPages(0, 0);
  display.wait(50);
  const std::uint64_t wakeUps = host->wakeUps();
  const std::int64_t before = host->gameTime();
  test::xdotoolInBackground("sleep 0.3 key x");
  KeyText key;
  for (int polls = 0; polls < 100000 && key.empty(); ++polls) {
    key = display.pollKey();
    if (key.empty()) display.idleUntilKey(10);
  }
  EXPECT_EQ(key.bytes(), "x");
  EXPECT_LT(host->wakeUps() - wakeUps, 15u);
  EXPECT_GE(host->gameTime() - before, 300);
  EXPECT_EQ((host->gameTime() - before) % 10, 0) << "game time moved only by the polls' 10 ms";
}

// A wait with an end sleeps on the display's connection, not in SDL's wait: an event another
// thread pushes into SDL's queue (a signal's, a pad plugged in) must end it as it ends SDL's, and
// an event that comes on the connection (a key) too.
TEST_F(WindowHost, AWaitWithAnEndEndsAtAnEventPushedByAnotherThreadOrAKey) {
  display.selectPages(0, 0);
  display.wait(50);
  (void)host->takeEvents();
  constexpr double kLongMs = 20000;
  std::thread pusher([] {
    SDL_Delay(100);
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  });
  double start = host->now();
  host->waitForEvent(start + kLongMs);
  pusher.join();
  EXPECT_LT(host->now() - start, kLongMs) << "the pushed event did not wake the wait";
  SDL_FlushEvent(SDL_USEREVENT);

  test::xdotoolInBackground("sleep 0.1 key y");
  start = host->now();
  std::string typed;
  while (typed.empty() && host->now() - start < kLongMs) {
    host->waitForEvent(start + kLongMs);
    for (const PlatformEvent& event : host->takeEvents())
      if (event.kind == PlatformEvent::Kind::text) typed += event.text;
  }
  EXPECT_EQ(typed, "y");
}

// A picture with something in every part of the screen: stripes, a box and text.
void drawSomething(Display& display) {
  display.selectPages(0, 0);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x) display.setPixel(x, y, (x / 3 + y / 5) % 16);
  display.drawBox(100, 80, 300, 200, 6, BoxStyle::filled);
  display.setTextColour(2);
  display.moveCursor(10, 20);
  display.printText("karpo \x82\xa0 100");
}

std::vector<std::uint32_t> composed(const Display& display) {
  std::vector<std::uint32_t> frame(kPagePixels);
  composeFrame(display, frame.data());
  return frame;
}

TEST_F(WindowHost, SquarePixelsAreWholeBlocksOfTheComposedPicture) {
  if (host->screen().scaling() != Scaling::integer) host->screen().toggleScaling();
  drawSomething(display);
  const std::vector<std::uint32_t> frame = composed(display);
  // At the opening size and in a window with black bands around the picture.
  for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{1500, 900}}) {
    SDL_SetWindowSize(host->screen().window(), width, height);
    display.wait(50);  // the resize arrives among the events
    test::showWhole(host->screen(), display);
    std::vector<std::uint32_t> out;
    int w = 0, h = 0;
    ASSERT_TRUE(host->screen().readBack(out, w, h));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const PictureLayout place = layoutPicture(w, h, Aspect::square);
    ASSERT_EQ(place.scale, 2);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int px = (x - place.x) / 2, py = (y - place.y) / 2;
        const bool inside = x >= place.x && y >= place.y && px < kPageWidth && py < kPageHeight;
        const std::uint32_t expected = inside ? frame[py * kPageWidth + px] : 0xFF000000u;
        if ((out[static_cast<std::size_t>(y) * w + x] | 0xFF000000u) != expected) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << width << " x " << height;
  }
}

// The 4:3 picture with each renderer SDL has here: the software one, and GL where the machine
// has it (under AddressSanitizer Mesa's llvmpipe can hang in its compiler, so not there).
class FourThreeHost : public WindowHost, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam() != "software") GTEST_SKIP() << "no GL under AddressSanitizer";
#endif
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, GetParam().c_str(), SDL_HINT_OVERRIDE);
    options.aspect = Aspect::fourThree;
    WindowHost::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (host->screen().rendererName() != GetParam()) GTEST_SKIP() << "no " << GetParam() << " renderer here";
  }

  std::vector<std::uint32_t> shown(int& width, int& height) {
    test::showWhole(host->screen(), display);
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(host->screen().readBack(out, width, height));
    return out;
  }
};

TEST_P(FourThreeHost, ColumnsStayCrisp) {
  // Alternate columns white and black: any horizontal smoothing would show grey.
  display.selectPages(0, 0);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; x += 2) display.setPixel(x, y, 7);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> out = shown(w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 960);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t expected = (x / 2) % 2 == 0 ? 0xFFFFFF : 0x000000;
      if ((out[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_P(FourThreeHost, RowsAreRepeatedWholeAndBlendedOnlyAtTheirEdges) {
  // Alternate rows white and black. Stretched 2.4 times, every source row must keep at least one
  // screen row of its own pure colour, in order; a plain smooth stretch would blur nearly all.
  display.selectPages(0, 0);
  for (int y = 0; y < kPageHeight; y += 2)
    for (int x = 0; x < kPageWidth; ++x) display.setPixel(x, y, 7);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> out = shown(w, h);
  ASSERT_EQ(h, 960);
  std::vector<std::uint32_t> pureRows;
  int pure = 0;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t first = out[static_cast<std::size_t>(y) * w] & 0xFFFFFF;
    for (int x = 1; x < w; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF, first) << y;
    if (first != 0xFFFFFF && first != 0) continue;
    ++pure;
    if (pureRows.empty() || pureRows.back() != first) pureRows.push_back(first);
  }
  EXPECT_EQ(pureRows.size(), 400u);
  EXPECT_GE(pure, 960 - 400);
  ASSERT_FALSE(pureRows.empty());
  EXPECT_EQ(pureRows.front(), 0xFFFFFFu);  // the top row is row 0, white
}

TEST_P(FourThreeHost, TenTogglesBackToSquarePixels) {
  test::xdotoolInBackground("key F10");
  for (int i = 0; i < 200 && host->screen().aspect() != Aspect::square; ++i) display.wait(10);
  EXPECT_EQ(host->screen().aspect(), Aspect::square);
  EXPECT_EQ(host->screen().layout().scale, 2);  // the 1280 x 960 window holds 1280 x 800
}

INSTANTIATE_TEST_SUITE_P(Renderers, FourThreeHost, ::testing::Values("software", "opengl"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace karpo
