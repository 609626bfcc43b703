// The karpo program in a window of the private X server: what it shows, how it ends.
#include <signal.h>
#include <sys/mount.h>

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <fstream>
#include <iostream>
#include <map>

#include "display/display.h"
#include "host/desktop/picture_scaler.h"
#include "host/shared/picture_layout.h"
#include "host/window/settings.h"
#include "support/karpo_run.h"
#include "support/x_session.h"

namespace karpo {
namespace {

using test::Picture;
using test::WindowProgram;

constexpr std::uint32_t kYellow = 0xFFFF00;    // colour 6, the title's frame and the floor border
constexpr std::uint32_t kWhite = 0xFFFFFF;     // text colour 7
constexpr std::uint32_t kBrickTop = 0x332200;  // colour 10 in the standard palette (320)
constexpr std::uint32_t kBrickRow = 0x2266CC;  // colour 11 (26C)

class WindowProgramTest : public test::XTest {
 protected:
  // Starts karpo in the temporary directory and waits for its window.
  void start(const std::vector<std::string>& args = {}, const std::vector<std::string>& unset = {},
             const std::map<std::string, std::string>& set = {}) {
    program = std::make_unique<WindowProgram>(args, dir.path(), unset, set);
    window = program->waitForWindow();
    ASSERT_NE(window, 0u) << "no window came: " << (program->wait(1000), program->errorOutput());
    const WindowProgram::Geometry g = program->geometry(window);
    ASSERT_TRUE(test::xdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " +
                              std::to_string(g.y + g.height / 2)));
  }

  // The game's 640 x 400 picture as the window shows it now.
  Picture gamePicture() {
    const WindowProgram::Geometry g = program->geometry(window);
    const PictureLayout place = layoutPicture(g.width, g.height, Aspect::square, scaling);
    return test::sampleGamePicture(test::screenshot(), g.x + place.x, g.y + place.y, place.width,
                                   place.height);
  }

  // A PNG that F12 saved in the game's directory, or an empty path while there is none.
  std::filesystem::path savedPicture() const {
    std::filesystem::path saved;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().extension() == ".png") saved = entry.path();
    return saved;
  }

  // Waits until the picture shows what `shows` looks for.
  template <typename Check>
  bool waitForPicture(Check shows) {
    return test::eventually([&] { return shows(gamePicture()); });
  }

  // The window's title now.
  std::string title() const { return test::windowTitle(window); }
  bool titleBecomes(const std::function<bool(const std::string&)>& wanted, int patienceMs = 10000) {
    return test::eventually([&] { return wanted(title()); }, patienceMs);
  }

  test::TempDir dir;
  Scaling scaling = Scaling::fit;  // as the program was started
  std::unique_ptr<WindowProgram> program;
  unsigned long window = 0;
};

bool showsRecordsScreen(const Picture& p) {
  // The title's frame is still in view behind the table; "NO" of the header on row 3 is white.
  bool text = false;
  for (int y = 32; y < 48 && !text; ++y)
    for (int x = 32; x < 48 && !text; ++x) text = p.at(x, y) == kWhite;
  return p.at(20, 150) == kYellow && p.at(500, 150) == kYellow && text;
}

bool showsFloor(const Picture& p) {
  return p.at(2, 2) == kBrickTop && p.at(2, 4) == kBrickRow && p.at(1, 1) == kYellow && p.at(639, 0) == 0 &&
         p.at(300, 399) == 0;
}

TEST_F(WindowProgramTest, OpensAtScaleTwoShowsTheRecordsThenTheFloorAndQuitsWithQ) {
  start({"--scale", "2"});
  const WindowProgram::Geometry g = program->geometry(window);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 800);
  EXPECT_EQ(g.x, (test::kRootWidth - 1280) / 2);  // centred
  EXPECT_EQ(g.y, (test::kRootHeight - 800) / 2);
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  ASSERT_TRUE(test::xdotool("key 1"));  // slot 1, never written: play at once
  ASSERT_TRUE(waitForPicture(showsFloor));
  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_TRUE(program->endsWith(0));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "karpo.dat"));
}

// SDL wakes its event wait with a message to the window sent over a second connection, and a
// loaded X server may take the last one (the key that quits came in a wait) after the window has
// gone: Xlib's answer, BadWindow, must not turn a quit in order into status 1. Here every wake-up
// reaches the server only as SDL closes that connection; the mouse moving over the window while
// the game waits makes sure there are some.
TEST_F(WindowProgramTest, WakeUpsTheServerTakesAfterTheWindowHasGoneLeaveTheQuitInOrder) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Under AddressSanitizer its runtime would refuse to come after the preloaded library.
  const std::string options =
      std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
  start({}, {}, {{"LD_PRELOAD", KARPO_LATE_WAKE_UPS}, {"ASAN_OPTIONS", options}});
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  const WindowProgram::Geometry g = program->geometry(window);
  for (int step = 1; step <= 5; ++step)
    ASSERT_TRUE(test::xdotool("mousemove " + std::to_string(g.x + step * g.width / 6) + " " +
                              std::to_string(g.y + g.height / 2) + " sleep 0.1"));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  const std::string said = program->errorOutput();
  EXPECT_EQ(said.find("late wake-ups: 0 held"), std::string::npos) << "no wake-up came late: " << said;
  EXPECT_NE(said.find("late wake-ups: "), std::string::npos) << "the library was not loaded: " << said;
}

