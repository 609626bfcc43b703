// The records file byte for byte: the slot format, short and long files, and every file failure
// produced for real, each with its message and with the other slots left as they were.
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/desktop/key_script_files.h"
#include "host/desktop/records_file.h"
#include "host/shared/real_time_game.h"
#include "records/records_error.h"
#include "support/karpo_run.h"
#include "support/lock_holder.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string bytesOf(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

std::string slotText(const PlayerRecord& record) {
  SlotBytes slot = encodeSlot(record);
  return std::string(reinterpret_cast<const char*>(slot.data()), slot.size());
}

// The 128 bytes of the slot with TARO, 5 wins and 3 losses.
std::string taroSlot() {
  return std::string(16, ' ') + "TARO" + bytesOf({0, 0, 0, 0, 0, 0, 0x14, 0x40}) +
         bytesOf({0, 0, 0, 0, 0, 0, 0x08, 0x40}) + std::string(92, '\0');
}

RecordsFailure failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RecordsError& error) {
    EXPECT_STREQ(error.what(), recordsFailureMessage(error.failure()));
    return error.failure();
  }
  ADD_FAILURE() << "no RecordsError";
  return RecordsFailure::other;
}

struct RecordsFileTest : testing::Test {
  TempDir dir;
  std::string path = (dir.path() / "karpo.dat").string();

  void write(int slot, const PlayerRecord& record) const {
    RecordsFile file;
    file.open(path);
    file.writeSlot(slot, record);
    file.close();
  }
  PlayerRecord read(int slot) {
    RecordsFile file;
    file.open(path);
    return file.readSlot(slot);
  }
  // Nine slots each with a name and counts of their own.
  void fillNine() {
    for (int n = 1; n <= kSlotCount; ++n) write(n, PlayerRecord{"P" + std::to_string(n), 10.0 * n, n + 0.0});
  }
};

// ---------------------------------------------------------------- the slot format

TEST(SlotFormat, TaroFiveAndThree) {
  EXPECT_EQ(slotText(PlayerRecord{"TARO", 5, 3}), taroSlot());
  PlayerRecord back = decodeSlot(encodeSlot(PlayerRecord{"TARO", 5, 3}));
  EXPECT_EQ(back, (PlayerRecord{std::string(16, ' ') + "TARO", 5, 3}));
}

TEST(SlotFormat, NameFieldIsRightJustifiedAndCutAtTwentyBytes) {
  struct Case {
    std::string name, field;
  };
  const std::string nineteen = "ABCDEFGHIJKLMNOPQRS";
  const Case cases[] = {
      {"", std::string(20, ' ')},
      {"Ann", std::string(17, ' ') + "Ann"},
      {"ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRST"},  // 23 bytes keep their first 20
      {nineteen + "\x82\xA0", nineteen + "\x82"},           // the lead byte stays, its trail goes
      {std::string(20, '\0'), std::string(20, '\0')},       // a nameless slot stays nameless
      {std::string(4, ' ') + "\x91\xBE\x98\x59" + std::string(12, ' '),  // a stored field comes back whole
       std::string(4, ' ') + "\x91\xBE\x98\x59" + std::string(12, ' ')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitName(c.name), c.field);
    EXPECT_EQ(slotText(PlayerRecord{c.name, 0, 0}).substr(0, 20), c.field);
  }
}

TEST(SlotFormat, CountsAreLittleEndianDoublesAndTheRestIsZero) {
  std::string slot = slotText(PlayerRecord{std::string(20, '\0'), 7, 2});
  EXPECT_EQ(slot.substr(0, 20), std::string(20, '\0'));
  EXPECT_EQ(slot.substr(20, 8), bytesOf({0, 0, 0, 0, 0, 0, 0x1C, 0x40}));
  EXPECT_EQ(slot.substr(28, 8), bytesOf({0, 0, 0, 0, 0, 0, 0x00, 0x40}));
  EXPECT_EQ(slot.substr(36), std::string(92, '\0'));
  // Counts of 0 are eight zero bytes; 16777216 passes through single precision unchanged.
  EXPECT_EQ(slotText(PlayerRecord{"X", 0, 16777216}).substr(20, 16),
            std::string(8, '\0') + bytesOf({0, 0, 0, 0, 0, 0, 0x70, 0x41}));
}

