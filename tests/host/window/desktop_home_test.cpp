// The game as a desktop starts it and as it remembers its window: the menu entry's command with a
// home directory of its own, where the records and the pictures go, and the settings that outlive
// a run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/shared/picture_layout.h"
#include "support/karpo_run.h"
#include "support/x_session.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::WindowProgram;

// The command of the installed menu entry (its Exec line), split at the blanks, without the program.
std::vector<std::string> menuEntryArguments() {
  std::ifstream entry(fs::path(KARPO_SOURCE_DIR) / "data" / "karpo.desktop");
  std::string line;
  while (std::getline(entry, line)) {
    if (line.rfind("Exec=", 0) != 0) continue;
    std::istringstream words(line.substr(5));
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    EXPECT_EQ(args.at(0), "karpo");
    args.erase(args.begin());
    return args;
  }
  ADD_FAILURE() << "the desktop entry has no Exec line";
  return {};
}

std::vector<fs::path> picturesIn(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".png") found.push_back(entry.path());
  return found;
}

class DesktopHome : public test::XTest {
 protected:
  // Starts karpo in the launcher's directory with HOME the temporary home and no XDG variables.
  void start(const std::vector<std::string>& args) {
    fs::create_directories(launcherDir);
    program = std::make_unique<WindowProgram>(
        args, launcherDir, std::vector<std::string>{"XDG_DATA_HOME", "XDG_CONFIG_HOME"},
        std::map<std::string, std::string>{{"HOME", home.path().string()}});
    window = program->waitForWindow();
    ASSERT_NE(window, 0u) << "no window came: " << (program->wait(1000), program->errorOutput());
    const WindowProgram::Geometry g = program->geometry(window);
    ASSERT_TRUE(test::xdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " +
                              std::to_string(g.y + g.height / 2)));
  }

  std::string windowTitle() const { return test::windowTitle(window); }

  // Registers Ann in slot 3, plays her, takes a picture, quits.
  void playAndTakeAPicture(const fs::path& picturesDir) {
    ASSERT_TRUE(test::xdotool("key --delay 150 0 3"));
    ASSERT_TRUE(test::xdotool("type --delay 80 Ann"));
    ASSERT_TRUE(test::xdotool("key --delay 150 Return 3"));
    ASSERT_TRUE(test::xdotool("sleep 0.3 key F12"));
    ASSERT_TRUE(test::eventually([&] { return picturesIn(picturesDir).size() == 1; }));
    // The title says where it went, for a while, then is the game's name again.
    const std::string saved = picturesIn(picturesDir).at(0).string();
    ASSERT_TRUE(test::eventually([&] { return windowTitle() == "karpo: saved " + saved; })) << windowTitle();
    ASSERT_TRUE(test::eventually([&] { return windowTitle() == "karpo"; })) << windowTitle();
    ASSERT_TRUE(test::xdotool("key q"));
    ASSERT_TRUE(program->endsWith(0));
    EXPECT_NE(program->errorOutput().find("saved the picture as " + saved), std::string::npos)
        << program->errorOutput();
  }

  test::TempDir home;
  test::TempDir launcher;
  fs::path launcherDir = launcher.path() / "wherever";
  std::unique_ptr<WindowProgram> program;
  unsigned long window = 0;
};

TEST_F(DesktopHome, TheMenuEntryKeepsRecordsAndPicturesInTheDataDirectory) {
  const std::vector<std::string> args = menuEntryArguments();
  start(args);
  const fs::path data = home.path() / ".local" / "share" / "karpo";
  playAndTakeAPicture(data);
  ASSERT_TRUE(fs::exists(data / "karpo.dat"));
  EXPECT_EQ(fs::file_size(data / "karpo.dat"), 3u * 128);
  EXPECT_FALSE(fs::exists(launcherDir / "karpo.dat"));
  EXPECT_TRUE(picturesIn(launcherDir).empty());
}

