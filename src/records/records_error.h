// A records file failure: the game cannot go on and ends with the failure's message.
#pragma once

#include <stdexcept>
#include <string>

namespace karpo {

enum class RecordsFailure {
  missingDirectory,  // パス名が見つかりません(ERR=76)
  noRoomForEntry,    // ファイルが多すぎます(ERR=67)
  diskFull,          // ディスクに書き込むスペースがありません(ERR=61)
  locked,            // ファイル･ディスクが書き込み禁止です(ERR=70)
  other,             // パス名が不適切です(ERR=75)
};

// The message the player reads, in UTF-8 (the text layer takes its Shift-JIS form).
const char* recordsFailureMessage(RecordsFailure failure);

class RecordsError : public std::runtime_error {
 public:
  RecordsError(RecordsFailure failure, const std::string& detail)
      : std::runtime_error(recordsFailureMessage(failure)), failure_(failure), detail_(detail) {}
  RecordsFailure failure() const { return failure_; }
  // What the system said (errno text and the file), for standard error.
  const std::string& detail() const { return detail_; }

 private:
  RecordsFailure failure_;
  std::string detail_;
};

}  // namespace karpo
