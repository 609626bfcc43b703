/*
 * Keeps the slots as decoded records in an array, filled from nothing, from another store or from
 * a file's bytes, and encodes them back into file bytes on request.
 */
#include "records/records_copy.h"

#include <algorithm>

namespace karpo {

// A zeroed slot decodes to a name of 20 zero bytes; an empty name would be encoded as 20 blanks
// instead.
RecordsCopy::RecordsCopy() { slots_.fill(decodeSlot(SlotBytes{})); }

RecordsCopy::RecordsCopy(RecordsStorage& from) {
  RecordsAccess access(from);
  for (int n = 1; n <= kSlotCount; ++n) slots_[n - 1] = from.readSlot(n);
}

RecordsCopy::RecordsCopy(std::span<const std::uint8_t> file) {
  for (int n = 1; n <= kSlotCount; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * kSlotSize;
    slots_[n - 1] = decodeSlot(at < file.size() ? file.subspan(at) : std::span<const std::uint8_t>());
  }
}

std::string RecordsCopy::slotBytes() const {
  std::string bytes;
  std::size_t used = 0;
  for (const PlayerRecord& record : slots_) {
    const SlotBytes slot = encodeSlot(record);
    bytes.append(reinterpret_cast<const char*>(slot.data()), slot.size());
    // Zero slots before a used one stay, so that it keeps its place: with only slot 3 non-zero,
    // 384 bytes remain.
    if (std::any_of(slot.begin(), slot.end(), [](std::uint8_t b) { return b != 0; })) used = bytes.size();
  }
  bytes.resize(used);
  return bytes;
}

PlayerRecord RecordsCopy::readSlot(int n) {
  if (n < 1 || n > kSlotCount) return decodeSlot(SlotBytes{});
  return slots_[n - 1];
}

void RecordsCopy::writeSlot(int n, const PlayerRecord& record) {
  if (n < 1 || n > kSlotCount) return;
  slots_[n - 1] = decodeSlot(encodeSlot(record));  // as a file would keep it: the name fitted
}

}  // namespace karpo
