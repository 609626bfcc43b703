// What each byte of a Shift-JIS text is: the one place that decides where a character starts and
// how long it is. A text's width in cells equals its length in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karpo {

// The first byte of a double-byte character: 0x81..0x9F, 0xE0..0xFC.
constexpr bool isSjisLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// A byte that can follow a lead byte: 0x40..0x7E, 0x80..0xFC.
constexpr bool isSjisTrailByte(std::uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
// A lead byte and a trail byte: one double-byte character over two cells.
constexpr bool isSjisPair(std::uint8_t lead, std::uint8_t trail) {
  return isSjisLeadByte(lead) && isSjisTrailByte(trail);
}
// The half-width katakana, 0xA1..0xDF.
constexpr bool isHalfWidthKana(std::uint8_t b) { return b >= 0xA1 && b <= 0xDF; }
// A visible single-byte character, drawn from the 8 x 16 font: ASCII 0x21..0x7E and the katakana.
constexpr bool isHalfWidthGlyph(std::uint8_t b) { return (b >= 0x21 && b <= 0x7E) || isHalfWidthKana(b); }

// The length in bytes of the character that starts at text[at]: 2 for a lead byte with a trail byte
// after it, otherwise 1 (a lead byte with no trail byte after it is a character of its own).
constexpr std::size_t sjisCharLength(std::string_view text, std::size_t at) {
  return at + 1 < text.size() &&
                 isSjisPair(static_cast<std::uint8_t>(text[at]), static_cast<std::uint8_t>(text[at + 1]))
             ? 2
             : 1;
}

}  // namespace karpo
