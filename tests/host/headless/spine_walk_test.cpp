// The start-up, the first floor and the walk as a headless run leaves them in its snapshots.
#include <gtest/gtest.h>

#include "support/karpo_run.h"
#include "support/test_game.h"

namespace karpo {
namespace {

using test::Snapshot;

// Drives the game with key scripts and checks the state, text rows and pixels recorded in the
// snapshots each run writes. A test runs its script first, through play() or directly, and only
// then reads a snapshot by the name the script gave it. Drawn figures are compared with pictures
// built in the test process, so a position counts only if the pixels there agree with it.
class SpineHeadless : public ::testing::Test {
 protected:
  // Runs the script after choosing slot 1 on the records screen and letting the floor start.
  test::RunResult play(const std::string& script) {
    // The prefix ends in a line break because the caller's script is appended as further lines.
    return test::runScript("press 1\nwait 100\n" + script, dir.path());
  }
  Snapshot shot(const std::string& name) { return Snapshot(test::snapshotPath(dir.path(), name)); }

  // The picture from a sprite bank built in this process, as every game start builds it.
  const BlockImage& picture(PictureId id) {
    // A width of 0 means the bank is still empty, so the pictures are built on first use and tests
    // that compare none skip the work.
    if (bank.game.sprites[PictureId::playerWalk].width == 0) bank.buildPicturesAndBackdrop();
    return bank.image(id);
  }
  bool pageShows(const Snapshot& s, int x, int y, PictureId id) {
    const BlockImage& image = picture(id);
    // Page 0 must match pixel for pixel; one differing pixel fails the whole picture.
    for (int r = 0; r < image.height; ++r)
      for (int c = 0; c < image.width; ++c)
        if (s.pixel(0, x + c, y + r) != image.at(c, r)) return false;
    return true;
  }

