// Bytes from outside the program (a key script's line, a file name, an argument) shown in a message
// to the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace karpo {

// `bytes` safe to write to a terminal: UTF-8 characters stay as they are; control characters (C0,
// DEL, C1), NUL among them, and bytes that are no UTF-8 are shown as \xHH (\x1B).
std::string printable(std::string_view bytes);

// At most the first kExcerptBytes bytes of `bytes` (whole UTF-8 characters), printable, and "..."
// when there was more: what a message quotes of a word that may be as long as a line.
inline constexpr std::size_t kExcerptBytes = 40;
std::string excerpt(std::string_view bytes);

// Writes "karpo: MESSAGE" and a line end on standard error, the message made printable.
void sayOnStderr(std::string_view message);

}  // namespace karpo