// Records taken in from elsewhere (the page's "load karpo.dat") are checked against what the game
// writes: one to nine whole slots, each ending in its 92 zero bytes.
TEST(SlotFormat, RecordsAsTheGameWritesThemAreOneToNineWholeSlots) {
  const std::string taro = taroSlot();
  std::string reservedNotZero = taro + taro;
  reservedNotZero[128 + 127] = 1;
  struct Case {
    std::string bytes, why;
  };
  const Case cases[] = {
      {taro, ""},
      {[&] {
         std::string nine;
         for (int n = 0; n < kSlotCount; ++n) nine += taro;
         return nine;
       }(),
       ""},
      {std::string(128, '\0'), ""},  // a slot never written
      {"", "it is empty"},
      {taro + "x", "its size is not a whole number of 128-byte slots"},
      {taro.substr(0, 100), "its size is not a whole number of 128-byte slots"},
      {[&] {
         std::string ten;
         for (int n = 0; n < 10; ++n) ten += taro;
         return ten;
       }(),
       "it holds more than nine slots"},
      {reservedNotZero, "slot 2 does not end in zero bytes"},
      {std::string(16, ' ') + "TARO" + std::string(16, '\xFF') + std::string(92, '\0'), ""},  // any counts
  };
  for (const Case& c : cases) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(notGameRecords({data, c.bytes.size()}), c.why) << c.bytes.size() << " bytes";
  }
}

TEST(SlotFormat, ShortInputReadsAsIfZeroBytesFollowed) {
  SlotBytes full = encodeSlot(PlayerRecord{"TARO", 5, 3});
  struct Case {
    std::size_t length;
    PlayerRecord record;
  };
  // clang-format off
  const Case cases[] = {
      {0, {std::string(20, '\0'), 0, 0}},
      {10, {std::string(10, ' ') + std::string(10, '\0'), 0, 0}},
      {27, {std::string(16, ' ') + "TARO", 0, 0}},  // 7 of the 8 bytes of 5.0: 0x14 stands alone
      {36, {std::string(16, ' ') + "TARO", 5, 3}},
      {128, {std::string(16, ' ') + "TARO", 5, 3}},
  };
  // clang-format on
  for (const Case& c : cases) {
    PlayerRecord got = decodeSlot(std::span<const std::uint8_t>(full.data(), c.length));
    EXPECT_EQ(got.name, c.record.name) << c.length;
    if (c.length == 27) {
      EXPECT_EQ(got.wins, std::bit_cast<double>(std::uint64_t{0x0014000000000000}));
    } else {
      EXPECT_EQ(got.wins, c.record.wins) << c.length;
    }
    EXPECT_EQ(got.losses, c.record.losses) << c.length;
  }
}

// ---------------------------------------------------------------- the file

