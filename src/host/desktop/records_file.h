// The records file "karpo.dat": the slots of records/slot_format.h one after the other, no header.
// Every access opens the file, reads or writes whole slots and closes it again.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

#include "records/records_storage.h"

namespace karpo {

// The records file while it is open: the desktop's records. Failures throw RecordsError with the
// message that names them.
class RecordsFile : public RecordsStorage {
 public:
  // The file at `path` ("karpo.dat" in the current directory unless told otherwise).
  explicit RecordsFile(std::string path = "karpo.dat") : path_(std::move(path)) {}
  RecordsFile(const RecordsFile&) = delete;
  RecordsFile& operator=(const RecordsFile&) = delete;
  ~RecordsFile() override;

  // Opens the file for reading and writing, creating it empty when missing; when that is refused,
  // for writing only, then for reading only (and a later write, or read, fails with the reason the
  // system gave for refusing it).
  void open(const std::string& path);
  // The same, for the file named when it was made (or last opened).
  void open() override;
  // Slot n's record; the part of a slot past the end of the file reads as zero bytes. Read under a
  // shared lock of the slot.
  PlayerRecord readSlot(int n) override;
  // One positioned write of the whole 128-byte slot at (n - 1) x 128, then fdatasync, under an
  // exclusive lock of the slot: after a crash the slot is either old or new, and no other copy of
  // the game reads it half written.
  void writeSlot(int n, const PlayerRecord& record) override;
  void close() override;
  // The file's own bytes as they are now (nothing when there is no file): a slot saved as zero
  // bytes (a never-written slot chosen and left) stays in them, so that a recording made here
  // replays beside this very file.
  std::optional<std::string> fileBytes() override;
  bool isOpen() const { return fd_ >= 0; }

 private:
  // Takes the slot's lock, waiting a while for another copy of the game to let it go.
  void lockSlot(int n, short type);
  void unlockSlot(int n);

  int fd_ = -1;
  std::string path_;
  int readRefused_ = 0;   // why the file could not be opened for reading (0: it could)
  int writeRefused_ = 0;  // why the file could not be opened for writing (0: it could)
};

}  // namespace karpo
