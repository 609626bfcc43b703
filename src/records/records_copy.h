// A copy of the records kept in memory: what a recording being watched plays against, so that
// watching never changes the player's records file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "records/records_storage.h"

namespace karpo {

class RecordsCopy : public RecordsStorage {
 public:
  // No records yet: every slot as a file never written holds it.
  RecordsCopy();
  // The records `from` holds now, slots 1 to kSlotCount (a RecordsError when they cannot be read).
  explicit RecordsCopy(RecordsStorage& from);
  // The records a records file of these bytes holds (a recording carries them).
  explicit RecordsCopy(std::span<const std::uint8_t> file);

  void open() override {}
  PlayerRecord readSlot(int n) override;
  void writeSlot(int n, const PlayerRecord& record) override;
  void close() override {}

  // The bytes of a records file that holds these records: the slots up to the last one that is not
  // all zero bytes (none when every one is).
  std::string slotBytes() const;

 private:
  std::array<PlayerRecord, kSlotCount> slots_{};
};

}  // namespace karpo