TEST_F(RecordsFileTest, MissingFileIsCreatedEmptyAndReadsNineNamelessSlots) {
  RecordsFile file;
  file.open(path);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  for (int n = 1; n <= kSlotCount; ++n)
    EXPECT_EQ(file.readSlot(n), (PlayerRecord{std::string(20, '\0'), 0, 0}));
  file.close();
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(RecordsFileTest, WritesTheSlotAtItsPlace) {
  write(1, PlayerRecord{"TARO", 5, 3});
  EXPECT_EQ(readFile(path), taroSlot());
  write(3, PlayerRecord{"TARO", 5, 3});
  EXPECT_EQ(readFile(path), taroSlot() + std::string(128, '\0') + taroSlot());
  EXPECT_EQ(read(3).name, std::string(16, ' ') + "TARO");
  EXPECT_EQ(read(2), (PlayerRecord{std::string(20, '\0'), 0, 0}));
}

TEST_F(RecordsFileTest, SlotFiveOfAnEmptyFileMakesSixHundredFortyBytes) {
  writeFile(path, "");
  write(5, PlayerRecord{"Ann", 1, 2});
  std::string content = readFile(path);
  ASSERT_EQ(content.size(), 640u);
  EXPECT_EQ(content.substr(0, 512), std::string(512, '\0'));
  EXPECT_EQ(content.substr(512), slotText(PlayerRecord{"Ann", 1, 2}));
}

TEST_F(RecordsFileTest, HundredByteFileGivesSlotOneItsBytesAndTheRestZero) {
  std::string content =
      slotText(PlayerRecord{"ABCDEFGHIJKLMNOPQRST", 7, 2}).substr(0, 36) + std::string(64, '\xAA');
  writeFile(path, content);
  RecordsFile file;
  file.open(path);
  EXPECT_EQ(file.readSlot(1), (PlayerRecord{"ABCDEFGHIJKLMNOPQRST", 7, 2}));
  for (int n = 2; n <= kSlotCount; ++n)
    EXPECT_EQ(file.readSlot(n), (PlayerRecord{std::string(20, '\0'), 0, 0}));
  file.close();
  EXPECT_EQ(readFile(path), content);  // reading changes nothing
}

TEST_F(RecordsFileTest, LongFileKeepsItsBytesPastTheSlots) {
  writeFile(path, std::string(2000, '\xEE'));
  write(9, PlayerRecord{"Ann", 1, 2});
  std::string content = readFile(path);
  ASSERT_EQ(content.size(), 2000u);
  EXPECT_EQ(content.substr(0, 1024), std::string(1024, '\xEE'));
  EXPECT_EQ(content.substr(1024, 128), slotText(PlayerRecord{"Ann", 1, 2}));
  EXPECT_EQ(content.substr(1152), std::string(848, '\xEE'));
}

TEST_F(RecordsFileTest, NamelessSlotKeepsItsCountsAndZeroName) {
  write(2, PlayerRecord{std::string(20, '\0'), 7, 2});
  EXPECT_EQ(readFile(path).substr(128), slotText(PlayerRecord{std::string(20, '\0'), 7, 2}));
  EXPECT_EQ(read(2), (PlayerRecord{std::string(20, '\0'), 7, 2}));
}

TEST_F(RecordsFileTest, FileStaysOpenForManyAccessesAndCloses) {
  RecordsFile file;
  file.open(path);
  file.writeSlot(4, PlayerRecord{"Ann", 0, 0});
  EXPECT_EQ(file.readSlot(4).name, std::string(17, ' ') + "Ann");
  file.writeSlot(4, PlayerRecord{"Bob", 3, 0});
  EXPECT_EQ(file.readSlot(4), (PlayerRecord{std::string(17, ' ') + "Bob", 3, 0}));
  EXPECT_TRUE(file.isOpen());
  file.close();
  EXPECT_FALSE(file.isOpen());
}

// ---------------------------------------------------------------- failures

TEST_F(RecordsFileTest, VanishedDirectoryIsPathNotFound) {
  fs::path gone = dir.path() / "gone";
  fs::create_directory(gone);
  fs::remove(gone);
  RecordsFile file;
  EXPECT_EQ(failureOf([&] { file.open((gone / "karpo.dat").string()); }), RecordsFailure::missingDirectory);
  EXPECT_STREQ(recordsFailureMessage(RecordsFailure::missingDirectory), "パス名が見つかりません(ERR=76)");
  // A path through a plain file has no directory either.
  writeFile(dir.path() / "plain", "x");
  EXPECT_EQ(failureOf([&] { file.open((dir.path() / "plain" / "karpo.dat").string()); }),
            RecordsFailure::missingDirectory);
  EXPECT_FALSE(file.isOpen());
}

TEST_F(RecordsFileTest, DirectoryInPlaceOfTheFileCannotBeOpened) {
  fs::create_directory(path);
  RecordsFile file;
  EXPECT_EQ(failureOf([&] { file.open(path); }), RecordsFailure::other);
  EXPECT_STREQ(recordsFailureMessage(RecordsFailure::other), "パス名が不適切です(ERR=75)");
}

using test::LockHolder;

TEST_F(RecordsFileTest, SlotLockedByAnotherProgramRefusesReadAndWrite) {
  fillNine();
  const std::string before = readFile(path);
  {
    LockHolder holder(path, F_WRLCK, 2 * 128, 128);  // slot 3
    ASSERT_TRUE(holder.held);
    RecordsFile file;
    file.open(path);
    EXPECT_EQ(failureOf([&] { file.readSlot(3); }), RecordsFailure::locked);
    EXPECT_EQ(failureOf([&] { file.writeSlot(3, PlayerRecord{"X", 1, 1}); }), RecordsFailure::locked);
    // The lock covers slot 3 alone.
    EXPECT_EQ(file.readSlot(2).wins, 20);
    EXPECT_EQ(file.readSlot(4).wins, 40);
    EXPECT_STREQ(recordsFailureMessage(RecordsFailure::locked),
                 "ファイル･ディスクが書き込み禁止です(ERR=70)");
  }
  EXPECT_EQ(readFile(path), before);
  // Once the other program has gone the slot is ours again.
  write(3, PlayerRecord{"X", 1, 1});
  EXPECT_EQ(read(3), (PlayerRecord{fitName("X"), 1, 1}));
}

TEST_F(RecordsFileTest, ReadLockElsewhereAllowsReadingButNotWriting) {
  fillNine();
  const std::string before = readFile(path);
  LockHolder holder(path, F_RDLCK, 0, 0);  // the whole file
  ASSERT_TRUE(holder.held);
  RecordsFile file;
  file.open(path);
  for (int n = 1; n <= kSlotCount; ++n) EXPECT_EQ(file.readSlot(n).wins, 10.0 * n);
  EXPECT_EQ(failureOf([&] { file.writeSlot(5, PlayerRecord{"X", 1, 1}); }), RecordsFailure::locked);
  EXPECT_EQ(readFile(path), before);
}

// Another copy of the game holds a slot only for the moment of its own read or write: a read or a
// write that meets the lock waits for it instead of failing.
TEST_F(RecordsFileTest, ALockHeldForAMomentIsWaitedFor) {
  fillNine();
  for (const short type : {F_WRLCK, F_RDLCK}) {  // the other copy writing slot 3, or reading it
    SCOPED_TRACE(type == F_WRLCK ? "write lock" : "read lock");
    // The child comes first, so that it shares none of the lock holder's descriptors.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) != 1) ::_exit(3);
      try {
        RecordsFile file;
        file.open(path);
        const PlayerRecord record = file.readSlot(3);
        file.writeSlot(3, PlayerRecord{record.name, record.wins + 1, record.losses});
        ::_exit(0);
      } catch (const RecordsError&) {
        ::_exit(1);
      }
    }
    ::close(go[0]);
    auto holder = std::make_unique<LockHolder>(path, type, 2 * 128, 128);
    ASSERT_TRUE(holder->held);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    ::usleep(50 * 1000);  // the child meets the lock meanwhile (or soon after: it waits all the same)
    holder.reset();
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's read or write failed";
  }
  EXPECT_EQ(read(3), (PlayerRecord{fitName("P3"), 32, 3}));
}

