// The headless host on its own: when script lines are taken, the virtual clock, the end of the
// script, quit signals.
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "host/shared/clock_text.h"
#include "host/shared/time_of_day.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

// Checks the clock functions on their own and then the headless host on a script. The Host fixture
// writes the script into a pipe whose other end the host's reader has adopted; fetchKeys takes
// lines from it into the display's key queue, and letTimePass moves the virtual clock that the
// script's waits depend on. The end of the script arrives as ScriptEnded and a bad line as
// ScriptFailure. A quit comes through the gQuit flag or through a byte in a second pipe.
TEST(HeadlessClock, ReadsOnlyTheFullForm) {
  auto t = parseClockText("23:59:58.07");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->hour, 23);
  EXPECT_EQ(t->minute, 59);
  EXPECT_EQ(t->second, 58);
  EXPECT_EQ(t->hundredths, 7);
  // The first three are each one past the limit of a field; the others break the form of two
  // digits in every field with fixed separators.
  for (const char* bad : {"24:00:00.00", "12:60:00.00", "12:00:60.00", "1:00:00.00", "12:00:00", "12:00:00.0",
                          "12:00:00.000", "12-00-00.00", "ab:cd:ef.gh", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseClockText(bad));
  }
}

TEST(HeadlessClock, RunsOnWithVirtualTimeAndGoesRoundAtMidnight) {
  const TimeOfDay start{23, 59, 59, 50};
  struct Case {
    std::int64_t ms;
    TimeOfDay expected;
  };
  // Time moves in whole hundredths: 9 ms change nothing and 10 ms add one. From 23:59:59.50 it
  // takes 500 ms to midnight, and in the last case three whole days drop out, leaving 510 - 500 =
  // 10 ms, one hundredth.
  for (const Case& c : {Case{0, {23, 59, 59, 50}}, Case{9, {23, 59, 59, 50}}, Case{10, {23, 59, 59, 51}},
                        Case{499, {23, 59, 59, 99}}, Case{500, {0, 0, 0, 0}}, Case{3600500, {1, 0, 0, 0}},
                        Case{86400000LL * 3 + 510, {0, 0, 0, 1}}}) {
    SCOPED_TRACE(c.ms);
    TimeOfDay t = clockAfter(start, c.ms);
    EXPECT_EQ(t.hour, c.expected.hour);
    EXPECT_EQ(t.minute, c.expected.minute);
    EXPECT_EQ(t.second, c.expected.second);
    EXPECT_EQ(t.hundredths, c.expected.hundredths);
  }
}

// Kept outside the fixture because quitRaised is a plain function with no object to ask. It
// outlives each test, so SetUp clears it.
bool gQuit = false;
bool quitRaised() { return gQuit; }

// A game whose keyboard is a HeadlessHost reading the script the test writes into a pipe.
class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    gQuit = false;
    ASSERT_EQ(::pipe(script_), 0);
    ASSERT_EQ(::pipe(interrupt_), 0);
    reader_.adopt(script_[0]);
    // Made here and not as a plain member, because it needs the descriptors that the pipe calls
    // have just filled in.
    host_ = std::make_unique<HeadlessHost>(game_, reader_, TimeOfDay{12, 0, 0, 0}, dir_.path() / "snaps",
                                           interrupt_[0], quitRaised);
    display_.attachHost(host_.get());
  }
  void TearDown() override {
    // display_ is declared before host_ and so outlives it; detaching first leaves the display no
    // pointer to a destroyed host.
    display_.attachHost(nullptr);
    for (int fd : {script_[0], script_[1], interrupt_[0], interrupt_[1]})
      if (fd >= 0) ::close(fd);
  }
  void script(const std::string& text, bool close = true) {
    // The whole text is written before anything reads it, so a script must fit in the pipe's
    // buffer or this write would block.
    ASSERT_EQ(::write(script_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (close) {
      ::close(script_[1]);
      // Marks the end as closed, so that TearDown does not close the same number again.
      script_[1] = -1;
    }
  }
  // The key texts waiting, taken out of the queue.
  std::vector<KeyText> takeQueued() {
    std::vector<KeyText> keys;
    while (display_.keysWaiting() > 0) {
      // pollKey only asks the host when the queue is empty, so this never reads the script.
      keys.push_back(display_.pollKey());
    }
    return keys;
  }

  test::TempDir dir_;
  Display display_;
  RandomGenerator random_;
  Game game_{display_, random_};
  int script_[2] = {-1, -1};
  int interrupt_[2] = {-1, -1};
  ScriptLineReader reader_;
  std::unique_ptr<HeadlessHost> host_;
};

TEST_F(Host, TakesEveryLineUpToAWaitAndTheRestOnlyWhenItHasRunOut) {
  script("press a\ntype bc\nwait 100\npress d\nwait 0\npress e\nwait 50\npress f\n");
  host_->fetchKeys(display_);
  EXPECT_EQ(takeQueued(), (std::vector<KeyText>{KeyText("a"), KeyText("b"), KeyText("c")}));

  host_->fetchKeys(display_);  // no time has passed: the wait still holds
  EXPECT_TRUE(takeQueued().empty());
  host_->letTimePass(display_, 99);
  host_->fetchKeys(display_);
  EXPECT_TRUE(takeQueued().empty());
  host_->letTimePass(display_, 1);
  host_->fetchKeys(display_);  // "wait 0" holds nothing back
  EXPECT_EQ(takeQueued(), (std::vector<KeyText>{KeyText("d"), KeyText("e")}));

  // The second wait counts from the moment its line was read (100 ms), not from the start.
  host_->letTimePass(display_, 49);
  host_->fetchKeys(display_);
  EXPECT_TRUE(takeQueued().empty());
  host_->letTimePass(display_, 1);
  host_->fetchKeys(display_);
  // 100 + 49 + 1 = 150 ms: f comes 50 ms after the second wait was read.
  EXPECT_EQ(takeQueued(), std::vector<KeyText>{KeyText("f")});
  EXPECT_EQ(host_->elapsedMs(), 150);
}

TEST_F(Host, EndsTheRunOnlyWhenNoKeyIsLeftAndWritesTheFinalSnapshot) {
  script("press a\n");
  host_->fetchKeys(display_);  // the end is reached, but a key was queued on the way
  EXPECT_EQ(takeQueued(), std::vector<KeyText>{KeyText("a")});
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "snaps" / "final"));
  // Only this second call, with the queue empty, ends the run and writes "final".
  EXPECT_THROW(host_->fetchKeys(display_), ScriptEnded);
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "snaps" / "final" / "state.json"));
}

