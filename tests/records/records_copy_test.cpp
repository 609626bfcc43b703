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

}  // namespace
}  // namespace karpo