std::string failed(RecordsFailure failure) {
  return "RecordsError " + std::to_string(static_cast<int>(failure));
}

// Runs `body` in a child process after `setUp` (which gives back a "skip: ..." text when the
// machine does not allow what the test needs, else an empty text); the result comes back as a text.
std::string inChild(const std::function<std::string()>& setUp, const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "skip: pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string result = setUp();
    if (result.empty()) {
      try {
        result = body();
      } catch (const RecordsError& error) {
        result = failed(error.failure());
      } catch (const std::exception& error) {
        result = std::string("exception ") + error.what();
      }
    }
    if (::write(out[1], result.data(), result.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return result;
}

// Writes slot n in a child process whose files may not grow past `limit` bytes (the signal that limit
// sends ignored, so that the write comes back short): 10 when it failed as a full disk, 11 as
// something else, 0 when it was taken whole.
int writeUnderFileSizeLimit(const RecordsFileTest& test, int n, rlim_t limit) {
  const std::string result = inChild(
      [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limits{limit, limit};
        return std::string(::setrlimit(RLIMIT_FSIZE, &limits) == 0 ? "" : "skip: setrlimit");
      },
      [&] {
        test.write(n, PlayerRecord{"NEW", 99, 99});
        return std::string("written");
      });
  if (result == "written") return 0;
  if (result == failed(RecordsFailure::diskFull)) return 10;
  return result.starts_with("RecordsError ") ? 11 : -1;
}

// A disk that takes 60 bytes of the slot and no more.
TEST_F(RecordsFileTest, ShortWriteIsDiskFullAndLeavesTheOtherSlots) {
  fillNine();
  const std::string before = readFile(path);
  EXPECT_EQ(writeUnderFileSizeLimit(*this, 4, 3 * 128 + 60), 10)
      << "0: the write was taken whole, 11: another failure than a full disk";
  EXPECT_STREQ(recordsFailureMessage(RecordsFailure::diskFull),
               "ディスクに書き込むスペースがありません(ERR=61)");
  const std::string after = readFile(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 3 * 128), before.substr(0, 3 * 128));
  EXPECT_EQ(after.substr(4 * 128), before.substr(4 * 128));
}

// A write that stops short is undone: a slot that was there keeps its old bytes, and one past the
// end of the file is not left behind, torn.
TEST_F(RecordsFileTest, AShortWriteIsUndone) {
  for (int n : {4, 10}) {
    SCOPED_TRACE(n);
    fillNine();
    const std::string before = readFile(path);
    EXPECT_EQ(writeUnderFileSizeLimit(*this, n, static_cast<rlim_t>((n - 1) * 128 + 60)), 10);
    EXPECT_EQ(readFile(path), before);
  }
}

TEST_F(RecordsFileTest, FullDeviceIsDiskFull) {
  fs::create_symlink("/dev/full", path);
  RecordsFile file;
  file.open(path);
  EXPECT_EQ(file.readSlot(1), (PlayerRecord{std::string(20, '\0'), 0, 0}));
  EXPECT_EQ(failureOf([&] { file.writeSlot(1, PlayerRecord{"X", 1, 1}); }), RecordsFailure::diskFull);
}

// Lists the wins of every slot, then writes slot 2: the listing, then "written" or the failure (and
// with `detail`, what the system said).
std::string listThenWrite(const std::string& path, bool detail = false) {
  RecordsFile file;
  file.open(path);
  std::string listing;
  for (int n = 1; n <= kSlotCount; ++n)
    listing += std::to_string(static_cast<int>(file.readSlot(n).wins)) + " ";
  try {
    file.writeSlot(2, PlayerRecord{"X", 1, 1});
    return listing + "written";
  } catch (const RecordsError& error) {
    return listing + failed(error.failure()) + (detail ? " " + error.detail() : std::string());
  }
}

// Runs `body` in a child process with a mount namespace of its own, so that it may mount a small
// file system.
std::string inPrivateMounts(const std::function<std::string()>& body) {
  return inChild(
      [] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
          return std::string("skip: no mount namespace: ") + std::strerror(errno);
        return std::string();
      },
      body);
}

