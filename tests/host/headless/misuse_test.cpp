// karpo met with what a careless or hostile user gives it: scripts of huge counts, closed standard
// descriptors, a recording aimed at the records file, bytes that are no text, outputs that fail.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "support/karpo_run.h"
#include "support/test_host.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::Snapshot;

class Misuse : public ::testing::Test {
 protected:
  fs::path snap(const std::string& name) const { return test::snapshotPath(dir_.path(), name); }
  test::TempDir dir_;
};

// Two hundred lines of a million presses each: the queue holds two hundred runs of one key, not two
// hundred million keys.
TEST_F(Misuse, MillionsOfPressesTakeTheRoomOfTheirLines) {
  test::LockStepRun run(dir_.path());
  run.guardMemory(512 * 1024);  // a queue of every key passes this within a few million of them
  run.send("press 1");
  run.send("wait 50");
  ASSERT_TRUE(run.snapshot("floor"));
  const long before = run.memoryKb("VmHWM");
  for (int i = 0; i < 200; ++i) run.send("press right 1000000");
  ASSERT_TRUE(run.snapshot("queued")) << "the program grew past 512 MB";
  const long peak = run.memoryKb("VmHWM");
  ASSERT_GT(before, 0);
  // The game walks on the floor with the keys; a quit signal saves as ever.
  run.signal(SIGTERM);
  test::RunResult end = run.finish();
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_LT(peak - before, 8 * 1024) << "kB grown by queueing the keys";
#ifndef KARPO_SANITIZER_HEAP
  EXPECT_LT(peak, 50 * 1024) << "kB resident at the most";
#endif
}

// Standard descriptors that come closed are opened on /dev/null: a closed standard input is an empty
// script, and the game plays on as ever with standard output or error closed.
TEST_F(Misuse, ClosedStandardDescriptorsAreTakenAsEmpty) {
  const test::RunResult empty = test::runKarpo({"--headless", "--snapshot", "snapshots"}, dir_.path(), "");
  ASSERT_EQ(empty.status, 3) << empty.err;
  const std::string emptyText = Snapshot(snap("final")).textRows()[0];
  fs::remove_all(dir_.path() / "snapshots");

  const std::string script = "press 2\nwait 50\nsnapshot floor\npress q\n";
  test::writeFile(dir_.path() / "keys.txt", script);
  struct Case {
    std::vector<int> closed;
    bool scriptFile;  // --keys keys.txt; otherwise standard input
    int status;
  };
  for (const Case& c : {Case{{0}, false, 3}, Case{{0}, true, 0}, Case{{1}, true, 0}, Case{{2}, true, 0},
                        Case{{1, 2}, false, 0}, Case{{0, 1, 2}, true, 0}}) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    fs::remove_all(dir_.path() / "snapshots");
    fs::remove(dir_.path() / "karpo.dat");
    std::vector<std::string> args = {"--headless", "--snapshot", "snapshots"};
    if (c.scriptFile) args.insert(args.end(), {"--keys", "keys.txt"});
    test::StandardStreams streams;
    streams.closed = c.closed;
    const test::RunResult run = test::runKarpo(args, dir_.path(), c.scriptFile ? "" : script, streams);
    ASSERT_EQ(run.status, c.status) << run.err;
    if (c.status == 3) {
      EXPECT_EQ(Snapshot(snap("final")).textRows()[0], emptyText);
      continue;
    }
    EXPECT_EQ(Snapshot(snap("floor")).string("screen"), "floor");
    // Slot 2 played and saved: nothing but the slot went into the records file.
    const std::string records = test::readFile(dir_.path() / "karpo.dat");
    EXPECT_EQ(records.size(), 256u);
    EXPECT_EQ(records.substr(0, 128), std::string(128, '\0'));
  }
}

}  // namespace
}  // namespace karpo