TEST_F(WindowProgramTest, SigtermEndsTheGameInOrder) {
  start();
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  program->signal(SIGTERM);
  EXPECT_TRUE(program->endsWith(0));
}

// A closed terminal (SIGHUP), SIGQUIT, SIGTERM and SIGINT each quit in order: the player is saved.
TEST_F(WindowProgramTest, EachQuitSignalSavesThePlayer) {
  for (const int number : {SIGHUP, SIGQUIT, SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    std::filesystem::remove(dir.path() / "karpo.dat");
    start();
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    ASSERT_TRUE(test::xdotool("key 1"));
    ASSERT_TRUE(waitForPicture(showsFloor));
    program->signal(number);
    EXPECT_TRUE(program->endsWith(0));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "karpo.dat"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "karpo.dat"), 128u);
  }
}

// A hang-up or SIGQUIT that comes while the game sleeps until a key (the records screen, a while
// after it is shown) ends the sleep: the program quits in order at once, not at the next event.
TEST_F(WindowProgramTest, AQuitSignalEndsASleepUntilAKey) {
  for (const int number : {SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(number);
    start();
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program->signal(number);
    EXPECT_TRUE(program->endsWith(0, 5000));
  }
}

// A --record file that cannot be written ends the program with status 1 and the reason, before the
// game has touched the records file.
TEST_F(WindowProgramTest, AnUnwritableRecordingEndsWithStatusOne) {
  program = std::make_unique<WindowProgram>(std::vector<std::string>{"--record", "no-such-dir/game.keys"},
                                            dir.path());
  EXPECT_TRUE(program->endsWith(1));
  EXPECT_NE(program->errorOutput().find(
                "karpo: cannot write the key script no-such-dir/game.keys: No such file or directory"),
            std::string::npos)
      << program->errorOutput();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "karpo.dat"));
}

// A tiny file system of its own (tmpfs), filled up, for a test that writes where there is no room;
// nothing when it cannot be mounted here (not root, no CAP_SYS_ADMIN).
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) return;
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) {
      filler.write(block.data(), static_cast<std::streamsize>(block.size()));
      filler.flush();
    }
  }
  ~FullFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// A recording that cannot be written whole, a device that takes nothing or a full disk, ends a game
// that went well with status 1, said once on stderr; the player is saved all the same.
TEST_F(WindowProgramTest, ARecordingThatIsNotWholeEndsWithStatusOne) {
  FullFileSystem full(dir.path() / "full");
  std::vector<std::string> places = {"/dev/full"};
  if (full.mounted())
    places.push_back((dir.path() / "full" / "game.keys").string());
  else
    std::cerr << "no tmpfs could be mounted here: only /dev/full is tried\n";
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    std::filesystem::remove(dir.path() / "karpo.dat");
    start({"--record", place});
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    ASSERT_TRUE(test::xdotool("key 1"));
    ASSERT_TRUE(waitForPicture(showsFloor));
    ASSERT_TRUE(test::xdotool("key q"));
    EXPECT_EQ(program->wait(), 1);
    const std::string said = program->errorOutput();
    const std::string line = "karpo: cannot write the key script " + place;
    const std::size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "said more than once: " << said;
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "karpo.dat"), 128u);
  }
}

