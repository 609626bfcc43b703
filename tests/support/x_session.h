// A private X server for the window tests, and what they do with it: starting the karpo program
// in a window, sending keys (xdotool), taking screenshots (imagemagick), reading pictures.
//
//   class MyTest : public karpo::test::XTest {};   // skips when Xvfb is not installed
//   TEST_F(MyTest, Something) { ... DISPLAY is set to the private server ... }
//
// The server is `Xvfb :N -screen 0 1600x1000x24 -nolisten tcp -noreset`, N a free display number (Xvfb
// picks it and tells it through -displayfd), started once per test program and ready when
// xdpyinfo answers. No window manager runs: keys go to the window under the pointer. A test that
// needs one starts a WindowManager (openbox) on a server of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace karpo::test {

inline constexpr int kRootWidth = 1600;
inline constexpr int kRootHeight = 1000;

// Whether a program is on the PATH.
bool haveProgram(const std::string& name);

// The private X server; started on first use. display() is empty when it could not be started.
class XServer {
 public:
  static XServer& instance();
  // Another server, of another size, for a test that needs one; DISPLAY stays the tests' own.
  XServer(int width, int height) : XServer(width, height, false) {}
  const std::string& display() const { return display_; }
  const std::string& failure() const { return failure_; }
  ~XServer();

 private:
  XServer(int width, int height, bool testsOwn);
  pid_t pid_ = -1;
  std::string display_;
  std::string failure_;
};

// A window manager on an X server of the tests: openbox with its own default settings (not the
// user's), for the test that starts it. The constructor waits until it manages windows (a window
// it is given gets a frame); failure() says why it does not.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ready() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  pid_t pid_ = -1;
  std::string failure_;
};

// A window as it is on the screen (DISPLAY's), and the frame its window manager drew around it
// (_NET_FRAME_EXTENTS): nothing while the window is not mapped, or its frame has not been told.
struct FramedWindow {
  int x = 0, y = 0, width = 0, height = 0;  // the window inside the frame, on the screen
  int left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<FramedWindow> framedWindow(unsigned long window);

class XTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// Runs a shell command with the test's environment; its standard output, and the exit status in
// `status` when given.
std::string runCommand(const std::string& command, int* status = nullptr);

// An RGB picture: 0xRRGGBB per pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The whole X screen, or a picture file of any format imagemagick reads.
Picture screenshot();
Picture readPicture(const std::filesystem::path& file);
// How many frames an animated file (a GIF) holds, and the last picture it shows: every frame laid
// over those before it as the file says (0 and an empty picture when it cannot be read).
int frameCount(const std::filesystem::path& file);
Picture readLastFrame(const std::filesystem::path& file);

// The 640 x 400 game picture sampled from a screenshot: one pixel from the middle of each source
// pixel's place, the picture width x height on the screen with its top-left corner at (left, top).
Picture sampleGamePicture(const Picture& screen, int left, int top, int width, int height);

// How many pixels differ, and the first that does (for the message).
struct PictureDifference {
  int count = 0;
  std::string first;
};
PictureDifference comparePictures(const Picture& a, const Picture& b);

// The karpo program in a window of the private server.
class WindowProgram {
 public:
  // Starts KARPO_BINARY with `args` in `workDir`, with the test's environment less the variables
  // named in `unset` and with those in `set`; standard error goes to a file in workDir. The
  // settings are kept in workDir/config (XDG_CONFIG_HOME), never in the user's own, unless `unset`
  // or `set` says otherwise.
  // `errName` names the file of standard error in workDir, for two programs in one directory.
  WindowProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                const std::vector<std::string>& unset = {},
                const std::map<std::string, std::string>& set = {},
                const std::string& errName = "karpo-stderr.txt");
  ~WindowProgram();  // kills the program if it still runs
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The X window id once the window is mapped (xdotool search --sync), 0 if none came.
  unsigned long waitForWindow();
  // The window's place on the screen.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry geometry(unsigned long window);
  void signal(int number);
  // Waits for the program to end: its exit status (128 + signal when killed), or nothing when it
  // has not ended within `patienceMs` (a guard against a hung test, not a measurement).
  std::optional<int> wait(int patienceMs = 20000);
  // Waits for the program to end with this exit status, as EXPECT_TRUE / ASSERT_TRUE take it:
  // when it ends otherwise, or not at all, the message says so and shows what it wrote on stderr.
  ::testing::AssertionResult endsWith(int status, int patienceMs = 20000);
  // What it has written on standard error so far (everything, once it has ended).
  std::string errorOutput() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path errFile_;
  std::optional<int> status_;
};

// Sends the window WM_DELETE_WINDOW, as a window manager's close button does (this xdotool has
// no close command). False when libX11 or the display cannot be reached.
bool pressCloseButton(unsigned long window);

// Sends `window` the key named `keysym` ("F10") pressed and let go `times` times, Shift held with
// it when `shift`, then, when `thenClose`, the close button; all on one connection, so they come in
// this order. False when libX11 or the display cannot be reached.
bool pressKeys(unsigned long window, const std::string& keysym, bool shift, int times, bool thenClose);

// xdotool with these arguments (e.g. "key --delay 30 Right"); true when it succeeded.
bool xdotool(const std::string& arguments);
// The window's title now, without xdotool's line end.
std::string windowTitle(unsigned long window);
// The same without waiting for it to finish: for a window in this process, which must go on
// reading its events meanwhile (xdotool type maps a spare key to the character only while it
// types, so a program that reads the key press late finds nothing behind it).
void xdotoolInBackground(const std::string& arguments);

// Waits until `condition` holds, checking every 50 ms, at most `patienceMs` (a hang guard).
template <typename Condition>
bool eventually(Condition condition, int patienceMs = 10000);

}  // namespace karpo::test

#include <chrono>
#include <thread>

template <typename Condition>
bool karpo::test::eventually(Condition condition, int patienceMs) {
  for (int waited = 0; waited <= patienceMs; waited += 50) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}
