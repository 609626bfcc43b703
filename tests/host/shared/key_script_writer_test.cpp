// The key script a window game leaves behind.
#include <gtest/gtest.h>

#include "host/shared/clock_text.h"
#include "host/shared/key_script_writer.h"
#include "support/filling_sink.h"

namespace karpo {
namespace {

KeyText bytes(std::string b) { return KeyText(std::move(b)); }

TEST(KeyScriptLine, EveryKeyWithAScriptForm) {
  struct Case {
    KeyText key;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {bytes("q"), "press q"},
      {bytes("Q"), "press Q"},
      {bytes("1"), "press 1"},
      {bytes(","), "press ,"},
      {bytes("#"), "press #"},
      {bytes("~"), "press ~"},
      {bytes(" "), "press space"},
      {bytes("\r"), "press enter"},
      {bytes("\b"), "press backspace"},
      {bytes("\x1b"), "press esc"},
      {KeyText::special(kCodeUp), "press up"},
      {KeyText::special(kCodeDown), "press down"},
      {KeyText::special(kCodeRight), "press right"},
      {KeyText::special(kCodeLeft), "press left"},
      {bytes("\x82\xa0"), "type あ"},
      {bytes("\x81\x40"), "type \u3000"},  // the full-width blank
      {bytes("\xb1"), "type ｱ"},           // half-width kana, one byte
      // No script line gives these.
      {bytes("\t"), std::nullopt},
      {KeyText::special(0x3B), std::nullopt},
      {bytes("\x7f"), std::nullopt},
      {bytes("\x82"), std::nullopt},      // a lead byte alone
      {bytes("\x82\x20"), std::nullopt},  // no trail byte
      {bytes("\xff"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(keyScriptLine(c.key), c.line) << c.key.bytes();
}

TEST(KeyScriptLine, ClockText) {
  EXPECT_EQ(clockText({9, 5, 3, 7}), "09:05:03.07");
  EXPECT_EQ(clockText({23, 59, 59, 99}), "23:59:59.99");
}

class Writer : public ::testing::Test {
 protected:
  StringSink out;
  KeyScriptWriter writer{out};
};

TEST_F(Writer, WaitsCountFromThePollThatTookThePreviousKey) {
  writer.clockStart({14, 30, 0, 25});
  writer.poll(0);  // the first poll: the first wait counts from here
  writer.poll(10);
  writer.poll(20);
  writer.keyTaken(bytes("0"), 1200);  // a poll that both fetched and took
  writer.poll(1210);                  // idle polls in between change nothing
  writer.poll(1220);
  writer.keyTaken(bytes("1"), 1500);
  writer.keyTaken(bytes("A"), 1500);  // taken at a poll of the same game time: no wait at all
  writer.keyTaken(KeyText::special(kCodeRight), 1516);
  EXPECT_EQ(out.text(),
            "clock 14:30:00.25\n"
            "wait 1200\n"
            "press 0\n"
            "wait 300\n"
            "press 1\n"
            "press A\n"
            "wait 16\n"
            "press right\n");
}

TEST_F(Writer, FirstWaitCountsFromTheFirstPoll) {
  writer.clockStart({12, 0, 0, 0});
  writer.poll(40);
  writer.keyTaken(bytes("q"), 90);
  EXPECT_EQ(out.text(), "clock 12:00:00.00\nwait 50\npress q\n");
}

TEST_F(Writer, KeysWithoutAScriptFormBecomeCommentsAndStillMoveTheCount) {
  writer.clockStart({12, 0, 0, 0});
  writer.poll(0);
  writer.keyTaken(bytes("\t"), 100);
  writer.keyTaken(KeyText::special(0x3B), 150);
  writer.keyTaken(bytes("g"), 170);
  EXPECT_EQ(out.text(),
            "clock 12:00:00.00\n"
            "wait 100\n"
            "# key 09 (no script form)\n"
            "wait 50\n"
            "# key 00 3B (no script form)\n"
            "wait 20\n"
            "press g\n");
}

TEST_F(Writer, SnapshotsNameTheirPollAndTheNextWaitCountsFromThere) {
  writer.clockStart({12, 0, 0, 0});
  writer.poll(0);
  writer.keyTaken(bytes("1"), 100);
  writer.snapshot("karpo-20240101-120000", 400);
  writer.keyTaken(bytes("q"), 400);  // the same poll, after the picture
  EXPECT_EQ(out.text(),
            "clock 12:00:00.00\n"
            "wait 100\n"
            "press 1\n"
            "wait 300\n"
            "snapshot karpo-20240101-120000\n"
            "press q\n");
}

TEST_F(Writer, LinesBeforeTheClockWaitForIt) {
  writer.poll(0);
  writer.keyTaken(bytes("5"), 30);
  EXPECT_EQ(out.text(), "");
  writer.clockStart({1, 2, 3, 4});
  writer.clockStart({5, 6, 7, 8});  // only the first reading counts
  writer.keyTaken(bytes("6"), 40);
  EXPECT_EQ(out.text(), "clock 01:02:03.04\nwait 30\npress 5\nwait 10\npress 6\n");
}

TEST(WriterEnd, HeldLinesAreWrittenWhenTheClockNeverCame) {
  StringSink out;
  {
    KeyScriptWriter writer(out);
    writer.poll(0);
    writer.keyTaken(bytes("q"), 0);
  }
  EXPECT_EQ(out.text(), "press q\n");
}

// A disk that fills up: what could not be written is a hole, and a script with a hole would replay
// another game, so nothing more is written once a write has failed.
TEST(WriterEnd, NothingMoreAfterAFailedWrite) {
  test::FillingSink out(std::string_view("clock 12:00:00.00\npress a\n").size());  // two lines' room
  KeyScriptWriter writer(out);
  writer.clockStart({12, 0, 0, 0});
  writer.keyTaken(bytes("a"), 0);
  EXPECT_FALSE(writer.failed());
  writer.keyTaken(bytes("b"), 0);
  EXPECT_TRUE(writer.failed());
  out.room = 100;  // room again: the script stays as it was
  writer.keyTaken(bytes("c"), 0);
  writer.finish();
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(out.text, "clock 12:00:00.00\npress a\n");
}

}  // namespace
}  // namespace karpo
