// The remembered window settings: the file's lines, what the command line does with them, and the
// file written back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/window/settings.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;

TEST(SettingsText, LinesGiveTheSettingsAndWhatIsNotUnderstoodIsIgnored) {
  struct Case {
    const char* text;
    WindowSettings settings;
    std::vector<int> ignored;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"scale = 3\nfullscreen = yes\naspect = 4:3\nscaling = integer\n",
       {3, true, Aspect::fourThree, Scaling::integer},
       {}},
      {"# a comment\n\n  scale=5  \r\n\tfullscreen =no\n", {5, false, Aspect::square, Scaling::fit}, {}},
      {"scale = 4", {4, false, Aspect::square, Scaling::fit}, {}},  // no line end at the end
      // Broken and unknown lines, values out of range: ignored, the defaults stay.
      {"scale = 9\nscale = 0\nscale = 2x\nscale =\n", {}, {1, 2, 3, 4}},
      {"fullscreen = 1\naspect = 16:9\nscaling = smooth\n", {}, {1, 2, 3}},
      {"colour = green\nscale 3\n= 3\n[karpo]\n", {}, {1, 2, 3, 4}},
      {"scale = 3\nvolume = 11\naspect = 4:3\n", {3, false, Aspect::fourThree, Scaling::fit}, {2}},
      {"scale = 3\nscale = 6\n", {6, false, Aspect::square, Scaling::fit}, {}},  // the last one holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> ignored;
    EXPECT_EQ(parseSettings(c.text, ignored), c.settings);
    EXPECT_EQ(ignored, c.ignored);
  }
}

TEST(SettingsText, WhatIsWrittenReadsBackTheSame) {
  for (const WindowSettings& s :
       {WindowSettings{}, WindowSettings{7, true, Aspect::fourThree, Scaling::integer},
        WindowSettings{1, false, Aspect::square, Scaling::fit}}) {
    std::vector<int> ignored;
    EXPECT_EQ(parseSettings(settingsText(s), ignored), s);
    EXPECT_TRUE(ignored.empty());
  }
}

TEST(Settings, TheCommandLineWinsForItsRunOnly) {
  const WindowSettings remembered{4, true, Aspect::fourThree, Scaling::fit};
  WindowOptions none;
  WindowOptions run = applySettings(remembered, none);
  EXPECT_EQ(run.scale, 4);
  EXPECT_TRUE(run.fullscreen);
  EXPECT_EQ(run.aspect, Aspect::fourThree);

  WindowOptions given;
  given.scale = 1;
  given.scaleGiven = true;
  given.aspect = Aspect::square;
  given.aspectGiven = true;
  run = applySettings(remembered, given);
  EXPECT_EQ(run.scale, 1);
  EXPECT_TRUE(run.fullscreen);
  EXPECT_EQ(run.aspect, Aspect::square);
}

TEST(SettingsFile, MissingGivesTheDefaultsAndSavedSettingsLoadAgain) {
  test::TempDir dir;
  const fs::path path = dir.path() / "config" / "karpo" / "karpo.conf";
  SettingsFile file(path);
  EXPECT_EQ(file.load(), WindowSettings{});
  EXPECT_FALSE(fs::exists(path));  // nothing is written until a setting changes
  file.save(WindowSettings{});
  EXPECT_FALSE(fs::exists(path));
  const WindowSettings changed{3, false, Aspect::fourThree, Scaling::integer};
  file.save(changed);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path.string() + ".new"));
  SettingsFile again(path);
  EXPECT_EQ(again.load(), changed);
}

TEST(SettingsFile, AnUnwritablePlaceKeepsTheSettingsForTheRun) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  test::TempDir dir;
  fs::create_directory(dir.path() / "locked");
  ::chmod((dir.path() / "locked").c_str(), 0500);
  SettingsFile file(dir.path() / "locked" / "karpo" / "karpo.conf");
  file.load();
  const WindowSettings changed{5, true, Aspect::square, Scaling::fit};
  file.save(changed);  // told once on stderr; no crash, no exception
  file.save(WindowSettings{6, true, Aspect::square, Scaling::fit});
  EXPECT_EQ(file.remembered().scale, 6);
  ::chmod((dir.path() / "locked").c_str(), 0700);
}

}  // namespace
}  // namespace karpo
