// The session keeps its records where its host says: the records screen lists, registers and loads,
// and a quit saves, through the storage handed to it and no other, in the order the records expect.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pacing.h"
#include "records/records_error.h"
#include "shell/session.h"
#include "support/fake_records.h"
#include "support/karpo_run.h"
#include "support/test_game.h"

namespace karpo {
namespace {

using test::FakeRecords;
using test::keysOf;
using test::TestGame;

std::vector<std::string> listing() {
  std::vector<std::string> reads;
  for (int n = 1; n <= kSlotCount; ++n) reads.push_back("read " + std::to_string(n));
  return reads;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Registering TARO in slot 3, playing slot 3 and quitting on the first floor.
void registerPlayAndQuit(TestGame& t) {
  t.host.addBatch({}, kTitleHoldMs);
  t.host.addBatch(keysOf("03TARO\r3"));
  t.host.addBatch(keysOf("q"));
}

TEST(SessionRecords, TheGameUsesTheRecordsItIsGivenAndNothingElse) {
  test::TempDir dir;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // where the session's own karpo.dat would go
  TestGame t;
  FakeRecords records;
  records.slots[5] = PlayerRecord{fitName("HANAKO"), 10, 4};
  t.session.keepRecordsIn(records);
  registerPlayAndQuit(t);
  const GameEnd end = t.session.run();
  std::filesystem::current_path(here);

  EXPECT_FALSE(end.failed()) << end.describe();
  const std::vector<std::string> expected =
      std::vector<std::string>{"open"} + listing() + std::vector<std::string>{"open", "write 3"} + listing() +
      std::vector<std::string>{"read 3", "close", "open", "write 3", "close"};
  EXPECT_EQ(records.calls, expected);
  EXPECT_EQ(records.slots[3], (PlayerRecord{fitName("TARO"), 0, 0}));
  EXPECT_EQ(records.slots[5], (PlayerRecord{fitName("HANAKO"), 10, 4}));
  EXPECT_FALSE(records.isOpen);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "karpo.dat"));
}

// A write the records refuse (another copy of the game holds the slot; no room) ends the game with
// the failure's message on the text layer, the records closed and as they were.
TEST(SessionRecords, ARefusedWriteEndsTheGameWithItsMessage) {
  for (const RecordsFailure failure : {RecordsFailure::locked, RecordsFailure::diskFull}) {
    SCOPED_TRACE(recordsFailureMessage(failure));
    TestGame t;
    FakeRecords records;
    records.failWrites = failure;
    t.session.keepRecordsIn(records);
    registerPlayAndQuit(t);
    const GameEnd end = t.session.run();
    EXPECT_EQ(end.reason, GameEnd::Reason::recordsFailure);
    EXPECT_EQ(end.message, recordsFailureMessage(failure));
    EXPECT_NE(end.detail.find("slot 3"), std::string::npos);
    EXPECT_TRUE(records.slots.empty());
    EXPECT_FALSE(records.isOpen);
    EXPECT_EQ(records.calls.back(), "close");
  }
}

}  // namespace
}  // namespace karpo
