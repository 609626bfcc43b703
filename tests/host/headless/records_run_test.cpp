// The records file through karpo --headless: the records screen listing a file the test made,
// registering by typed lines, file failures ending the program, and signals saving during play.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "host/desktop/records_file.h"
#include "host/shared/base64.h"
#include "support/karpo_run.h"
#include "support/lock_holder.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::Snapshot;

std::string slot(const PlayerRecord& record) {
  SlotBytes bytes = encodeSlot(record);
  return std::string(bytes.begin(), bytes.end());
}

std::string padded(std::string row, std::size_t width = 80) {
  // text.txt rows are 80 cells; a double-byte character is 3 UTF-8 bytes for 2 cells here.
  std::size_t cells = 0;
  for (std::size_t i = 0; i < row.size();) {
    auto b = static_cast<unsigned char>(row[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    cells += n == 1 ? 1 : 2;
    i += n;
  }
  return row + std::string(width - cells, ' ');
}

class RecordsRun : public ::testing::Test {
 protected:
  fs::path records() const { return dir_.path() / "karpo.dat"; }
  Snapshot shot(const std::string& name) const { return Snapshot(test::snapshotPath(dir_.path(), name)); }
  test::TempDir dir_;
};

TEST_F(RecordsRun, ListsTheFileAndPlaysTheChosenSlot) {
  const std::string content = std::string(128, '\0') + slot(PlayerRecord{"TARO", 5, 3});
  test::writeFile(records(), content);
  test::RunResult run = test::runScript(
      "wait 3000\nsnapshot records\npress 2\nwait 50\nsnapshot floor\npress q\n", dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  Snapshot listing = shot("records");
  EXPECT_EQ(listing.string("screen"), "records");
  EXPECT_EQ(listing.textRow(3), padded("    NO            作業者名　   　勝ち数 負け数    勝率(%)"));
  EXPECT_EQ(listing.textRow(5), padded("     1                               0      0       0.00"));
  EXPECT_EQ(listing.textRow(6), padded("     2                   TARO        5      3      62.50"));
  Snapshot floor = shot("floor");
  EXPECT_EQ(floor.number("slotNumber"), 2);
  EXPECT_EQ(floor.number("totalWins"), 5);
  EXPECT_EQ(floor.bytes("playerName"), std::string(16, ' ') + "TARO");
  // Quitting at once writes the loaded slot back as it was.
  EXPECT_EQ(test::readFile(records()), content);
}

TEST_F(RecordsRun, RegistersTypedNamesAndRefusesABadLine) {
  test::RunResult run = test::runScript(
      "press 0\npress 3\ntype Smith, John\npress enter\nwait 20\nsnapshot refused\n"
      "type \"Smith, John\"\npress enter\n"
      "press 0\npress 4\ntype 太郎\npress enter\nwait 20\nsnapshot listed\npress q\n",
      dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  Snapshot refused = shot("refused");
  EXPECT_EQ(refused.textRow(16), padded("    Name = ? Smith, John"));
  EXPECT_EQ(refused.textRow(17), padded("再入力してください"));
  EXPECT_EQ(refused.textRow(18), padded("Name = ?"));
  Snapshot listed = shot("listed");
  const std::string noThrows =
      "   "
      "     0      0       0.00";
  EXPECT_EQ(listed.textRow(7), padded("     3   " + std::string(9, ' ') + "Smith, John" + noThrows));
  EXPECT_EQ(listed.textRow(8), padded("     4   " + std::string(16, ' ') + "太郎" + noThrows));
  EXPECT_EQ(test::readFile(records()), std::string(256, '\0') + slot(PlayerRecord{"Smith, John", 0, 0}) +
                                           slot(PlayerRecord{"\x91\xBE\x98\x59", 0, 0}));
}

// A script's records line is the records it plays against: a missing karpo.dat is made with them, one
// holding them is played on, any other is refused with nothing changed; so the script ends with the
// records the recorded game left, wherever it is played.
TEST_F(RecordsRun, AScriptsRecordsLineIsTheRecordsItPlaysAgainst) {
  const std::string began = std::string(128, '\0') + slot(PlayerRecord{"TARO", 5, 3});
  const std::string other = slot(PlayerRecord{"JIRO", 1, 1});
  const std::string keys =
      "wait 3000\npress 0\npress 3\ntype Ann\npress enter\nwait 50\npress 3\nwait 50\nsnapshot floor\npress "
      "q\n";
  const std::string script = "clock 12:00:00.00\nrecords " + encodeBase64(began) + "\n" + keys;
  // The recorded game, played on its own records.
  test::TempDir recorded;
  test::writeFile(recorded.path() / "karpo.dat", began);
  ASSERT_EQ(test::runScript("clock 12:00:00.00\n" + keys, recorded.path()).status, 0);
  const std::string left = test::readFile(recorded.path() / "karpo.dat");
  ASSERT_NE(left, began);

  struct Case {
    const char* how;
    std::optional<std::string> there;  // karpo.dat before the run
    std::string script;
    int status;
  };
  const Case cases[] = {
      {"no records file", std::nullopt, script, 0},
      {"the same records", began, script, 0},
      {"other records", other, script, 2},
      {"records begun with none", other, "records -\n" + keys, 2},
      {"bytes that are no records", std::nullopt, "records " + encodeBase64("Ann") + "\n" + keys, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    test::TempDir here;
    if (c.there) test::writeFile(here.path() / "karpo.dat", *c.there);
    const test::RunResult run = test::runScript(c.script, here.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(test::readFile(here.path() / "karpo.dat"), left);
      EXPECT_EQ(Snapshot(test::snapshotPath(here.path(), "floor")).string("screen"), "floor");
    } else {
      EXPECT_NE(run.err.find("line "), std::string::npos) << run.err;
      EXPECT_EQ(fs::exists(here.path() / "karpo.dat"), c.there.has_value());
      if (c.there) {
        EXPECT_EQ(test::readFile(here.path() / "karpo.dat"), *c.there);
      }
    }
  }
}

TEST_F(RecordsRun, FileFailureEndsWithStatusOneAndTheMessage) {
  fs::create_directory(records());
  test::RunResult run = test::runScript("press 1\n", dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("パス名が不適切です(ERR=75)"), std::string::npos) << run.err;
}

TEST_F(RecordsRun, SlotLockedByAnotherProgramEndsTheSave) {
  test::writeFile(records(), slot(PlayerRecord{"TARO", 5, 3}));
  auto holder = std::make_unique<test::LockHolder>(records().string(), F_WRLCK, 0, 128);  // slot 1
  ASSERT_TRUE(holder->held);
  // The listing reads slot 1 under the other program's lock: the game ends there.
  test::RunResult run = test::runScript("press 1\npress q\n", dir_.path());
  holder.reset();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ファイル･ディスクが書き込み禁止です(ERR=70)"), std::string::npos) << run.err;
  EXPECT_EQ(test::readFile(records()), slot(PlayerRecord{"TARO", 5, 3}));
}

TEST_F(RecordsRun, SigtermDuringPlaySavesTheChosenSlot) {
  test::writeFile(records(), "");
  test::LockStepRun run(dir_.path());
  run.send("press 3");
  run.send("wait 50");
  ASSERT_TRUE(run.snapshot("floor"));
  ASSERT_EQ(shot("floor").string("screen"), "floor");
  run.signal(SIGTERM);
  test::RunResult end = run.finish();
  EXPECT_EQ(end.status, 0) << end.err;
  // The never-written slot 3 is written back nameless with no throws.
  EXPECT_EQ(test::readFile(records()),
            std::string(256, '\0') + slot(PlayerRecord{std::string(20, '\0'), 0, 0}));
}

// screen.png of a snapshot as 0xRRGGBB pixels, 640 x 400.
std::vector<std::uint32_t> screenPixels(const fs::path& snapshot) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint32_t> pixels;
  if (!png_image_begin_read_from_file(&image, (snapshot / "screen.png").c_str())) return pixels;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return pixels;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  return pixels;
}

TEST_F(RecordsRun, TheTypedLinesCursorBlinksInThePictureOnly) {
  test::RunResult run = test::runScript(
      "press 0\npress 3\ntype Bo\nwait 20\nsnapshot lit\nwait 500\nsnapshot dark\nwait 500\nsnapshot again\n",
      dir_.path());
  EXPECT_EQ(run.status, 3) << run.err;
  // The cursor stands after "Bo" on row 16, column 16: the bottom two rows of that cell.
  auto underlined = [&](const char* name) {
    const std::vector<std::uint32_t> p = screenPixels(test::snapshotPath(dir_.path(), name));
    if (p.size() != static_cast<std::size_t>(kPagePixels)) return -1;
    int white = 0;
    for (int y = 15 * 16 + 14; y < 16 * 16; ++y)
      for (int x = 15 * 8; x < 16 * 8; ++x)
        white += p[static_cast<std::size_t>(y * kPageWidth + x)] == 0xFFFFFF;
    return white;
  };
  EXPECT_EQ(underlined("lit"), 16);
  EXPECT_EQ(underlined("dark"), 0);
  EXPECT_EQ(underlined("again"), 16);
  for (const char* name : {"lit", "dark"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(shot(name).textRow(16), padded("    Name = ? Bo"));
  }
  EXPECT_EQ(test::readFile(test::snapshotPath(dir_.path(), "lit") / "colours.txt"),
            test::readFile(test::snapshotPath(dir_.path(), "dark") / "colours.txt"));
}

TEST_F(RecordsRun, SigtermAtTheRecordsScreenWritesNothing) {
  test::LockStepRun run(dir_.path());
  run.send("wait 3000");
  ASSERT_TRUE(run.snapshot("records"));
  run.signal(SIGTERM);
  test::RunResult end = run.finish();
  EXPECT_EQ(end.status, 0) << end.err;
  ASSERT_TRUE(fs::exists(records()));
  EXPECT_EQ(fs::file_size(records()), 0u);
}

// Under a file size limit (ulimit -f) the save of a new slot fails as on a full disk, with status 1, and the
// file stays as it was: no slot that was not there, whether the limit stops the write at its first byte or
// within it. The game must not be killed by SIGXFSZ on the way.
TEST_F(RecordsRun, AFileSizeLimitFailsTheSaveAndLeavesTheFileAsItWas) {
  struct Case {
    long limit;
    const char* said;
  };
  const Case cases[] = {
      {896, "karpo.dat: write: File too large"},                // the limit is where slot 8 begins
      {910, "karpo.dat: write: only 14 of 128 bytes written"},  // 14 bytes into slot 8
  };
  std::string seven;
  for (int n = 1; n <= 7; ++n)
    seven += slot(PlayerRecord{"P" + std::to_string(n), static_cast<double>(n), 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    test::writeFile(records(), seven);
    test::writeFile(dir_.path() / "keys.txt", "press 0\npress 8\ntype Bo\npress enter\nwait 20\npress q\n");
    test::StandardStreams limited;
    limited.fileSizeLimit = c.limit;
    const test::RunResult run =
        test::runKarpo({"--headless", "--keys", "keys.txt"}, dir_.path(), "", limited);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(ERR=61)"), std::string::npos) << run.err;  // no room on the disk
    EXPECT_EQ(test::readFile(records()), seven);
  }
}

// The lines of one of the README's screenshot scripts up to its snapshot (its clock line first): a game
// brought to a screen.
std::vector<std::string> scriptToScreen(const std::string& shot) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream script(test::readFile(fs::path(KARPO_SOURCE_DIR) / "doc" / "shots" / (shot + ".keys")));
  while (std::getline(script, line) && line.rfind("snapshot", 0) != 0) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Each signal that asks for a quit, at each screen, leaves the records file as "q" there would (in a
// battle, where "q" is dropped, as quitting right after the battle's start).
TEST(QuitSignals, EachSavesWhatQWouldAtEachScreen) {
  struct Screen {
    const char* shot;    // the script that brings the game there
    const char* screen;  // the screen it shows then
  };
  const Screen screens[] = {
      {"records", "records"}, {"floor", "floor"}, {"battle", "battle"}, {"results", "results"}};
  const std::pair<int, const char*> signals[] = {
      {SIGTERM, "TERM"}, {SIGINT, "INT"}, {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"}};
  for (const Screen& at : screens) {
    const std::vector<std::string> lines = scriptToScreen(at.shot);
    test::TempDir byQ;
    test::runScript(joined(lines) + "press q\n", byQ.path());
    const std::string expected = test::readFile(byQ.path() / "karpo.dat");
    for (const auto& [number, name] : signals) {
      SCOPED_TRACE(std::string(at.shot) + ", SIG" + name);
      test::TempDir dir;
      test::LockStepRun run(dir.path());
      for (const std::string& line : lines) run.send(line);
      ASSERT_TRUE(run.snapshot("there"));
      ASSERT_EQ(Snapshot(test::snapshotPath(dir.path(), "there")).string("screen"), at.screen);
      run.signal(number);
      const test::RunResult end = run.finish();
      EXPECT_EQ(end.status, 0) << end.err;
      EXPECT_EQ(test::readFile(dir.path() / "karpo.dat"), expected);
    }
  }
}

// A reader of the announcements that goes away makes the run quit in order at the next snapshot,
// saving the game as "q" would.
TEST(QuitSignals, AGoneReaderOfStandardOutputQuitsInOrder) {
  const std::vector<std::string> lines = scriptToScreen("results");
  test::TempDir byQ;
  test::runScript(joined(lines) + "press q\n", byQ.path());
  test::TempDir dir;
  test::LockStepRun run(dir.path());
  for (const std::string& line : lines) run.send(line);
  ASSERT_TRUE(run.snapshot("results"));
  run.closeOutput();
  run.send("snapshot unread");
  run.send("press g");  // never reached: the run has quit at the snapshot before
  const test::RunResult end = run.finish();
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_NE(end.err.find("karpo: standard output: Broken pipe; quitting"), std::string::npos) << end.err;
  const std::string saved = test::readFile(dir.path() / "karpo.dat");
  EXPECT_EQ(saved, test::readFile(byQ.path() / "karpo.dat"));
  EXPECT_GT(test::doubleAt(saved, 8 * 128 + 20), 0) << "the game's throws are in slot 9";
}

// Two copies of the game in one folder, started together a hundred times: one plays a whole game
// into slot 9 while the other registers slot 5 again and again and plays it. Neither is refused,
// and each slot holds exactly what its own copy wrote.
TEST(TwoCopies, PlayInOneFolderWithoutRefusalOrMixedSlots) {
  std::vector<std::string> game = scriptToScreen("results");
  game.push_back("press q");
  std::string registrations;
  for (int i = 0; i < 5; ++i) registrations += "press 0\npress 5\ntype Bob\npress enter\n";
  const std::string other = registrations + "press 5\nwait 50\npress right 20\nwait 100\npress q\n";

  test::TempDir alone;
  ASSERT_EQ(test::runScript(joined(game), alone.path()).status, 0);
  std::string expected = test::readFile(alone.path() / "karpo.dat");
  ASSERT_EQ(expected.size(), 9 * kSlotSize);
  expected.replace(4 * kSlotSize, kSlotSize, slot(PlayerRecord{"Bob", 0, 0}));

  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::TempDir dir;
    test::writeFile(dir.path() / "game.keys", joined(game));
    test::writeFile(dir.path() / "other.keys", other);
    test::LockStepRun first(dir.path(), {"--keys", "game.keys"});
    test::LockStepRun second(dir.path(), {"--keys", "other.keys"});
    const test::RunResult a = first.finish();
    const test::RunResult b = second.finish();
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(test::readFile(dir.path() / "karpo.dat"), expected);
  }
}

// The records file deleted, or another put in its place, while the table is up: the registration
// goes into the file that has the name then, as every save does.
TEST_F(RecordsRun, ARegistrationGoesIntoTheFileThatHasTheNameNow) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "deleted");
    test::TempDir dir;
    const fs::path records = dir.path() / "karpo.dat";
    test::writeFile(records, slot(PlayerRecord{"TARO", 5, 3}));
    test::LockStepRun run(dir.path());
    run.send("wait 20");
    ASSERT_TRUE(run.snapshot("listed"));  // the table is up, the file open
    fs::remove(records);
    if (replaced) test::writeFile(records, slot(PlayerRecord{"HANAKO", 7, 1}));
    for (const char* line : {"press 0", "press 2", "type Ann", "press enter", "wait 20"}) run.send(line);
    ASSERT_TRUE(run.snapshot("registered"));
    run.send("press q");
    const test::RunResult end = run.finish();
    EXPECT_EQ(end.status, 0) << end.err;
    const std::string first = replaced ? slot(PlayerRecord{"HANAKO", 7, 1}) : std::string(128, '\0');
    EXPECT_EQ(test::readFile(records), first + slot(PlayerRecord{"Ann", 0, 0}));
    // The table read back afterwards is the file's own.
    EXPECT_EQ(Snapshot(test::snapshotPath(dir.path(), "registered")).textRow(5).substr(0, 30),
              replaced ? "     1                 HANAKO " : "     1                        ");
  }
}

}  // namespace
}  // namespace karpo
