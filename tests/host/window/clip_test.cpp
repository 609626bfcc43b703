// Shift+F12 in the window of the private X server: a moving picture of what the window showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/shared/picture_layout.h"
#include "support/karpo_run.h"
#include "support/x_session.h"

namespace karpo {
namespace {

using test::Picture;
using test::WindowProgram;

class WindowClipTest : public test::XTest {
 protected:
  void start() {
    program = std::make_unique<WindowProgram>(std::vector<std::string>{"--scale", "1"}, dir.path());
    window = program->waitForWindow();
    ASSERT_NE(window, 0u) << "no window came: " << (program->wait(1000), program->errorOutput());
    const WindowProgram::Geometry g = program->geometry(window);
    ASSERT_TRUE(test::xdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " +
                              std::to_string(g.y + g.height / 2)));
  }

  // The game's 640 x 400 picture as the window shows it now.
  Picture gamePicture() {
    const WindowProgram::Geometry g = program->geometry(window);
    const PictureLayout place = layoutPicture(g.width, g.height, Aspect::square, Scaling::fit);
    return test::sampleGamePicture(test::screenshot(), g.x + place.x, g.y + place.y, place.width,
                                   place.height);
  }

  // The picture once it has stood still for a moment.
  Picture stillPicture() {
    Picture before = gamePicture(), now;
    test::eventually([&] {
      now = gamePicture();
      const bool still = test::comparePictures(before, now).count == 0;
      before = now;
      return still;
    });
    return now;
  }

  std::filesystem::path savedClip() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().extension() == ".gif") return entry.path();
    return {};
  }

  bool titleBecomes(const std::function<bool(const std::string&)>& wanted) {
    return test::eventually([&] { return wanted(test::windowTitle(window)); });
  }

  test::TempDir dir;
  std::unique_ptr<WindowProgram> program;
  unsigned long window = 0;
};

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// From the title through the records screen to a name registered: the clip is named as F12's
// pictures are, the title says while it records and where it went, and its last frame is the
// picture the window showed when it stopped.
TEST_F(WindowClipTest, ShiftF12RecordsWhatTheWindowShowsUntilShiftF12Again) {
  start();
  ASSERT_TRUE(test::pressKeys(window, "F12", true, 1, false));
  ASSERT_TRUE(titleBecomes([](const std::string& t) {
    return startsWith(t, "karpo: recording a moving picture");
  })) << test::windowTitle(window);
  for (const char* keys : {"key 0", "key 1", "type Ann", "key Return"}) ASSERT_TRUE(test::xdotool(keys));
  // Once the notice has gone, the plain title still says it.
  ASSERT_TRUE(titleBecomes([](const std::string& t) {
    return t == "karpo - recording a moving picture (Shift+F12 stops)";
  })) << test::windowTitle(window);
  const Picture shown = stillPicture();
  EXPECT_TRUE(savedClip().empty());
  ASSERT_TRUE(test::pressKeys(window, "F12", true, 1, false));

  std::filesystem::path clip;
  ASSERT_TRUE(test::eventually([&] { return !(clip = savedClip()).empty(); }));
  EXPECT_TRUE(startsWith(clip.filename().string(), "karpo-")) << clip;
  ASSERT_TRUE(titleBecomes([&](const std::string& t) { return t == "karpo: saved " + clip.string(); }))
      << test::windowTitle(window);
  EXPECT_GE(test::frameCount(clip), 3);  // the title, the records screen, the name line, ...
  const Picture last = test::readLastFrame(clip);
  ASSERT_EQ(last.width, 640);
  ASSERT_EQ(last.height, 400);
  const test::PictureDifference difference = test::comparePictures(last, shown);
  EXPECT_EQ(difference.count, 0) << difference.first;

  ASSERT_TRUE(test::xdotool("key q"));
  EXPECT_TRUE(program->endsWith(0));
  EXPECT_NE(program->errorOutput().find("saved the moving picture as " + clip.string()), std::string::npos)
      << program->errorOutput();
}

}  // namespace
}  // namespace karpo