// Two windows change their settings at the same time, 2,001 times each, one the aspect (F10), the
// other the scaling (Shift+F10), the keys sent to each window directly: neither says it cannot write
// the settings, a reader never finds the file empty or garbled meanwhile, the player's comment
// stays, and the file ends with the last change of each. Each program has taken all its keys when it
// has quit by the close button pressed after them.
TEST_F(WindowProgramTest, TwoWindowsChangingSettingsAtOnceKeepEachOthersChanges) {
  constexpr int kChanges = 2001;
  const std::filesystem::path config = dir.path() / "config";
  const std::filesystem::path file = config / "karpo" / "karpo.conf";
  std::filesystem::create_directories(file.parent_path());
  const std::string mine =
      "# the player's own comment\nscale = 2\nfullscreen = no\naspect = 1:1\nscaling = fit\n";
  test::writeFile(file, mine);
  // A small screen of its own: each change draws the whole screen again, so the keys are taken
  // quickly even in a sanitized build on a loaded machine.
  test::XServer small(640, 480);
  ASSERT_FALSE(small.display().empty()) << small.failure();
  const std::string ours = std::getenv("DISPLAY");
  ::setenv("DISPLAY", small.display().c_str(), 1);
  struct Restore {
    std::string display;
    ~Restore() { ::setenv("DISPLAY", display.c_str(), 1); }
  } restore{ours};
  test::TempDir aDir, bDir;  // each window's own stderr; the settings shared
  WindowProgram a({"--fullscreen", "--scale", "1"}, aDir.path(), {}, {{"XDG_CONFIG_HOME", config.string()}});
  WindowProgram b({"--fullscreen", "--scale", "1"}, bDir.path(), {}, {{"XDG_CONFIG_HOME", config.string()}});
  const unsigned long aWindow = a.waitForWindow(), bWindow = b.waitForWindow();
  ASSERT_NE(aWindow, 0u);
  ASSERT_NE(bWindow, 0u);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::string badRead;
  std::thread reader([&] {
    while (!done) {
      const std::string text = test::readFile(file);
      int lines = 0;
      for (char c : text) lines += c == '\n';
      if (text.rfind("# the player's own comment\n", 0) != 0 || lines != 5 || text.back() != '\n') {
        badRead = text.empty() ? "(empty)" : text;
        break;
      }
      ++reads;
    }
  });
  bool aSent = false, bSent = false;
  std::thread aKeys([&] { aSent = test::pressKeys(aWindow, "F10", false, kChanges, true); });
  std::thread bKeys([&] { bSent = test::pressKeys(bWindow, "F10", true, kChanges, true); });
  aKeys.join();
  bKeys.join();
  EXPECT_TRUE(aSent && bSent);
  const std::optional<int> aEnd = a.wait(120000), bEnd = b.wait(120000);  // hang guards
  done = true;
  reader.join();
  EXPECT_EQ(aEnd, 0);
  EXPECT_EQ(bEnd, 0);
  EXPECT_EQ(a.errorOutput(), "");
  EXPECT_EQ(b.errorOutput(), "");
  EXPECT_EQ(badRead, "") << "after " << reads << " good reads";
  EXPECT_GT(reads, 0);
  EXPECT_EQ(test::readFile(file),
            "# the player's own comment\nscale = 2\nfullscreen = no\naspect = 4:3\nscaling = integer\n");
}

// The paths of the "saved the picture as PATH" lines in a program's messages.
std::vector<std::string> savedPictures(const std::string& said) {
  std::vector<std::string> paths;
  const std::string mark = "saved the picture as ";
  for (std::size_t at = said.find(mark); at != std::string::npos; at = said.find(mark, at + 1)) {
    const std::size_t start = at + mark.size();
    paths.push_back(said.substr(start, said.find('\n', start) - start));
  }
  return paths;
}

// Two windows in one directory each press F12 five times at once (a picture at each poll that
// finds it pressed): every picture said saved is its own file, whole, and no other is there.
TEST_F(WindowProgramTest, TwoWindowsSavingPicturesAtOnceNeverShareAName) {
  WindowProgram a({}, dir.path(), {}, {}, "a-stderr.txt");
  WindowProgram b({}, dir.path(), {}, {}, "b-stderr.txt");
  const unsigned long aWindow = a.waitForWindow(), bWindow = b.waitForWindow();
  ASSERT_NE(aWindow, 0u);
  ASSERT_NE(bWindow, 0u);
  bool aSent = false, bSent = false;
  std::thread aKeys([&] { aSent = test::pressKeys(aWindow, "F12", false, 5, false); });
  std::thread bKeys([&] { bSent = test::pressKeys(bWindow, "F12", false, 5, false); });
  aKeys.join();
  bKeys.join();
  ASSERT_TRUE(aSent && bSent);
  // Each has saved a picture before it is closed (those of later presses may come or not).
  const auto saidSaved = [&](const std::string& errName) {
    return test::readFile(dir.path() / errName).find("saved the picture as ") != std::string::npos;
  };
  EXPECT_TRUE(test::eventually([&] { return saidSaved("a-stderr.txt") && saidSaved("b-stderr.txt"); }));
  EXPECT_TRUE(test::pressCloseButton(aWindow));
  EXPECT_TRUE(test::pressCloseButton(bWindow));
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
  std::vector<std::string> paths = savedPictures(a.errorOutput());
  const std::vector<std::string> bPaths = savedPictures(b.errorOutput());
  paths.insert(paths.end(), bPaths.begin(), bPaths.end());
  const std::set<std::string> different(paths.begin(), paths.end());
  EXPECT_EQ(different.size(), paths.size()) << a.errorOutput() << b.errorOutput();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files += entry.path().extension() == ".png";
  EXPECT_EQ(files, paths.size());
  for (const std::string& path : different) {
    const Picture shot = test::readPicture(path);
    EXPECT_EQ(shot.width, 640) << path;
    EXPECT_EQ(shot.height, 400) << path;
  }
}