  // GoogleTest makes a new fixture for each test, so no test finds another's snapshots here.
  test::TempDir dir;
  test::TestGame bank;
};

TEST_F(SpineHeadless, RecordsScreenRunsInFrontOfTheTitleFrame) {
  const auto run = test::runScript("wait 3000\nsnapshot records\n", dir.path());
  // A script that runs out without quitting the game ends with status 3; quitting gives 0.
  // Asserted before the snapshot is read.
  ASSERT_EQ(run.status, 3) << run.err;
  const Snapshot s = shot("records");
  EXPECT_EQ(s.string("screen"), "records");
  EXPECT_EQ(s.number("shownPage"), 1);
  EXPECT_EQ(s.number("activePage"), 0);
  EXPECT_EQ(s.pixel(1, 20, 20), 6);
  EXPECT_EQ(s.pixel(1, 500, 300), 6);
  EXPECT_EQ(s.pixel(1, 21, 21), 0);
  // The backdrop already lies on the hidden page.
  EXPECT_EQ(s.pixel(0, 2, 2), 10);
  EXPECT_EQ(s.pixel(0, 1, 1), 6);
}

TEST_F(SpineHeadless, TheTitleStaysThreeSecondsOfGameTimeOrUntilAKey) {
  struct Case {
    const char* script;
    const char* screen;
    int elapsedMs;
  };
  // 2990 and 3000 sit on either side of the title's limit. The key case reads 1516 because 1500 +
  // 16 ms have passed by then.
  const Case cases[] = {
      {"snapshot look\n", "title", 0},
      {"wait 2990\nsnapshot look\n", "title", 2990},
      {"wait 3000\nsnapshot look\n", "records", 3000},
      // A key on the title is the records screen's first: slot 2 is chosen at once.
      {"wait 1500\npress 2\nwait 16\nsnapshot look\n", "floor", 1516},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case writes a snapshot named "look", so each needs its own directory.
    test::TempDir here;
    const auto run = test::runScript(c.script, here.path());
    ASSERT_EQ(run.status, 3) << run.err;
    const Snapshot s(test::snapshotPath(here.path(), "look"));
    EXPECT_EQ(s.string("screen"), c.screen);
    EXPECT_EQ(s.number("elapsedMs"), c.elapsedMs);
    if (std::string(c.screen) == "title") {
      // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
      // rest of the row open.
      EXPECT_EQ(s.textRow(16).rfind(std::string(17, ' ') + " 暫くお待ち下さい。", 0), 0u);
    }
    if (std::string(c.screen) == "floor") {
      EXPECT_EQ(s.number("slotNumber"), 2);
    }
  }
}

TEST_F(SpineHeadless, FirstFloorWithItsBackdropLabelAndFigures) {
  const auto run = play("snapshot floor\n");
  ASSERT_EQ(run.status, 3) << run.err;
  const Snapshot s = shot("floor");
  EXPECT_EQ(s.string("screen"), "floor");
  EXPECT_EQ(s.number("floor"), 1);
  EXPECT_EQ(s.number("shownPage"), 0);
  EXPECT_EQ(s.number("playerX"), 25);
  EXPECT_EQ(s.number("playerY"), 25);
  EXPECT_EQ(s.number("stairsX"), 401);
  EXPECT_EQ(s.number("stairsY"), 173);
  // With each kanji two cells wide the label takes 10 cells: 24 + 10 + 46 = 80, the full row.
  EXPECT_EQ(s.textRow(20), std::string(24, ' ') + " 地下 1 階" + std::string(46, ' '));
  EXPECT_EQ(s.palette().at(12), 0x237);
  EXPECT_EQ(s.palette().at(0), 0x001);
  struct Pixel {
    int x, y, colour;
  };
  const Pixel backdrop[] = {{2, 2, 10},   {1, 1, 6},      {633, 393, 6}, {632, 200, 0}, {0, 0, 0},
                            {639, 0, 15}, {300, 399, 15}, {2, 4, 11},    {19, 19, 6},   {500, 290, 6}};
  for (const Pixel& p : backdrop) EXPECT_EQ(s.pixel(0, p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_TRUE(pageShows(s, 25, 25, PictureId::playerWalk));
  // The stairs' picture is not drawn at stairsX, stairsY: its corner lies 16 pixels left of and 9
  // below 401,173.
  EXPECT_TRUE(pageShows(s, 385, 182, PictureId::stairsPicture));
  // The enemy's place is read from the snapshot, not fixed here.
  EXPECT_TRUE(pageShows(s, static_cast<int>(s.number("enemyBX")), static_cast<int>(s.number("enemyBY")),
                        PictureId::enemyFigure));
}

TEST_F(SpineHeadless, WalkIntoTheTopLeftCornerAndNoFurther) {
  const auto run = play("press up 3\npress left 3\nwait 200\nsnapshot walked\n");
  ASSERT_EQ(run.status, 3) << run.err;
  const Snapshot s = shot("walked");
  EXPECT_EQ(s.number("playerX"), 21);
  EXPECT_EQ(s.number("playerY"), 21);
  EXPECT_TRUE(pageShows(s, 21, 21, PictureId::playerWalk));
  EXPECT_EQ(s.pixel(0, 20, 21), 0);  // the column left of the figure is still corridor
}

TEST_F(SpineHeadless, WalkDownTheLeftCorridorToItsEnd) {
  const auto run = play("press down 70\nwait 2000\nsnapshot down\n");
  ASSERT_EQ(run.status, 3) << run.err;
  const Snapshot s = shot("down");
  EXPECT_EQ(s.number("playerX"), 25);
  EXPECT_EQ(s.number("playerY"), 265);
  EXPECT_TRUE(pageShows(s, 25, 265, PictureId::playerWalk));
  // The figure must also be gone from its starting place.
  EXPECT_FALSE(pageShows(s, 25, 25, PictureId::playerWalk));
}

TEST_F(SpineHeadless, CapitalQIsIgnoredAndSmallQQuits) {
  const auto run = play("press Q\nwait 100\nsnapshot afterQ\npress q\nwait 100\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const Snapshot s = shot("afterQ");
  EXPECT_EQ(s.string("screen"), "floor");
  EXPECT_FALSE(std::filesystem::exists(test::snapshotPath(dir.path(), "final")));
}

}  // namespace
}  // namespace karpo
