// karpo --headless end to end: exit statuses, snapshots, waits, lock step through a pipe, signals.
// "press 1" on the records screen plays slot 1, so a script starting with it is on floor 1 at once.
#include <signal.h>

#include <gtest/gtest.h>

#include "support/karpo_run.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::Snapshot;

class HeadlessRun : public ::testing::Test {
 protected:
  fs::path snap(const std::string& name) const { return test::snapshotPath(dir_.path(), name); }
  test::TempDir dir_;
};

TEST_F(HeadlessRun, TheEndOfTheScriptWritesTheFinalSnapshotAndGivesStatusThree) {
  test::RunResult run = test::runScript("press 1\nwait 100\n", dir_.path());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "snapshot final\n");
  EXPECT_EQ(run.err, "");
  Snapshot final(snap("final"));
  EXPECT_EQ(final.string("screen"), "floor");
  EXPECT_EQ(final.number("floor"), 1);
  EXPECT_EQ(final.number("slotNumber"), 1);
  EXPECT_EQ(final.number("playerX"), 25);
  EXPECT_EQ(final.number("playerY"), 25);
  EXPECT_EQ(final.number("shownPage"), 0);
  EXPECT_GE(final.number("elapsedMs"), 100);
  // The floor label stands at row 20 from column 25.
  EXPECT_EQ(final.textRow(20), std::string(24, ' ') + " 地下 1 階" + std::string(46, ' '));
  EXPECT_EQ(final.colourRow(20), std::string(25, '.') + "7777.7.77" + std::string(46, '.'));
  // The player figure is stamped on the shown page at (25, 25).
  int figure = 0;
  for (int y = 25; y < 45; ++y)
    for (int x = 25; x < 45; ++x) figure += final.pixel(0, x, y) != 0;
  EXPECT_GT(figure, 0);
  test::PngHeader png = test::readPngHeader(snap("final") / "screen.png");
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
  EXPECT_EQ(png.colourType, 2);
}

TEST_F(HeadlessRun, QuittingGivesStatusZeroWithNoFinalSnapshot) {
  test::RunResult run = test::runScript("press 1\npress q\npress right\n", dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(snap("final")));
}

TEST_F(HeadlessRun, SnapshotsAreAnnouncedInOrderAsTheirLinesAreRead) {
  test::RunResult run = test::runScript(
      "wait 3000\n"
      "snapshot records\n"
      "press 1\n"
      "wait 200\n"
      "press right\n"
      "snapshot queued\n"  // read together with the key before it: the key is not yet taken
      "wait 100\n"
      "snapshot taken\n",
      dir_.path());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "snapshot records\nsnapshot queued\nsnapshot taken\nsnapshot final\n");

  Snapshot records(snap("records"));
  EXPECT_EQ(records.string("screen"), "records");
  EXPECT_EQ(records.number("shownPage"), 1);

  Snapshot queued(snap("queued"));
  EXPECT_EQ(queued.string("screen"), "floor");
  EXPECT_EQ(queued.number("playerX"), 25);
  EXPECT_GE(queued.number("elapsedMs"), 200);  // not before the wait has run out

  Snapshot taken(snap("taken"));
  EXPECT_EQ(taken.number("playerX"), 29);
  EXPECT_GE(taken.number("elapsedMs") - queued.number("elapsedMs"), 100);
}

TEST_F(HeadlessRun, WithoutASnapshotDirectorySnapshotsAreOnlyAnnounced) {
  test::writeFile(dir_.path() / "keys.txt", "press 1\nsnapshot here\n");
  test::RunResult run = test::runKarpo({"--headless", "--keys", "keys.txt"}, dir_.path());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "snapshot here\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "here"));
  EXPECT_FALSE(fs::exists(dir_.path() / "final"));
}

TEST_F(HeadlessRun, TheScriptCanComeFromStandardInput) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--headless"}, {"--headless", "--keys", "-"}}) {
    SCOPED_TRACE(args.size());
    test::RunResult run = test::runKarpo(args, dir_.path(), "# from a pipe\npress q\n");
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

TEST_F(HeadlessRun, ABadScriptLineStopsTheRunWithItsLineNumberAndStatusTwo) {
  struct Case {
    const char* script;
    const char* where;
  };
  for (const Case& c :
       {Case{"press 1\n\npress x 0\n", "keys.txt line 3: "}, Case{"press 1\ntype 😀\n", "keys.txt line 2: "},
        Case{"# nothing yet\nhop\n", "keys.txt line 2: "}}) {
    SCOPED_TRACE(c.script);
    test::RunResult run = test::runScript(c.script, dir_.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.where), std::string::npos) << run.err;
  }
}