TEST_F(WindowProgramTest, TheCloseButtonQuitsAndSavesThePlayer) {
  start();
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  ASSERT_TRUE(test::xdotool("key 1"));
  ASSERT_TRUE(waitForPicture(showsFloor));
  ASSERT_TRUE(test::pressCloseButton(window));
  EXPECT_TRUE(program->endsWith(0));
  // Quitting with a player chosen writes slot 1: one 128-byte slot.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "karpo.dat"), 128u);
}

TEST_F(WindowProgramTest, ScaleAndFullScreenFromTheCommandLine) {
  scaling = Scaling::integer;
  start({"--scale", "1", "--scaling", "integer"});
  WindowProgram::Geometry g = program->geometry(window);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 400);
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  // F11 covers the whole screen; the picture is then at scale 2 with black bands.
  ASSERT_TRUE(test::xdotool("key F11"));
  ASSERT_TRUE(test::eventually([&] { return program->geometry(window).width == test::kRootWidth; }));
  EXPECT_TRUE(waitForPicture(showsRecordsScreen));
  const Picture screen = test::screenshot();
  EXPECT_EQ(screen.at(100, 500), 0u);  // the band left of the 1280 x 800 picture
  program->signal(SIGTERM);
  EXPECT_TRUE(program->endsWith(0));
}

TEST_F(WindowProgramTest, StartsOnTheWholeScreen) {
  start({"--fullscreen"});
  ASSERT_TRUE(test::eventually([&] {
    const WindowProgram::Geometry g = program->geometry(window);
    return g.width == test::kRootWidth && g.height == test::kRootHeight;
  }));
  EXPECT_TRUE(waitForPicture(showsRecordsScreen));
  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_TRUE(program->endsWith(0));
}

TEST_F(WindowProgramTest, F12SavesTheComposedPicture) {
  start();
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  ASSERT_TRUE(test::xdotool("key F12"));
  std::filesystem::path saved;
  ASSERT_TRUE(test::eventually([&] { return !(saved = savedPicture()).empty(); }));
  const Picture shot = test::readPicture(saved);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 400);
  const test::PictureDifference difference = test::comparePictures(shot, gamePicture());
  EXPECT_EQ(difference.count, 0) << difference.first;
  EXPECT_EQ(saved.filename().string().rfind("karpo-", 0), 0u) << saved;
  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_TRUE(program->endsWith(0));
  EXPECT_NE(program->errorOutput().find(saved.string()), std::string::npos) << program->errorOutput();
}

// On the records screen the game only waits for a key, and the window sleeps: F12's notice still
// leaves the title after its two seconds.
TEST_F(WindowProgramTest, F12sNoticeLeavesTheTitleAfterTwoSecondsOnAWaitingScreen) {
  start();
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  ASSERT_TRUE(test::xdotool("key F12"));
  ASSERT_TRUE(titleBecomes([](const std::string& t) { return t.rfind("karpo: saved ", 0) == 0; })) << title();
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(titleBecomes([](const std::string& t) { return t == "karpo"; })) << title();
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1500));
  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_EQ(program->wait(), 0);
}

// Caps Lock makes "q" a "Q", which the game ignores: the title says it is on while it is.
TEST_F(WindowProgramTest, TheTitleSaysWhileCapsLockIsOn) {
  start();
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  ASSERT_TRUE(test::xdotool("key Caps_Lock"));
  EXPECT_TRUE(titleBecomes([](const std::string& t) { return t == "karpo - Caps Lock is on"; })) << title();
  ASSERT_TRUE(test::xdotool("key Caps_Lock"));
  EXPECT_TRUE(titleBecomes([](const std::string& t) { return t == "karpo"; })) << title();
  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_EQ(program->wait(), 0);
}

TEST_F(WindowProgramTest, TheTypedLinesCursorBlinksWhereTheNextCharacterGoes) {
  start();
  ASSERT_TRUE(test::xdotool("key --delay 150 0 3"));
  ASSERT_TRUE(test::xdotool("type --delay 80 Bo"));
  // After "Name = ? Bo" on row 16 the cursor stands in column 16: its cell's bottom two rows.
  auto underlined = [](const Picture& p) {
    for (int y = 15 * 16 + 14; y < 16 * 16; ++y)
      for (int x = 15 * 8; x < 16 * 8; ++x)
        if (p.at(x, y) != kWhite) return false;
    return true;
  };
  auto blank = [](const Picture& p) {
    for (int y = 15 * 16; y < 16 * 16; ++y)
      for (int x = 15 * 8; x < 16 * 8; ++x)
        if (p.at(x, y) == kWhite) return false;
    return true;
  };
  // With no key pressed, it comes and goes.
  EXPECT_TRUE(waitForPicture(underlined));
  EXPECT_TRUE(waitForPicture(blank));
  EXPECT_TRUE(waitForPicture(underlined));
  ASSERT_TRUE(test::xdotool("key --delay 150 Return q"));
  EXPECT_TRUE(program->endsWith(0));
}

