/*
 * Serves slots from an array filled once at construction, so later writes never reach the source.
 */
#include "records/records_copy.h"

namespace karpo {

// Decoded zero bytes give a 20-byte name; a default PlayerRecord's would be empty.
RecordsCopy::RecordsCopy() { slots_.fill(decodeSlot(SlotBytes{})); }

RecordsCopy::RecordsCopy(RecordsStorage& from) {
  RecordsAccess access(from);
  for (int n = 1; n <= kSlotCount; ++n) slots_[n - 1] = from.readSlot(n);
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