TEST_F(HeadlessRun, AScriptOrSnapshotDirectoryThatCannotBeUsedIsStatusTwo) {
  test::RunResult missing = test::runKarpo({"--headless", "--keys", "nowhere.txt"}, dir_.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("nowhere.txt"), std::string::npos) << missing.err;

  test::writeFile(dir_.path() / "file", "");
  test::RunResult blocked =
      test::runKarpo({"--headless", "--snapshot", "file/snaps"}, dir_.path(), "press q\n");
  EXPECT_EQ(blocked.status, 2);
  EXPECT_NE(blocked.err.find("file/snaps"), std::string::npos) << blocked.err;
}

TEST_F(HeadlessRun, ARecordsFileFailureGivesItsMessageAndStatusOne) {
  fs::create_directory(dir_.path() / "karpo.dat");  // a directory cannot be opened as the file
  test::RunResult run = test::runScript("press 1\n", dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("パス名が不適切です(ERR=75)"), std::string::npos) << run.err;
}

TEST_F(HeadlessRun, TheSameScriptAndClockPlayTheSameGame) {
  // Enemies wander by the random generator, seeded from the clock at the game start.
  const std::string script = "press 1\nwait 3000\n";
  std::vector<std::vector<double>> enemies;
  for (const char* clock : {"08:15:00.00", "08:15:00.00", "21:40:13.57"}) {
    test::TempDir dir;
    test::RunResult run = test::runScript(script, dir.path(), {"--clock", clock});
    ASSERT_EQ(run.status, 3) << run.err;
    Snapshot final(test::snapshotPath(dir.path(), "final"));
    enemies.push_back({final.number("enemyAX"), final.number("enemyAY"), final.number("enemyBX"),
                       final.number("enemyBY"), final.number("roll")});
  }
  EXPECT_EQ(enemies[0], enemies[1]);
  EXPECT_NE(enemies[0], enemies[2]);
}

TEST_F(HeadlessRun, AClockLineSetsTheClockAndTheCommandLineWinsOverIt) {
  struct Case {
    const char* lead;   // lines before the game's keys
    const char* clock;  // --clock, if given
    const char* plays;  // the clock whose game it must play
  };
  const Case cases[] = {
      {"clock 08:15:00.00\n", nullptr, "08:15:00.00"},
      {"# a recorded game\n\nclock 08:15:00.00\n", nullptr, "08:15:00.00"},
      {"snapshot first\nclock 08:15:00.00\n", nullptr, "08:15:00.00"},  // a snapshot may come first
      {"clock 08:15:00.00\n", "21:40:13.57", "21:40:13.57"},
      {"", nullptr, "12:00:00.00"},
  };
  const std::string keys = "press 1\nwait 3000\n";
  auto enemiesAfter = [&](const std::string& script, const std::vector<std::string>& args) {
    test::TempDir dir;
    test::RunResult run = test::runScript(script, dir.path(), args);
    EXPECT_EQ(run.status, 3) << run.err;
    Snapshot final(test::snapshotPath(dir.path(), "final"));
    return std::vector<double>{final.number("enemyAX"), final.number("enemyAY"), final.number("enemyBX"),
                               final.number("enemyBY"), final.number("roll")};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead);
    std::vector<std::string> args;
    if (c.clock != nullptr) args = {"--clock", c.clock};
    EXPECT_EQ(enemiesAfter(c.lead + keys, args), enemiesAfter(keys, {"--clock", c.plays}));
  }
}

// The lines before the first key or wait are read when the game reads its clock: a program feeding
// them through a pipe sees each snapshot announced before it must write the next line, and a
// signal while the runner waits there still ends the game in order.
TEST_F(HeadlessRun, TheLeadingLinesOfAPipedScriptPlayInLockStepToo) {
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "a signal at the leading lines" : "the lines go on");
    test::TempDir dir;
    test::LockStepRun run(dir.path());
    ASSERT_TRUE(run.snapshot("first"));  // announced with no clock line, key or wait yet
    EXPECT_EQ(Snapshot(test::snapshotPath(dir.path(), "first")).string("screen"), "title");
    if (signalled) {
      run.signal(SIGTERM);
      test::RunResult end = run.finish();
      EXPECT_EQ(end.status, 0) << end.err;
      EXPECT_EQ(end.out, "snapshot first\n");
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "karpo.dat"));  // it ended before the records screen
      continue;
    }
    run.send("clock 08:15:00.00");
    run.send("press 1");
    run.send("wait 3000");
    ASSERT_TRUE(run.snapshot("floor"));
    run.closeScript();
    test::RunResult end = run.finish();
    EXPECT_EQ(end.status, 3) << end.err;
    // The clock line after the snapshot still set the game's clock.
    test::TempDir same;
    test::RunResult direct = test::runScript("press 1\nwait 3000\n", same.path(), {"--clock", "08:15:00.00"});
    ASSERT_EQ(direct.status, 3) << direct.err;
    Snapshot piped(test::snapshotPath(dir.path(), "floor"));
    Snapshot alone(test::snapshotPath(same.path(), "final"));
    EXPECT_EQ(piped.number("enemyAX"), alone.number("enemyAX"));
    EXPECT_EQ(piped.number("enemyBY"), alone.number("enemyBY"));
    EXPECT_EQ(piped.number("roll"), alone.number("roll"));
  }
}

