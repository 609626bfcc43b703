// Base64 as RFC 4648 gives it: the standard alphabet, padded with "=" to whole groups of four, no
// blanks or line breaks (the key script's records line).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karpo {

std::string encodeBase64(std::string_view bytes);

// The bytes `text` stands for; nothing when it is not base64 in that one form (a character outside
// the alphabet, a missing or misplaced "=", bits left over in the last character).
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace karpo
