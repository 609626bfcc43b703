// The messages of the records file failures.
#include "records/records_error.h"

namespace karpo {

// The result points to a string literal, so callers never free it.
const char* recordsFailureMessage(RecordsFailure failure) {
  switch (failure) {
    case RecordsFailure::missingDirectory: return "パス名が見つかりません(ERR=76)";
    case RecordsFailure::noRoomForEntry: return "ファイルが多すぎます(ERR=67)";
    case RecordsFailure::diskFull: return "ディスクに書き込むスペースがありません(ERR=61)";
    case RecordsFailure::locked: return "ファイル･ディスクが書き込み禁止です(ERR=70)";
    // Shares the return below, which also gives a value outside the enumerators a message.
    case RecordsFailure::other: break;
  }
  return "パス名が不適切です(ERR=75)";
}

}  // namespace karpo