// The installed 48 x 48 icon as 0xAARRGGBB pixels.
std::vector<std::uint32_t> installedIcon(int& width, int& height) {
  const std::filesystem::path file =
      std::filesystem::path(KARPO_BINARY).parent_path() / "icons" / "48" / "karpo.png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint32_t> pixels;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return pixels;
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in a little-endian word
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(static_cast<std::size_t>(width) * height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  return pixels;
}

TEST_F(WindowProgramTest, TheWindowsIconIsTheInstalledOne) {
  start();
  // _NET_WM_ICON: the width, the height, then one 0xAARRGGBB number a pixel.
  std::istringstream said(
      test::runCommand("xprop -id " + std::to_string(window) + " -notype 32c _NET_WM_ICON"));
  std::string word;
  said >> word >> word;  // "_NET_WM_ICON" "="
  std::vector<std::uint32_t> numbers;
  for (std::string n; std::getline(said, n, ',');)
    numbers.push_back(static_cast<std::uint32_t>(std::stoul(n)));
  int width = 0, height = 0;
  const std::vector<std::uint32_t> icon = installedIcon(width, height);
  ASSERT_EQ(width, 48);
  ASSERT_GE(numbers.size(), 2u) << word;
  EXPECT_EQ(numbers[0], 48u);
  EXPECT_EQ(numbers[1], 48u);
  const std::vector<std::uint32_t> shown(numbers.begin() + 2, numbers.end());
  EXPECT_EQ(shown, icon);
  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_TRUE(program->endsWith(0));
}

TEST_F(WindowProgramTest, ACharacterShiftJisCannotHoldIsNotTakenIntoTheName) {
  start();
  ASSERT_TRUE(test::xdotool("key --delay 150 0 4"));
  ASSERT_TRUE(test::xdotool("type --delay 100 Aë"));
  // It is said, not dropped without a word.
  EXPECT_TRUE(titleBecomes([](const std::string& t) { return t == "karpo: ë cannot be typed in a name"; }))
      << title();
  ASSERT_TRUE(test::xdotool("type --delay 100 😀b"));
  ASSERT_TRUE(test::xdotool("key --delay 150 Return 4"));
  ASSERT_TRUE(waitForPicture(showsFloor));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  // What the player saw on the line is what was saved: "Ab", right-justified, nothing for the two.
  const std::string records = test::readFile(dir.path() / "karpo.dat");
  ASSERT_GE(records.size(), 4u * 128);
  EXPECT_EQ(records.substr(3 * 128, 20), std::string(18, ' ') + "Ab");
}

TEST_F(WindowProgramTest, WithoutADisplayItSaysSoInOneLine) {
  WindowProgram noDisplay({}, dir.path(), {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
  EXPECT_TRUE(noDisplay.endsWith(1));
  const std::string said = noDisplay.errorOutput();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_EQ(said.rfind("karpo: ", 0), 0u) << said;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "karpo.dat"));
}

TEST_F(WindowProgramTest, ARecordsFailureStaysInViewThenEndsWithStatusOne) {
  // The records file cannot be opened: a directory stands in its place.
  std::filesystem::create_directory(dir.path() / "karpo.dat");
  start();
  // The message stands on the text layer; a key ends the program.
  ASSERT_TRUE(waitForPicture([](const Picture& p) {
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x)
        if (p.at(x, y) == kWhite) return true;
    return false;
  }));
  EXPECT_FALSE(program->wait(300).has_value()) << "it did not wait for the player";
  ASSERT_TRUE(test::xdotool("key space"));
  EXPECT_TRUE(program->endsWith(1));
  const std::string said = program->errorOutput();
  EXPECT_NE(said.find("(ERR="), std::string::npos) << said;
}

// F10 keeps the scale: the window takes the 4:3 shape at the same scale, and the next F10 gives
// back exactly the window there was (place and size), at any starting scale.
TEST_F(WindowProgramTest, TenTwiceGivesBackTheWindow) {
  for (const char* scale : {"1", "2"}) {
    SCOPED_TRACE(std::string("--scale ") + scale);
    start({"--scale", scale});
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    const WindowProgram::Geometry before = program->geometry(window);
    const int s = std::atoi(scale);
    ASSERT_TRUE(test::xdotool("key F10"));
    EXPECT_TRUE(test::eventually([&] { return program->geometry(window).height == 480 * s; }))
        << program->geometry(window).height;
    EXPECT_EQ(program->geometry(window).width, 640 * s);
    ASSERT_TRUE(test::xdotool("key F10"));
    EXPECT_TRUE(test::eventually([&] { return program->geometry(window).height == 400 * s; }));
    const WindowProgram::Geometry after = program->geometry(window);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_TRUE(waitForPicture(showsRecordsScreen));
    ASSERT_TRUE(test::xdotool("key q"));
    EXPECT_TRUE(program->endsWith(0));
  }
}

