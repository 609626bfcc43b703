// The records slot's bytes, see slot_format.h.
#include "records/slot_format.h"

#include <algorithm>
#include <cstring>

namespace karpo {

namespace {

void putDouble(std::uint8_t* out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting the bit pattern fixes the byte order on any machine: 1.0 is 0x3FF0000000000000, so
  // its last two bytes are F0 3F.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double getDouble(const std::uint8_t* in) {
  std::uint64_t bits = 0;
  // Widened before the shift, because a byte promoted to a 32-bit int could not be shifted by 32
  // or more.
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

std::string fitName(std::string_view name) {
  if (name.size() >= kNameSize) return std::string(name.substr(0, kNameSize));
  std::string field(kNameSize - name.size(), ' ');
  field.append(name);
  return field;
}

SlotBytes encodeSlot(const PlayerRecord& record) {
  // Zeroed first: nothing below touches bytes 36 to 127, and notGameRecords refuses a slot where
  // they are not zero.
  SlotBytes slot{};
  std::string name = fitName(record.name);
  std::memcpy(slot.data(), name.data(), kNameSize);
  putDouble(slot.data() + kWinsOffset, record.wins);
  putDouble(slot.data() + kLossesOffset, record.losses);
  return slot;
}

PlayerRecord decodeSlot(std::span<const std::uint8_t> bytes) {
  SlotBytes slot{};
  // The span may run past this slot, as RecordsCopy passes the rest of the file, so the length is
  // capped. An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (!bytes.empty()) std::memcpy(slot.data(), bytes.data(), std::min(bytes.size(), kSlotSize));
  PlayerRecord record;
  record.name.assign(reinterpret_cast<const char*>(slot.data()), kNameSize);
  record.wins = getDouble(slot.data() + kWinsOffset);
  record.losses = getDouble(slot.data() + kLossesOffset);
  return record;
}

std::string notGameRecords(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return "it is empty";
  if (bytes.size() % kSlotSize != 0) return "its size is not a whole number of 128-byte slots";
  if (bytes.size() > kSlotCount * kSlotSize) return "it holds more than nine slots";
  for (std::size_t s = 0; s < bytes.size(); s += kSlotSize) {
    // The 92 bytes from offset 36; the size check above keeps them in range for each slot. The
    // name and the totals are not checked.
    const auto reserved = bytes.subspan(s + kLossesOffset + 8, kSlotSize - kLossesOffset - 8);
    if (std::any_of(reserved.begin(), reserved.end(), [](std::uint8_t b) { return b != 0; }))
      return "slot " + std::to_string(s / kSlotSize + 1) + " does not end in zero bytes";
  }
  return "";
}

}  // namespace karpo