TEST_F(DesktopHome, PicturesGoToTheUsersPicturesDirectory) {
  fs::create_directories(home.path() / ".config");
  test::writeFile(home.path() / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  start(menuEntryArguments());
  playAndTakeAPicture(home.path() / "Bilder");  // made when missing
  EXPECT_TRUE(fs::exists(home.path() / ".local" / "share" / "karpo" / "karpo.dat"));
  EXPECT_TRUE(picturesIn(home.path() / ".local" / "share" / "karpo").empty());
}

TEST_F(DesktopHome, ADataDirectoryThatCannotBeMadeSaysSoAndEndsWithStatusOne) {
  // A file where the data directory's parent should be.
  test::writeFile(home.path() / ".local", "not a directory");
  WindowProgram program(menuEntryArguments(), launcher.path(), {"XDG_DATA_HOME", "XDG_CONFIG_HOME"},
                        {{"HOME", home.path().string()}});
  EXPECT_TRUE(program.endsWith(1));
  const std::string said = program.errorOutput();
  EXPECT_EQ(said.rfind("karpo: cannot make the directory for the records: ", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_FALSE(fs::exists(launcher.path() / "karpo.dat"));
}

TEST_F(DesktopHome, FromATerminalTheRecordsStayHereOrWhereRecordsSays) {
  start({});
  ASSERT_TRUE(test::xdotool("key --delay 150 1 q"));
  ASSERT_TRUE(program->endsWith(0));
  EXPECT_TRUE(fs::exists(launcherDir / "karpo.dat"));
  EXPECT_FALSE(fs::exists(home.path() / ".local" / "share" / "karpo"));

  start({"--desktop", "--records", "mine.dat"});
  ASSERT_TRUE(test::xdotool("key --delay 150 2 q"));
  ASSERT_TRUE(program->endsWith(0));
  EXPECT_EQ(fs::file_size(launcherDir / "mine.dat"), 2u * 128);
}

TEST_F(DesktopHome, SettingsChangedInTheWindowSurviveARestartAndOptionsAreNotWrittenBack) {
  const fs::path conf = home.path() / ".config" / "karpo" / "karpo.conf";
  // A player whose window has been at scale 2 (a first window nobody resized remembers no scale:
  // it stays the largest that fits). F10 and F11 in the first run: the 4:3 picture, full screen.
  fs::create_directories(conf.parent_path());
  test::writeFile(conf, "# the window the player had\nscale = 2\n");
  start({});
  ASSERT_TRUE(test::xdotool("key F10"));
  ASSERT_TRUE(test::xdotool("key F11"));
  ASSERT_TRUE(test::eventually([&] { return program->geometry(window).width == test::kRootWidth; }));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  const std::string written = test::readFile(conf);
  EXPECT_NE(written.find("\nfullscreen = yes\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\naspect = 4:3\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\nscale = 2\n"), std::string::npos) << written;

  // The next run starts on the whole screen; leaving it, the window holds the 4:3 picture at
  // scale 2. Lines it does not understand get one warning.
  test::writeFile(conf, written + "volume = 11\nscale = huge\n");
  start({});
  ASSERT_TRUE(test::eventually([&] {
    const WindowProgram::Geometry g = program->geometry(window);
    return g.width == test::kRootWidth && g.height == test::kRootHeight;
  }));
  ASSERT_TRUE(test::xdotool("key F11"));
  const WindowSize fourThree = windowSizeFor(2, Aspect::fourThree);
  EXPECT_TRUE(test::eventually([&] {
    const WindowProgram::Geometry g = program->geometry(window);
    return g.width == fourThree.width && g.height == fourThree.height;
  })) << program->geometry(window).width
      << " x " << program->geometry(window).height;
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  const std::string said = program->errorOutput();
  EXPECT_NE(said.find("karpo.conf"), std::string::npos) << said;
  EXPECT_EQ(said.find("karpo.conf"), said.rfind("karpo.conf")) << "more than one warning: " << said;
  EXPECT_NE(test::readFile(conf).find("\nfullscreen = no\n"), std::string::npos) << test::readFile(conf);

  // Options on the command line hold for their run: F11 there writes full screen, not the scale.
  start({"--scale", "1", "--aspect", "1:1"});
  EXPECT_EQ(program->geometry(window).width, 640);
  ASSERT_TRUE(test::xdotool("key F11"));
  ASSERT_TRUE(test::eventually([&] { return program->geometry(window).width == test::kRootWidth; }));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  const std::string after = test::readFile(conf);
  EXPECT_NE(after.find("\nscale = 2\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\naspect = 4:3\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\nfullscreen = yes\n"), std::string::npos) << after;
}

TEST_F(DesktopHome, TheScalingChosenWithShiftF10IsRememberedAndUsed) {
  const fs::path conf = home.path() / ".config" / "karpo" / "karpo.conf";
  start({});
  ASSERT_TRUE(test::xdotool("key shift+F10"));
  ASSERT_TRUE(test::eventually([&] {
    std::error_code ec;
    return fs::exists(conf, ec) && test::readFile(conf).find("\nscaling = integer\n") != std::string::npos;
  })) << (fs::exists(conf) ? test::readFile(conf) : "no settings file");
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  // The next run keeps to whole scales: in a 1000 x 700 window the picture stays 640 x 400 in the
  // middle, so the title's frame (page column 20) is not where the fitted picture would put it.
  start({});
  ASSERT_TRUE(test::xdotool("windowsize " + std::to_string(window) + " 1000 700"));
  ASSERT_TRUE(test::eventually([&] { return program->geometry(window).width == 1000; }));
  const auto at = [&](int x, int y) {
    const WindowProgram::Geometry g = program->geometry(window);
    return test::screenshot().at(g.x + x, g.y + y);
  };
  EXPECT_TRUE(test::eventually([&] { return at(180 + 20, 150 + 100) == 0xFFFF00; }));  // whole: the frame
  EXPECT_EQ(at(32, 100), 0u);  // fitted it would stand here
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
}

// The window opens as the player left it: its size in pixels, not only the whole scale it holds.
TEST_F(DesktopHome, AWindowResizedByThePlayerComesBackAtItsSize) {
  const fs::path conf = home.path() / ".config" / "karpo" / "karpo.conf";
  start({});
  ASSERT_TRUE(test::xdotool("windowsize " + std::to_string(window) + " 1000 700"));  // room for scale 1
  ASSERT_TRUE(test::eventually([&] {
    std::error_code ec;
    if (!fs::exists(conf, ec)) return false;
    const std::string text = test::readFile(conf);
    return text.find("\nscale = 1\n") != std::string::npos &&
           text.find("\nsize = 1000x700\n") != std::string::npos;
  })) << (fs::exists(conf) ? test::readFile(conf) : "no settings file");
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  start({});
  EXPECT_EQ(program->geometry(window).width, 1000);
  EXPECT_EQ(program->geometry(window).height, 700);
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
}

}  // namespace
}  // namespace karpo
