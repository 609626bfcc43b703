// A records slot: 128 bytes, a 20-byte right-justified Shift-JIS name, the throws won and lost as
// little-endian IEEE 754 doubles, and 92 zero bytes. The records are a row of slots numbered from 1,
// no header; the game uses slots 1 to 9.
#pragma once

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

// Why `bytes` are not records as the game writes them, or "" when they are: one to nine whole slots,
// each ending in its 92 zero bytes. (Records taken in from elsewhere are checked with this; the game
// itself reads any file.)
std::string notGameRecords(std::span<const std::uint8_t> bytes);

}  // namespace karpo