TEST_F(HeadlessRun, NeverReadsOrWritesTheWindowsSettings) {
  test::TempDir config;
  const std::filesystem::path conf = config.path() / "karpo" / "karpo.conf";
  std::filesystem::create_directories(conf.parent_path());
  test::writeFile(conf, "scale = 9\nnonsense\n");  // a window run would warn about both lines
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  test::RunResult run = test::runScript("press 0\npress 1\ntype Ann\npress enter\npress q\n", dir_.path());
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(test::readFile(conf), "scale = 9\nnonsense\n");
  EXPECT_EQ(std::filesystem::directory_iterator(conf.parent_path())->path(), conf);  // nothing beside it
}

TEST_F(HeadlessRun, AClockLineAfterTheFirstKeyOrWaitIsAScriptError) {
  for (const char* script : {"press 1\nclock 08:15:00.00\n", "wait 10\nclock 08:15:00.00\n",
                             "clock 08:15:00.00\ntype x\nclock 09:00:00.00\n"}) {
    SCOPED_TRACE(script);
    test::TempDir dir;
    test::RunResult run = test::runScript(script, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("clock comes only before the first press, type or wait"), std::string::npos)
        << run.err;
  }
}

// A driver that writes a line at a time and reads each snapshot before it goes on.
TEST_F(HeadlessRun, APipedScriptPlaysInLockStep) {
  test::LockStepRun run(dir_.path());
  run.send("press 1");
  run.send("wait 50");
  ASSERT_TRUE(run.snapshot("start"));
  Snapshot start(snap("start"));
  ASSERT_EQ(start.string("screen"), "floor");
  double x = start.number("playerX");
  double elapsed = start.number("elapsedMs");

  for (int step = 1; step <= 3; ++step) {
    // Whatever time the test takes here, the game does not go on without lines.
    run.send("press right");
    run.send("wait 50");
    const std::string name = "step" + std::to_string(step);
    ASSERT_TRUE(run.snapshot(name));
    Snapshot shot(snap(name));
    EXPECT_EQ(shot.number("playerX"), x + 4);
    EXPECT_GE(shot.number("elapsedMs") - elapsed, 50);
    EXPECT_LE(shot.number("elapsedMs") - elapsed, 50 + 16);  // at most one more pass of the loop
    x = shot.number("playerX");
    elapsed = shot.number("elapsedMs");
  }
  run.closeScript();
  test::RunResult end = run.finish();
  EXPECT_EQ(end.status, 3) << end.err;
  EXPECT_EQ(end.out, "snapshot start\nsnapshot step1\nsnapshot step2\nsnapshot step3\nsnapshot final\n");
  EXPECT_EQ(Snapshot(snap("final")).number("playerX"), x);
}

TEST_F(HeadlessRun, ASignalWhileWaitingForTheScriptQuitsInOrder) {
  struct Case {
    int signal;
    const char* before;  // lines sent before the runner is left waiting
    const char* screen;
  };
  for (const Case& c : {Case{SIGTERM, "press 1", "floor"}, Case{SIGINT, "press 1", "floor"},
                        Case{SIGTERM, "", "title"}, Case{SIGTERM, "wait 3000", "records"}}) {
    SCOPED_TRACE(c.signal);
    test::TempDir dir;
    test::LockStepRun run(dir.path());
    if (*c.before) run.send(c.before);
    run.send("wait 20");
    ASSERT_TRUE(run.snapshot("ready"));  // the runner now waits on the empty pipe
    EXPECT_EQ(Snapshot(test::snapshotPath(dir.path(), "ready")).string("screen"), c.screen);
    run.signal(c.signal);
    test::RunResult end = run.finish();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out, "snapshot ready\n");
    EXPECT_FALSE(fs::exists(test::snapshotPath(dir.path(), "final")));
  }
}

}  // namespace
}  // namespace karpo
