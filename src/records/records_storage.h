// Where the records are kept: the file on the desktop (RecordsFile), the browser's storage on the page.
// The host hands one to the session (shell/session.h); the records screen and the saves reach the
// records only through it.
#pragma once

#include <optional>
#include <string>

#include "records/slot_format.h"

namespace karpo {

// The records as a row of slots numbered from 1. Every access opens the records, reads or writes whole
// slots and closes them again; nothing is kept between an access and the next. Failures throw
// RecordsError with the message that names them.
class RecordsStorage {
 public:
  virtual ~RecordsStorage() = default;

  // Makes the records ready for reading and writing, creating them empty when there are none.
  virtual void open() = 0;
  // Slot n's record; a slot never written reads as zero bytes.
  virtual PlayerRecord readSlot(int n) = 0;
  // Slot n as `record` (its name fitted to the 20-byte field); it is kept for good when this returns.
  virtual void writeSlot(int n, const PlayerRecord& record) = 0;
  virtual void close() = 0;

  // The records as the bytes of a records file that holds them (what a recording carries, so that
  // it replays against the very same records), or nothing when there are none yet. By default the
  // slots up to the last one that is not all zero bytes; a store that is a file gives its own bytes.
  virtual std::optional<std::string> fileBytes();
};

// One access to the records: opened when made, closed however the scope is left (a failure, a quit).
class RecordsAccess {
 public:
  explicit RecordsAccess(RecordsStorage& records) : records_(records) { records_.open(); }
  ~RecordsAccess() { close(); }
  RecordsAccess(const RecordsAccess&) = delete;
  RecordsAccess& operator=(const RecordsAccess&) = delete;

  RecordsStorage& records() { return records_; }
  void close() {
    if (open_) records_.close();
    open_ = false;
  }

 private:
  RecordsStorage& records_;
  bool open_ = true;
};

}  // namespace karpo
