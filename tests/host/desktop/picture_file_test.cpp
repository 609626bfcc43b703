// F12's pictures and the new files they are written as: the name chosen and the file made in one
// step, however many are saved at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "host/desktop/file_output.h"
#include "host/desktop/picture_file.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;

// Taken names are passed over, a name that is a symbolic link (even one to nowhere) is taken too
// and never followed, and nothing is left beside the new file.
TEST(NewFile, TakesTheFirstFreeNameAndFollowsNoLink) {
  test::TempDir dir;
  test::writeFile(dir.path() / "shot-1", "mine\n");
  fs::create_symlink(dir.path() / "victim", dir.path() / "shot-2");
  std::string error;
  const auto made = writeNewFile(
      dir.path(), [](int n) { return "shot-" + std::to_string(n); }, "picture", error);
  ASSERT_TRUE(made) << error;
  EXPECT_EQ(*made, dir.path() / "shot-3");
  EXPECT_EQ(test::readFile(*made), "picture");
  EXPECT_EQ(test::readFile(dir.path() / "shot-1"), "mine\n");
  EXPECT_FALSE(fs::exists(dir.path() / "victim"));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 3);
}

TEST(NewFile, AFailureSaysWhereAndLeavesNothing) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(writeNewFile(
      dir.path() / "missing", [](int) { return std::string("shot"); }, "x", error));
  EXPECT_NE(error.find("missing/shot: No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(writeNewFile(
      "/dev/full", [](int) { return std::string("shot"); }, "x", error));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Eight windows' worth of F12 presses in the same second: each picture its own file, whole.
TEST(PictureFile, PicturesSavedAtOnceTakeAsManyNames) {
  constexpr int kSavers = 8;
  constexpr int kEach = 5;
  test::TempDir dir;
  Display display;
  std::string error;
  const std::string png = composedPng(display, {}, error);
  ASSERT_FALSE(png.empty()) << error;
  std::atomic<int> ready{0};
  std::vector<std::vector<SavedPicture>> saved(kSavers);
  std::vector<std::thread> savers;
  savers.reserve(kSavers);
  for (int i = 0; i < kSavers; ++i)
    savers.emplace_back([&, i] {
      ++ready;
      while (ready < kSavers) std::this_thread::yield();  // all start together
      for (int n = 0; n < kEach; ++n) {
        std::string why;
        if (auto picture = savePicture(display, {}, dir.path(), why)) saved[i].push_back(*picture);
      }
    });
  for (std::thread& saver : savers) saver.join();
  std::set<std::string> paths;
  for (const auto& pictures : saved) {
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(kEach));
    for (const SavedPicture& picture : pictures) {
      paths.insert(picture.path);
      EXPECT_EQ(fs::path(picture.path).filename(), picture.name + ".png");
      EXPECT_EQ(picture.name.rfind("karpo-", 0), 0u) << picture.name;
      EXPECT_EQ(test::readFile(picture.path), png) << picture.path;
    }
  }
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(kSavers * kEach));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, kSavers * kEach);
}

}  // namespace
}  // namespace karpo
