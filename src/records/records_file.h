// The records file "karpo.dat": a row of 128-byte slots numbered from 1, no header. A slot holds a
// 20-byte right-justified Shift-JIS name, the throws won and lost as little-endian IEEE 754 doubles,
// and 92 zero bytes. Every access opens the file, reads or writes whole slots and closes it again.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace karpo {

inline constexpr std::size_t kSlotSize = 128;
inline constexpr std::size_t kNameSize = 20;
inline constexpr std::size_t kWinsOffset = 20;
inline constexpr std::size_t kLossesOffset = 28;
inline constexpr int kSlotCount = 9;  // the game uses slots 1..9

// One slot in memory. `name` is the 20-byte field as stored when read from the file; when written, any
// name is first right-justified into 20 bytes (see fitName).
struct PlayerRecord {
  std::string name;
  double wins = 0;
  double losses = 0;
  bool operator==(const PlayerRecord&) const = default;
};

using SlotBytes = std::array<std::uint8_t, kSlotSize>;

// The name field of a name: blanks on the left up to 20 bytes, or the first 20 bytes of a longer name
// (a double-byte character straddling byte 20 keeps only its lead byte). A 20-byte name comes back as
// it went in, zero bytes included.
std::string fitName(std::string_view name);

// The 128 bytes of a slot: the fitted name, the two doubles least significant byte first, 92 zeros.
SlotBytes encodeSlot(const PlayerRecord& record);

// A slot from the bytes the file gave for it; fewer than 128 bytes (the end of the file came first)
// count as if zero bytes followed. Never fails: the doubles are taken as they are.
PlayerRecord decodeSlot(std::span<const std::uint8_t> bytes);

// The records file while it is open. Failures throw RecordsError with the message that names them.
class RecordsFile {
 public:
  // How a slot reaches the disk: pwrite(2) unless a test puts something else in its place.
  using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);

  RecordsFile() = default;
  RecordsFile(const RecordsFile&) = delete;
  RecordsFile& operator=(const RecordsFile&) = delete;
  ~RecordsFile();

  // Opens the file for reading and writing, creating it empty when missing; when that is refused,
  // for writing only, then for reading only (and a later write, or read, fails with the reason the
  // system gave for refusing it).
  void open(const std::string& path);
  // Slot n's record; the part of a slot past the end of the file reads as zero bytes. Read under a
  // shared lock of the slot.
  PlayerRecord readSlot(int n);
  // One positioned write of the whole 128-byte slot at (n - 1) x 128, then fdatasync, under an
  // exclusive lock of the slot: after a crash the slot is either old or new, and no other copy of
  // the game reads it half written.
  void writeSlot(int n, const PlayerRecord& record);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // Tests replace the write to produce a short write; nullptr puts pwrite back.
  static void setWriteFunction(WriteFunction write);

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
