// Code page 932 as tables, made at build time from glibc's iconv (tools/cp932gen.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace karpo::cp932 {

inline constexpr std::uint16_t kNoCharacter = 0xFFFF;
inline constexpr int kLeadCount = 60;    // 0x81..0x9F, 0xE0..0xFC
inline constexpr int kTrailCount = 189;  // 0x40..0xFC

// The character of each single byte (kNoCharacter for a lead byte or a byte that is none).
extern const std::uint16_t kSingle[256];
// The character of each pair, by lead byte in order and then trail byte from 0x40 (made the first time
// it is asked for from kPairSteps, each character's difference from the one before, modulo 2^16).
const std::uint16_t* pairs();
extern const std::uint16_t kPairSteps[kLeadCount * kTrailCount];

// Each Unicode character that has a form, in rising order: one byte as 0x00XX, a pair as lead << 8 | trail,
// kWritesNothing for a character iconv takes but drops (the language tags).
inline constexpr std::uint16_t kWritesNothing = 0xFFFF;
struct Form {
  std::uint32_t codePoint;
  std::uint16_t code;
};
// Every form, in rising order of character: each character of kSingle and pairs() at its first
// code (the single bytes, then the pairs in order), changed by the two tables below. Made the first
// time it is asked for.
std::span<const Form> forms();
// A character's form where it is not the character's first code, or where it is not decoded at all.
extern const std::size_t kFormChangeCount;
extern const Form kFormChanges[];
// The characters that are decoded but have no form.
extern const std::size_t kNoFormCount;
extern const std::uint32_t kNoForm[];

}  // namespace karpo::cp932
