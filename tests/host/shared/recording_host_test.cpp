// --record: the recorder between the game and the window, over the in-process test host.
#include <gtest/gtest.h>

#include "host/shared/recording_host.h"
#include "support/filling_sink.h"
#include "support/test_host.h"

namespace karpo {
namespace {

using test::keysOf;

struct Recording : ::testing::Test {
  Display display;
  test::TestHost inner{display};
  test::FillingSink out;
  std::unique_ptr<RecordingHost> recorder = std::make_unique<RecordingHost>(inner, out, "game.keys");

  void SetUp() override { display.attachHost(recorder.get()); }
  // Everything written, once the recorder has finished.
  std::string script() {
    display.attachHost(&inner);
    recorder.reset();
    return out.text;
  }
};

TEST_F(Recording, WritesTheClockAtGameTimeZeroTheKeysAndTheWaitsBetween) {
  display.wait(500);
  EXPECT_EQ(display.readClock().hour, 12);  // the inner host's clock, passed through
  inner.addBatch(keysOf("1"));
  EXPECT_EQ(display.pollKey(), KeyText::character('1'));
  display.wait(250);
  EXPECT_TRUE(display.pollKey().empty());
  inner.addBatch({test::cursorKey(kCodeUp)});
  display.wait(16);
  EXPECT_EQ(display.pollKey(), test::cursorKey(kCodeUp));
  // The clock read 12:00:00.00 at game time 500, so it read 11:59:59.50 at 0.
  EXPECT_EQ(script(), "clock 11:59:59.50\npress 1\nwait 266\npress up\n");
}

TEST_F(Recording, APictureTakenAtAPollIsNamedInTheScript) {
  display.readClock();
  display.wait(100);
  EXPECT_TRUE(display.pollKey().empty());
  recorder->pictureTaken("karpo-1");
  EXPECT_EQ(recorder->gameTime(), 100);
  const std::string text = script();
  EXPECT_NE(text.find("snapshot karpo-1\n"), std::string::npos) << text;
}

TEST_F(Recording, AScriptThatCanNoLongerBeWrittenIsToldOnce) {
  display.readClock();
  out.room = 0;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    inner.addBatch(keysOf("g"));
    display.wait(16);
    display.pollKey();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "karpo: cannot write the key script game.keys any more\n");
}

// A screen that only waits for a key idles through the recorder: the inner host gets the idle
// wait itself (the window sleeps in it), and the script is the one the same polls with plain
// waits would write.
TEST(RecordingIdle, AnIdleWaitReachesTheInnerHostAndWritesTheSameScript) {
  struct CountingIdles : test::TestHost {
    using TestHost::TestHost;
    int idles = 0;
    void idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) override {
      ++idles;
      TestHost::idleUntilKey(display, milliseconds, endsAfterMs);
    }
  };
  std::string scripts[2];
  for (bool idle : {true, false}) {
    Display display;
    CountingIdles inner{display};
    StringSink out;
    {
      RecordingHost recorder(inner, out, "game.keys");
      display.attachHost(&recorder);
      display.readClock();
      inner.addBatch(keysOf("1"), 30);
      KeyText key;
      while ((key = display.pollKey()).empty()) {
        if (idle) {
          display.idleUntilKey(10);
        } else {
          display.wait(10);
        }
      }
      EXPECT_EQ(key, KeyText::character('1'));
      display.attachHost(&inner);
    }
    EXPECT_EQ(inner.idles, idle ? 3 : 0);
    scripts[idle ? 0 : 1] = out.text();
  }
  EXPECT_EQ(scripts[0], scripts[1]);
  EXPECT_NE(scripts[0].find("press 1"), std::string::npos) << scripts[0];
}

// Whole or not is known when the game ends, also for lines still held when the clock was never read;
// a script that is not whole is said once, however many lines were lost.
TEST(RecordingEnd, ItIsWholeOnlyWhenEveryLineWasWritten) {
  struct Case {
    std::size_t room;
    bool readClock;
    bool whole;
  };
  const Case cases[] = {{1000, true, true}, {1000, false, true}, {0, true, false},
                        {20, true, false},  {0, false, false},   {5, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room) + (c.readClock ? " with the clock read" : " without the clock read"));
    Display display;
    test::TestHost inner{display};
    test::FillingSink out(c.room);
    ::testing::internal::CaptureStderr();
    RecordingHost recorder(inner, out, "game.keys");
    display.attachHost(&recorder);
    if (c.readClock) display.readClock();
    for (const char* key : {"1", "2", "3"}) {
      inner.addBatch(keysOf(key));
      display.wait(100);
      display.pollKey();
    }
    EXPECT_EQ(recorder.finish(), c.whole);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string line = "karpo: cannot write the key script game.keys any more\n";
    EXPECT_EQ(said, c.whole ? "" : line);
    display.attachHost(&inner);
  }
}

}  // namespace
}  // namespace karpo