// Where the 4:3 shape does not fit at the first window's width (a laptop's screen, a 1920 x 1080
// one), F10 and F10 again leave the window as it was, and what is saved keeps it the player's: the
// next run opens the same window.
TEST_F(WindowProgramTest, TenTwiceLeavesTheFirstWindowAsItWas) {
  const std::string ours = std::getenv("DISPLAY");
  const std::filesystem::path file = dir.path() / "config" / "karpo" / "karpo.conf";
  const auto saved = [&] {
    std::vector<int> ignored;
    return parseSettings(std::filesystem::exists(file) ? test::readFile(file) : std::string(), ignored);
  };
  struct Case {
    int screenWidth, screenHeight, width, height;
  };
  for (const Case& c : {Case{1366, 768, 1228, 768}, Case{1920, 1080, 1728, 1080}}) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight));
    std::filesystem::remove_all(dir.path() / "config");
    test::XServer screen(c.screenWidth, c.screenHeight);
    ASSERT_FALSE(screen.display().empty()) << screen.failure();
    ::setenv("DISPLAY", screen.display().c_str(), 1);
    start();
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    const WindowProgram::Geometry first = program->geometry(window);
    EXPECT_EQ(first.width, c.width);
    EXPECT_EQ(first.height, c.height);
    // Each toggle is over once it has saved its aspect; any resize it made comes before the q.
    for (Aspect aspect : {Aspect::fourThree, Aspect::square}) {
      ASSERT_TRUE(test::xdotool("key F10"));
      ASSERT_TRUE(test::eventually([&] { return saved().aspect == aspect; })) << aspectName(aspect);
    }
    ASSERT_TRUE(test::xdotool("key q"));
    EXPECT_TRUE(program->endsWith(0));
    const WindowSettings kept = saved();
    EXPECT_TRUE(!kept.size || *kept.size == (WindowSize{first.width, first.height}))
        << "saved " << windowSizeName(*kept.size) << ":\n"
        << test::readFile(file);

    start();
    const WindowProgram::Geometry again = program->geometry(window);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    EXPECT_EQ(again.x, first.x);
    EXPECT_EQ(again.y, first.y);
    ASSERT_TRUE(test::xdotool("key q"));
    EXPECT_TRUE(program->endsWith(0));
    ::setenv("DISPLAY", ours.c_str(), 1);
  }
}

TEST_F(WindowProgramTest, AScaleTooLargeForTheDesktopSaysWhichItUsed) {
  start({"--scale", "8"});
  const WindowProgram::Geometry g = program->geometry(window);
  EXPECT_EQ(g.width, 1280);
  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_TRUE(program->endsWith(0));
  const std::string said = program->errorOutput();
  EXPECT_NE(said.find("scale 8 does not fit"), std::string::npos) << said;
  EXPECT_NE(said.find("using scale 2"), std::string::npos) << said;
}

// The F12 picture of the screen now: waits until the program says it saved it, and reads it.
Picture savePictureWithF12(const WindowProgram& program, const std::filesystem::path& dir) {
  const auto said = [&] { return program.errorOutput(); };
  const std::size_t before = said().size();
  EXPECT_TRUE(test::xdotool("key F12"));
  std::string line;
  EXPECT_TRUE(test::eventually([&] {
    const std::string now = said();
    const std::size_t at = now.find("saved the picture as ", before);
    if (at == std::string::npos || now.find('\n', at) == std::string::npos) return false;
    line = now.substr(at + 21, now.find('\n', at) - at - 21);
    return true;
  }));
  return line.empty()
             ? Picture{}
             : test::readPicture(std::filesystem::path(line).is_absolute() ? std::filesystem::path(line)
                                                                           : dir / line);
}

// How many pixels of the window on the screen differ from the composed picture scaled to the
// window's size with the fitted layout (black around it), beyond the rounding of a smooth pass.
int differencesFromFitted(const Picture& composed, const WindowProgram::Geometry& g) {
  if (composed.width != kPageWidth || composed.height != kPageHeight) return -1;
  std::vector<std::uint32_t> frame(kPagePixels);
  for (int i = 0; i < kPagePixels; ++i) frame[i] = 0xFF000000u | composed.pixels[i];
  PictureScaler scaler;
  scaler.setLayout(layoutPicture(g.width, g.height, Aspect::square, Scaling::fit), g.width, g.height);
  std::vector<std::uint32_t> wanted(static_cast<std::size_t>(g.width) * g.height, 0xFF000000u);
  scaler.scale(frame.data(), {0, 0, kPageWidth, kPageHeight}, wanted.data(), g.width);
  const Picture screen = test::screenshot();
  int wrong = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const std::uint32_t on = screen.at(g.x + x, g.y + y),
                          want = wanted[static_cast<std::size_t>(y) * g.width + x];
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(on >> shift & 255) - static_cast<int>(want >> shift & 255)) > 3) {
          ++wrong;
          break;
        }
    }
  return wrong;
}

