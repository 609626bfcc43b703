// Shift-JIS, the character set of every text of the game: conversions to and from UTF-8 (code
// page 932 as glibc's iconv has it) and the byte classes the text layer needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/key_text.h"
#include "display/sjis_bytes.h"

namespace karpo {

// A game text written in UTF-8 in the source, as the Shift-JIS bytes the text layer takes.
// Every character of the game's own texts has a Shift-JIS form.
std::string sjis(std::string_view utf8);

// UTF-8 to Shift-JIS (CP932); nothing when a character has no Shift-JIS form or the UTF-8 is broken.
std::optional<std::string> utf8ToSjis(std::string_view utf8);

// One Shift-JIS character (one byte, or a lead and a trail byte) to UTF-8; nothing for bytes that
// make no character.
std::optional<std::string> sjisCharToUtf8(std::string_view bytes);

// The length of the UTF-8 sequence that starts at text[at], its continuation bytes checked; 0 where
// no whole character starts.
std::size_t utf8CharLength(std::string_view text, std::size_t at);

// The key text that typing one character (given in UTF-8) gives: ASCII as itself, any other character
// as its Shift-JIS (CP932) form; nothing for a character that has none.
std::optional<KeyText> typedKeyText(std::string_view utf8Character);

// JIS X 0208 code (row + 0x20) << 8 | (cell + 0x20) of a double-byte Shift-JIS pair.
int sjisToJis(std::uint8_t lead, std::uint8_t trail);

}  // namespace karpo
