// Shift-JIS as code page 932 (it has the NEC and IBM extensions and the full-width forms that typed
// text brings), through tables read out of glibc's iconv when the game is built, so that every
// build converts alike.
#include "display/shift_jis.h"

#include <algorithm>

#include "display/cp932_table.h"

namespace karpo {

namespace {

// An empty text counts as ASCII, so both converters hand it back as it is.
bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The scalar value of the whole UTF-8 sequence `character` (utf8CharLength long), or nothing for an
// overlong form, a surrogate or a value beyond U+10FFFF.
std::optional<std::uint32_t> scalarOf(std::string_view character) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(character[k]); };
  // Indexed by sequence length: the smallest value that needs that many bytes. Anything lower is
  // overlong. E0 80 80 passes utf8CharLength but decodes to 0, below 0x800, and is refused here.
  static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  static constexpr unsigned kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  const std::size_t length = character.size();
  // The lead byte gives its low bits, then each continuation byte adds six. E3 81 82 goes 0x3,
  // 0xC1, 0x3042.
  std::uint32_t cp = b(0) & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (b(k) & 0x3F);
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// Three bytes are the longest form needed, because the caller passes a 16-bit table value.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Closes the gap between the two lead ranges: 0x81..0x9F become 0..30 and 0xE0..0xFC become
// 31..59. The argument must be a lead byte.
int leadIndex(std::uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1); }

}  // namespace

std::string sjis(std::string_view utf8) {
  // Most of the game's texts are plain ASCII, which is the same in both.
  if (isAscii(utf8)) return std::string(utf8);
  // One character without a form empties the whole text; no partial text comes back.
  return utf8ToSjis(utf8).value_or(std::string{});
}

std::optional<std::string> utf8ToSjis(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = utf8CharLength(utf8, i);
    if (length == 0) return std::nullopt;  // broken UTF-8
    const auto cp = scalarOf(utf8.substr(i, length));
    i += length;
    if (!cp) return std::nullopt;
    const std::span<const cp932::Form> forms = cp932::forms();
    const auto* end = forms.data() + forms.size();
    // The binary search needs the forms sorted by rising code point. It stops at the first entry
    // not below the value, so the match still has to be tested.
    const auto* form = std::lower_bound(
        forms.data(), end, *cp, [](const cp932::Form& f, std::uint32_t v) { return f.codePoint < v; });
    if (form == end || form->codePoint != *cp) return std::nullopt;  // refused, never guessed
    // Such a character is accepted but adds no bytes, so a successful result can be empty.
    if (form->code == cp932::kWritesNothing) continue;
    // Two-byte codes go out high byte first: 0x82A0 becomes 0x82, 0xA0.
    if (form->code > 0xFF) out += static_cast<char>(form->code >> 8);
    out += static_cast<char>(form->code & 0xFF);
  }
  return out;
}

std::optional<std::string> sjisCharToUtf8(std::string_view bytes) {
  // Two bytes that form no pair have length 1 and are refused, which keeps the pair index below
  // within the valid lead and trail ranges. A lone lead byte passes and is looked up as a single.
  if (bytes.empty() || bytes.size() > 2 || sjisCharLength(bytes, 0) != bytes.size()) return std::nullopt;
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  const std::uint16_t cp = bytes.size() == 1 ? cp932::kSingle[first]
                                             : cp932::pairs()[leadIndex(first) * cp932::kTrailCount +
                                                              (static_cast<std::uint8_t>(bytes[1]) - 0x40)];
  if (cp == cp932::kNoCharacter) return std::nullopt;
  std::string out;
  appendUtf8(out, cp);
  return out;
}

std::size_t utf8CharLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would exceed U+10FFFF.
  // These and stray continuation bytes leave the length at 0.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  // Tested before the loop, so a sequence cut off by the end of the text is never read past it.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  return length;
}

std::optional<KeyText> typedKeyText(std::string_view utf8Character) {
  if (utf8Character.size() == 1) return KeyText::character(utf8Character[0]);
  std::optional<std::string> converted = utf8ToSjis(utf8Character);
  // A character that converts to no bytes gives no key either.
  if (!converted || converted->empty()) return std::nullopt;
  return KeyText(std::move(*converted));
}

// Each lead byte covers two rows of 94 cells, and a trail from 0x9F up selects the second. 0x82
// 0xA0 starts at row 3, moves to row 4, cell 2, and gives 0x2422.
int sjisToJis(std::uint8_t lead, std::uint8_t trail) {
  int row = (lead - (lead >= 0xE0 ? 0xC1 : 0x81)) * 2 + 1;
  int cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x9E;
  } else {
    // 0x7F is no trail byte, so the cells after it close up by one: 0x7E is cell 63 and 0x80 is
    // cell 64.
    cell = trail - 0x3F - (trail >= 0x80 ? 1 : 0);
  }
  return (row + 0x20) << 8 | (cell + 0x20);
}

}  // namespace karpo
