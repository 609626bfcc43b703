// The records a watched recording plays against: a copy in memory reads as the file would.
#include <gtest/gtest.h>

#include "host/desktop/records_file.h"
#include "records/records_copy.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

// With no records file, watching plays against a fresh copy: its slots must read as the slots of a
// file never written (a name of twenty zero bytes, which the records screen draws as blanks), so the
// table stands where the recorded game saw it.
TEST(RecordsCopy, AFreshCopyReadsAsAFileNeverWritten) {
  test::TempDir dir;
  RecordsFile file((dir.path() / "karpo.dat").string());
  RecordsCopy fresh;
  RecordsAccess access(file);
  for (int n = 1; n <= kSlotCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(fresh.readSlot(n), file.readSlot(n));
  }
}

TEST(RecordsCopy, KeepsWhatIsWrittenAsAFileKeepsIt) {
  test::TempDir dir;
  RecordsFile file((dir.path() / "karpo.dat").string());
  RecordsCopy copy;
  const PlayerRecord record{"a name longer than twenty bytes", 3, 1};
  RecordsAccess access(file);
  copy.writeSlot(2, record);
  file.writeSlot(2, record);
  EXPECT_EQ(copy.readSlot(2), file.readSlot(2));
}

// The records a recording carries: the bytes of a records file, read as the file would be, and given
// back as the file they make (no records: no bytes).
TEST(RecordsCopy, FromAFilesBytesAndBackToThem) {
  const SlotBytes ann = encodeSlot({"Ann", 3, 1});
  const std::string one(ann.begin(), ann.end());
  const std::string third = std::string(2 * kSlotSize, '\0') + one;
  std::string three = one;
  three += one;
  three += one;
  for (const std::string& bytes : {std::string(), one, third, three}) {
    SCOPED_TRACE(bytes.size());
    test::TempDir dir;
    test::writeFile(dir.path() / "karpo.dat", bytes);
    RecordsFile file((dir.path() / "karpo.dat").string());
    const RecordsCopy copy(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    RecordsAccess access(file);
    for (int n = 1; n <= kSlotCount; ++n) EXPECT_EQ(RecordsCopy(copy).readSlot(n), file.readSlot(n)) << n;
    EXPECT_EQ(copy.slotBytes(), bytes);
  }
}

}  // namespace
}  // namespace karpo