// With no scale given and none remembered, the first window is the largest that shows the picture
// whole and fits the screen: on a laptop's 1366 x 768 and a 1920 x 1080 screen, full height.
TEST_F(WindowProgramTest, AFirstWindowIsTheLargestThatFits) {
  const std::string ours = std::getenv("DISPLAY");
  struct Case {
    int screenWidth, screenHeight, width, height;
  };
  for (const Case& c : {Case{1366, 768, 1228, 768}, Case{1920, 1080, 1728, 1080}}) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight));
    test::XServer screen(c.screenWidth, c.screenHeight);
    ASSERT_FALSE(screen.display().empty()) << screen.failure();
    ::setenv("DISPLAY", screen.display().c_str(), 1);
    start();
    const WindowProgram::Geometry g = program->geometry(window);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.x, (c.screenWidth - c.width) / 2);  // centred
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    ASSERT_TRUE(test::xdotool("key q"));
    EXPECT_EQ(program->wait(), 0) << program->errorOutput();
    ::setenv("DISPLAY", ours.c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config" / "karpo" / "karpo.conf"))
        << "a first window that nobody changed writes no settings";
  }
}

// DISPLAY names another server while it lives, the tests' own again afterwards, however the test ends.
class OnScreen {
 public:
  explicit OnScreen(const std::string& display) : ours_(std::getenv("DISPLAY")) {
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~OnScreen() { ::setenv("DISPLAY", ours_.c_str(), 1); }
  OnScreen(const OnScreen&) = delete;
  OnScreen& operator=(const OnScreen&) = delete;

 private:
  std::string ours_;
};

// Under a window manager (openbox, its title bar and borders) the first window fits the screen
// with the frame drawn around it: as large as fits, the frame inside the screen, the picture in it.
TEST_F(WindowProgramTest, UnderAWindowManagerTheFirstWindowFitsTheScreenWithItsFrame) {
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1366, 768}, Case{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    test::XServer screen(c.width, c.height);
    ASSERT_FALSE(screen.display().empty()) << screen.failure();
    const test::WindowManager manager(screen.display());
    ASSERT_TRUE(manager.ready()) << manager.failure();
    const OnScreen on(screen.display());
    program = std::make_unique<WindowProgram>(std::vector<std::string>{}, dir.path());
    window = program->waitForWindow();
    ASSERT_NE(window, 0u) << "no window came: " << (program->wait(1000), program->errorOutput());
    // The window manager tells the frame once it has the window; the program then makes the window
    // fit and puts it in place, and the window manager moves it there. Waited for, as long as that
    // takes on a busy machine.
    std::optional<test::FramedWindow> framed;
    const auto fitted = [&] {
      framed = test::framedWindow(window);
      if (!framed) return false;
      const WindowSize wanted = firstWindowSize(Aspect::square, Scaling::fit, c.width, c.height,
                                                framed->left + framed->right, framed->top + framed->bottom);
      return framed->width == wanted.width && framed->height == wanted.height &&
             framed->x - framed->left >= 0 && framed->y - framed->top >= 0 &&
             framed->x + framed->width + framed->right <= c.width &&
             framed->y + framed->height + framed->bottom <= c.height;
    };
    const bool fits = test::eventually(fitted, 20000);
    ASSERT_TRUE(framed) << "the window manager told no frame";
    EXPECT_TRUE(fits) << "the window " << framed->width << " x " << framed->height << " at (" << framed->x
                      << ", " << framed->y << ") in a frame of left " << framed->left << ", right "
                      << framed->right << ", top " << framed->top << ", bottom " << framed->bottom;
    EXPECT_GT(framed->top, 0) << "openbox draws a title bar";
    const PictureLayout place = layoutPicture(framed->width, framed->height, Aspect::square, Scaling::fit);
    EXPECT_TRUE(test::eventually([&] {
      return showsRecordsScreen(test::sampleGamePicture(test::screenshot(), framed->x + place.x,
                                                        framed->y + place.y, place.width, place.height));
    }));
    // The close button: keys go where the window manager puts the focus.
    ASSERT_TRUE(test::pressCloseButton(window));
    EXPECT_TRUE(program->endsWith(0));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config" / "karpo" / "karpo.conf"))
        << "a first window that nobody changed writes no settings";
  }
}

