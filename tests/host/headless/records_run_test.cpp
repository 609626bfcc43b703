// The records file through karpo --headless: the records screen listing a file the test made,
// registering by typed lines, file failures ending the program, and signals saving during play.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "records/records_file.h"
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
  test::RunResult run = test::runScript("snapshot records\npress 2\nwait 50\nsnapshot floor\npress q\n", dir_.path());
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
  const std::string noThrows = "   " "     0      0       0.00";
  EXPECT_EQ(listed.textRow(7), padded("     3   " + std::string(9, ' ') + "Smith, John" + noThrows));
  EXPECT_EQ(listed.textRow(8), padded("     4   " + std::string(16, ' ') + "太郎" + noThrows));
  EXPECT_EQ(test::readFile(records()), std::string(256, '\0') + slot(PlayerRecord{"Smith, John", 0, 0}) +
                                           slot(PlayerRecord{"\x91\xBE\x98\x59", 0, 0}));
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
  EXPECT_EQ(test::readFile(records()), std::string(256, '\0') + slot(PlayerRecord{std::string(20, '\0'), 0, 0}));
}

TEST_F(RecordsRun, SigtermAtTheRecordsScreenWritesNothing) {
  test::LockStepRun run(dir_.path());
  run.send("wait 20");
  ASSERT_TRUE(run.snapshot("records"));
  run.signal(SIGTERM);
  test::RunResult end = run.finish();
  EXPECT_EQ(end.status, 0) << end.err;
  ASSERT_TRUE(fs::exists(records()));
  EXPECT_EQ(fs::file_size(records()), 0u);
}

}  // namespace
}  // namespace karpo