TEST_F(Host, AScriptEndingInAWaitEndsWhenTheWaitHasRunOut) {
  script("wait 30\n");
  host_->fetchKeys(display_);
  host_->letTimePass(display_, 29);
  EXPECT_NO_THROW(host_->fetchKeys(display_));
  host_->letTimePass(display_, 1);
  EXPECT_THROW(host_->fetchKeys(display_), ScriptEnded);
}

TEST_F(Host, WritesASnapshotWhenItsLineIsRead) {
  script("press up\nsnapshot one\nwait 20\nsnapshot two\n");
  display_.selectPages(0, 0);
  display_.printText("A");
  // Queues the key, writes "one" and stops at the wait.
  host_->fetchKeys(display_);
  display_.printText("B");  // after the snapshot line was read: not in "one"
  host_->letTimePass(display_, 20);
  EXPECT_EQ(takeQueued(), std::vector<KeyText>{KeyText::special(kCodeUp)});
  // With the wait over, this call writes "two", then meets the end of the script with no key left.
  EXPECT_THROW(host_->fetchKeys(display_), ScriptEnded);

  test::Snapshot one(dir_.path() / "snaps" / "one");
  EXPECT_EQ(one.textRow(1).substr(0, 2), "A ");
  EXPECT_EQ(one.number("elapsedMs"), 0);
  test::Snapshot two(dir_.path() / "snaps" / "two");
  EXPECT_EQ(two.textRow(1).substr(0, 2), "AB");
  EXPECT_EQ(two.number("elapsedMs"), 20);
}

TEST_F(Host, NamesTheBadLine) {
  script("press a\n# fine\npress nothing\npress b\n");
  try {
    host_->fetchKeys(display_);
    FAIL() << "no failure";
  } catch (const ScriptFailure& failure) {
    // The comment line counts too, so the bad line is the third.
    EXPECT_EQ(failure.message.rfind("line 3: ", 0), 0u) << failure.message;
    EXPECT_FALSE(failure.snapshotFailure);
  }
}

TEST_F(Host, AQuitSignalStopsTheScriptAndAsksTheGameToQuit) {
  script("press a\n");
  gQuit = true;
  // The press waiting in the pipe is not taken: the quit is acted on before the script.
  host_->fetchKeys(display_);
  EXPECT_TRUE(display_.quitRequested());
  EXPECT_EQ(display_.keysWaiting(), 0u);
  EXPECT_THROW(display_.pollKey(), QuitRequest);
}

TEST_F(Host, ASignalWakesAReadBlockedOnAnEmptyPipe) {
  script("", false);
  // gQuit stays false, and the script pipe is empty but open, so this byte alone has to end the
  // wait.
  ASSERT_EQ(::write(interrupt_[1], "x", 1), 1);  // what the signal handler writes
  host_->fetchKeys(display_);
  EXPECT_TRUE(display_.quitRequested());
}

TEST_F(Host, QuitSignalDuringAPauseEndsThePause) {
  // The script is left open so that its end cannot be what stops the pause.
  script("", false);
  gQuit = true;
  EXPECT_THROW(display_.wait(1000), QuitRequest);
}

TEST_F(Host, TheClockReadsTheStartPlusGameTime) {
  script("");
  // 61230 ms are 1 minute, 1 second and 23 hundredths after the 12:00:00.00 start.
  host_->letTimePass(display_, 61230);
  TimeOfDay t = host_->timeOfDay();
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.hundredths, 23);
}

}  // namespace
}  // namespace karpo