// Fitted (the default), the picture fills a 1366 x 768 screen from top to bottom in its 16:10
// shape, and a 1000 x 700 window from side to side, sharp: the screen shows the composed picture
// scaled by exactly that layout, in each way of presenting.
TEST_F(WindowProgramTest, FitFillsTheScreenAndTheWindow) {
  const PictureLayout onLaptop = layoutPicture(1366, 768, Aspect::square, Scaling::fit);
  EXPECT_EQ(onLaptop.height, 768);
  EXPECT_EQ(onLaptop.width, 1229);
  const PictureLayout inWindow = layoutPicture(1000, 700, Aspect::square, Scaling::fit);
  EXPECT_EQ(inWindow.width, 1000);
  EXPECT_EQ(inWindow.height, 625);

  test::XServer laptop(1366, 768);
  ASSERT_FALSE(laptop.display().empty()) << laptop.failure();
  const std::string ours = std::getenv("DISPLAY");
  for (const char* way : {"software", "gpu"}) {
    SCOPED_TRACE(way);
    ::setenv("DISPLAY", laptop.display().c_str(), 1);
    start({"--fullscreen", "--renderer", way}, {"SDL_RENDER_DRIVER"});
    ASSERT_TRUE(test::eventually([&] { return program->geometry(window).width == 1366; }));
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    Picture composed = savePictureWithF12(*program, dir.path());
    EXPECT_TRUE(test::eventually([&] {
      return differencesFromFitted(composed, program->geometry(window)) == 0;
    })) << differencesFromFitted(composed, program->geometry(window))
        << " pixels differ";
    ASSERT_TRUE(test::xdotool("key q"));
    EXPECT_TRUE(program->endsWith(0));
    ::setenv("DISPLAY", ours.c_str(), 1);

    // At a whole scale first (the window remembers the size the last pass left it at).
    start({"--renderer", way, "--scale", "2"}, {"SDL_RENDER_DRIVER"});
    ASSERT_TRUE(waitForPicture(showsRecordsScreen));
    ASSERT_TRUE(test::xdotool("windowsize " + std::to_string(window) + " 1000 700"));
    ASSERT_TRUE(test::eventually([&] {
      const WindowProgram::Geometry g = program->geometry(window);
      return g.width == 1000 && g.height == 700;
    }));
    composed = savePictureWithF12(*program, dir.path());
    EXPECT_TRUE(test::eventually([&] {
      return differencesFromFitted(composed, program->geometry(window)) == 0;
    })) << differencesFromFitted(composed, program->geometry(window))
        << " pixels differ";
    ASSERT_TRUE(test::xdotool("key q"));
    EXPECT_TRUE(program->endsWith(0));
  }
}

// A name typed in each way of presenting, each character a small change of the text: what the X
// screen shows afterwards, while the game waits for the next key, is the composed picture (F12's),
// so no changed rectangle went missing on the way.
class PresentingProgram : public WindowProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PresentingProgram, AfterTypingTheScreenShowsTheComposedPicture) {
  start({"--renderer", GetParam(), "--scale", "2"},
        {"SDL_RENDER_DRIVER"});  // whole scales: the screen sampled exactly
  ASSERT_TRUE(waitForPicture(showsRecordsScreen));
  ASSERT_TRUE(test::xdotool("key 0 1"));
  ASSERT_TRUE(test::xdotool("type --delay 80 Karpo"));
  // Enter: the name stands in the table, with no blinking cursor left to tell two moments apart.
  ASSERT_TRUE(test::xdotool("key Return"));
  test::eventually([] { return false; }, 300);
  ASSERT_TRUE(test::xdotool("key F12"));
  std::filesystem::path saved;
  ASSERT_TRUE(test::eventually([&] { return !(saved = savedPicture()).empty(); }));
  const Picture composed = test::readPicture(saved);
  const test::PictureDifference difference = test::comparePictures(composed, gamePicture());
  EXPECT_EQ(difference.count, 0) << difference.first;
  // Full screen and back: the whole picture again, fitted to 1600 x 1000, then to the window.
  for (int width : {test::kRootWidth, 1280}) {
    ASSERT_TRUE(test::xdotool("key F11"));
    ASSERT_TRUE(test::eventually([&] { return program->geometry(window).width == width; }));
    EXPECT_TRUE(test::eventually([&] {
      return differencesFromFitted(composed, program->geometry(window)) == 0;
    })) << width
        << ": " << differencesFromFitted(composed, program->geometry(window)) << " pixels differ";
  }
  program->signal(SIGTERM);
  EXPECT_TRUE(program->endsWith(0));
}

INSTANTIATE_TEST_SUITE_P(Ways, PresentingProgram, ::testing::Values("software", "gpu"));

}  // namespace
}  // namespace karpo