TEST_F(RecordsFileTest, NoRoomForANewEntryIsTooManyFiles) {
  const fs::path mountPoint = dir.path() / "small";
  fs::create_directory(mountPoint);
  std::string result = inPrivateMounts([&]() -> std::string {
    // A file system with room for its root directory and nothing else.
    if (::mount("karpo-test", mountPoint.c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") != 0)
      return std::string("skip: mount: ") + std::strerror(errno);
    RecordsFile file;
    file.open((mountPoint / "karpo.dat").string());
    return "opened";
  });
  if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, failed(RecordsFailure::noRoomForEntry));
  EXPECT_STREQ(recordsFailureMessage(RecordsFailure::noRoomForEntry), "ファイルが多すぎます(ERR=67)");
}

TEST_F(RecordsFileTest, FullSmallFileSystemIsDiskFullAndKeepsTheWrittenSlots) {
  const fs::path mountPoint = dir.path() / "small";
  fs::create_directory(mountPoint);
  std::string result = inPrivateMounts([&]() -> std::string {
    if (::mount("karpo-test", mountPoint.c_str(), "tmpfs", 0, "size=8k,nr_inodes=8") != 0)
      return std::string("skip: mount: ") + std::strerror(errno);
    const std::string records = (mountPoint / "karpo.dat").string();
    RecordsFile file;
    file.open(records);
    file.writeSlot(1, PlayerRecord{"TARO", 5, 3});
    file.writeSlot(2, PlayerRecord{"Ann", 1, 2});
    const std::string before = readFile(records);
    // Fill what is left of the file system.
    {
      int fd = ::open((mountPoint / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
      std::string block(4096, 'f');
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      ::close(fd);
    }
    std::string outcome;
    try {
      file.writeSlot(40, PlayerRecord{"NEW", 9, 9});  // a slot in a page the file does not have yet
      outcome = "written";
    } catch (const RecordsError& error) {
      outcome = failed(error.failure());
    }
    if (readFile(records) != before) outcome += ", other slots changed";
    if (file.readSlot(1) != PlayerRecord{fitName("TARO"), 5, 3}) outcome += ", slot 1 lost";
    return outcome;
  });
  if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, failed(RecordsFailure::diskFull));
}

// Runs `body` in a child process that is an ordinary user (nobody), so that permission bits count
// even when the tests run as root.
std::string asOrdinaryUser(const std::function<std::string()>& body) {
  return inChild(
      [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
          return std::string("skip: cannot become nobody");
        return std::string();
      },
      body);
}

// A directory and file the ordinary user can reach, with the file's permission bits as given.
struct PermissionsTest : RecordsFileTest {
  void SetUp() override {
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  void makeFile(fs::perms perms) {
    fillNine();
    if (::geteuid() == 0 && ::chown(path.c_str(), 65534, 65534) != 0) FAIL() << "chown";
    fs::permissions(path, perms);
  }
};

TEST_F(PermissionsTest, ReadOnlyFileListsAndRefusesTheFirstWrite) {
  makeFile(fs::perms::owner_read);
  const std::string before = readFile(path);
  std::string result = asOrdinaryUser([&]() -> std::string { return listThenWrite(path); });
  if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "10 20 30 40 50 60 70 80 90 " + failed(RecordsFailure::other));
  EXPECT_EQ(readFile(path), before);
}

TEST_F(PermissionsTest, WriteOnlyFileTakesWritesAndRefusesReads) {
  makeFile(fs::perms::owner_write);
  std::string result = asOrdinaryUser([&]() -> std::string {
    RecordsFile file;
    file.open(path);
    file.writeSlot(2, PlayerRecord{"X", 1, 1});
    try {
      file.readSlot(1);
      return "written, read";
    } catch (const RecordsError& error) {
      return "written, " + failed(error.failure());
    }
  });
  if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "written, " + failed(RecordsFailure::other));
  EXPECT_EQ(readFile(path).substr(128, 128), slotText(PlayerRecord{"X", 1, 1}));
}

// A file that may be read but not written (or written but not read) fails the refused access with
// the reason the system gave when it refused to open the file so, not with the file's open mode.
TEST_F(PermissionsTest, ARefusedAccessNamesItsRealCause) {
  struct Case {
    fs::perms perms;
    bool writes;  // the refused access is a write
    const char* detail;
  };
  for (const Case& c :
       {Case{fs::perms::owner_read, true, "karpo.dat: open for writing: Permission denied"},
        Case{fs::perms::owner_write, false, "karpo.dat: open for reading: Permission denied"}}) {
    SCOPED_TRACE(c.detail);
    makeFile(c.perms);
    std::string result = asOrdinaryUser([&]() -> std::string {
      RecordsFile file;
      file.open(path);
      try {
        if (c.writes)
          file.writeSlot(2, PlayerRecord{"X", 1, 1});
        else
          file.readSlot(2);
        return "done";
      } catch (const RecordsError& error) {
        return error.detail();
      }
    });
    if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
    EXPECT_EQ(
        fs::path(result.substr(0, result.find(':'))).filename().string() + result.substr(result.find(':')),
        c.detail);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(path);
  }
}

// On a file system mounted read-only, the listing works and the first write names the mount.
TEST_F(RecordsFileTest, ReadOnlyMountListsAndNamesItOnTheFirstWrite) {
  fillNine();
  std::string result = inPrivateMounts([&]() -> std::string {
    if (::mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, dir.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("skip: read-only bind mount: ") + std::strerror(errno);
    return listThenWrite(path, true);
  });
  if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "10 20 30 40 50 60 70 80 90 " + failed(RecordsFailure::other) + " " + path +
                        ": open for writing: Read-only file system");
}

TEST_F(PermissionsTest, MissingFileInADirectoryWithoutWriteAccessCannotBeOpened) {
  std::string result = asOrdinaryUser([&]() -> std::string {
    RecordsFile file;
    file.open(path);
    return "opened";
  });
  if (result.rfind("skip", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, failed(RecordsFailure::other));
  EXPECT_FALSE(fs::exists(path));
}

// Writers killed at many points during their saves leave every slot either as it was or as one of
// the writes made it, never a mixture.
TEST_F(RecordsFileTest, WriterKilledDuringSavesLeavesNoTornSlot) {
  // A write of generation g to slot n: the name says both, the counts follow from them.
  auto record = [](int n, int g) {
    return PlayerRecord{"P" + std::to_string(n) + "G" + std::to_string(g), 1000.0 * g + n, 7.0 * g + n};
  };
  for (int n = 1; n <= kSlotCount; ++n) write(n, record(n, 0));
  std::mt19937 pick(12345);
  std::uniform_int_distribution<int> delay(0, 3000);
  int generation = 1;
  int roundsThatWrote = 0;
  for (int round = 0; round < 60; ++round) {
    const int first = generation;
    generation += 1000000;
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(started[0]);
      RecordsFile file;
      for (int g = first;; ++g) {
        const int n = g % kSlotCount + 1;
        if (g % 2 == 0) {
          file.open(path);  // a save opens and closes around its write
          file.writeSlot(n, record(n, g));
          file.close();
        } else {
          if (!file.isOpen()) file.open(path);
          file.writeSlot(n, record(n, g));
        }
        if (g == first && ::write(started[1], "s", 1) != 1) ::_exit(1);
      }
    }
    ::close(started[1]);
    // The kill comes at a random moment once the writer is under way, however busy the machine.
    char c;
    const bool underWay = ::read(started[0], &c, 1) == 1;
    ::close(started[0]);
    if (underWay) ::usleep(static_cast<useconds_t>(delay(pick)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(underWay) << "the writer failed before its first save";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::string content = readFile(path);
    ASSERT_EQ(content.size(), kSlotCount * kSlotSize);
    RecordsFile file;
    file.open(path);
    bool wrote = false;
    for (int n = 1; n <= kSlotCount; ++n) {
      PlayerRecord got = file.readSlot(n);
      const int g = static_cast<int>((got.wins - n) / 1000.0);
      wrote = wrote || g >= first;
      EXPECT_EQ(got, (PlayerRecord{fitName(record(n, g).name), record(n, g).wins, record(n, g).losses}))
          << "round " << round << ", slot " << n;
      EXPECT_EQ(content.substr((n - 1) * kSlotSize + 36, 92), std::string(92, '\0'));
    }
    roundsThatWrote += wrote;
  }
  EXPECT_EQ(roundsThatWrote, 60);
}

// A recording carries the records file it began with byte for byte, so that it replays beside that
// very file: a slot the game saved as zero bytes (a never-written slot chosen and left with no
// throws) is kept in it, and so is a file of nine such slots.
TEST(RecordsLine, ARecordingCarriesTheFileItBeganWithAndReplaysBesideIt) {
  const std::string zeros(kSlotSize, '\0');
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nothing: no file
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt},
      {"an empty file", std::string()},
      {"one player", taroSlot()},
      {"a player, then a slot saved as zero bytes", taroSlot() + zeros},
      {"a player in slot 3", zeros + zeros + taroSlot()},
      {"nine slots of zero bytes", std::string(kSlotCount * kSlotSize, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = (dir.path() / "karpo.dat").string();
    if (c.file) writeFile(path, *c.file);
    RecordsFile file(path);
    const std::optional<std::string> line = recordsLineOf(file);
    if (!c.file || c.file->empty()) {
      EXPECT_FALSE(line.has_value());
    } else {
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(*line, *c.file);
    }
    // The headless runner's rule for the records file beside a script with this line.
    EXPECT_EQ(meetScriptRecords(path, line.value_or("")), "");
  }
}

}  // namespace
}  // namespace karpo
