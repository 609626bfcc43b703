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

}  // namespace
}  // namespace karpo
