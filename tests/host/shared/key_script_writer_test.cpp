// The key script a window game leaves behind.
#include <gtest/gtest.h>

#include "host/shared/base64.h"
#include "host/shared/clock_text.h"
#include "host/shared/key_script_writer.h"
#include "host/shared/scripted_keys.h"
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

// Right after the clock: the records the game began with, in base64, or "-" for no records file.
TEST_F(Writer, TheRecordsLineFollowsTheClockLine) {
  std::string slot(128, '\0');
  slot.replace(0, 20, std::string(17, ' ') + "Ann");
  writer.recordsAtStart(slot);
  writer.poll(0);
  writer.keyTaken(bytes("1"), 20);
  writer.clockStart({1, 2, 3, 4});
  EXPECT_EQ(out.text(), "clock 01:02:03.04\nrecords " + encodeBase64(slot) + "\nwait 20\npress 1\n");

  StringSink none;
  KeyScriptWriter noFile(none);
  noFile.recordsAtStart(std::nullopt);
  noFile.clockStart({1, 2, 3, 4});
  EXPECT_EQ(none.text(), "clock 01:02:03.04\nrecords -\n");
}

// A key taken again and again at one poll (a held key's repeats, piled up while the game was busy) is
// one line with its count; the script queues the same keys at the same polls.
TEST_F(Writer, ARunOfOneKeyAtOnePollIsOneLine) {
  writer.clockStart({12, 0, 0, 0});
  writer.poll(0);
  for (int i = 0; i < 5; ++i) writer.keyTaken(bytes("x"), 100);
  writer.keyTaken(bytes("y"), 100);
  writer.keyTaken(bytes("x"), 100);
  writer.keyTaken(bytes("x"), 150);
  writer.keyTaken(bytes("x"), 150);
  writer.keyTaken(bytes("\x82\xa0"), 150);
  writer.keyTaken(bytes("\x82\xa0"), 150);  // typed text stays a line a character
  EXPECT_EQ(
      out.text(),
      "clock 12:00:00.00\nwait 100\npress x 5\npress y\npress x\nwait 50\npress x 2\ntype あ\ntype あ\n");

  // Six hundred thousand presses take one line.
  for (int i = 0; i < 600000; ++i) writer.keyTaken(bytes("z"), 200);
  EXPECT_LT(out.text().size(), 200u);
  EXPECT_NE(out.text().find("\nwait 50\npress z 600000\n"), std::string::npos);
}

// However long the game, the script stops at its largest size, whole line by whole line, and says so;
// what it holds replays as far as it goes.
TEST_F(Writer, TheScriptStopsAtItsLargestSize) {
  writer.clockStart({12, 0, 0, 0});
  writer.poll(0);
  std::int64_t now = 0;
  while (!writer.stopped() && now < 10000000) {
    now += 40;
    writer.keyTaken(bytes(now % 80 == 0 ? "a" : "b"), now);
  }
  ASSERT_TRUE(writer.stopped());
  EXPECT_FALSE(writer.failed());
  EXPECT_LE(out.text().size(), kLargestRecording);
  EXPECT_GT(out.text().size(), kLargestRecording - 20);
  EXPECT_EQ(out.text().back(), '\n');
  EXPECT_FALSE(firstBadLine(out.text()));
  const std::size_t kept = out.text().size();
  writer.keyTaken(bytes("c"), now + 40);
  writer.finish();
  EXPECT_EQ(out.text().size(), kept);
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
