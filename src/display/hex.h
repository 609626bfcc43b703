// Bytes written as hexadecimal digits, for snapshots, key-script comments and messages.
#pragma once

#include <string>
#include <string_view>

namespace karpo {

inline char hexDigit(int value) { return "0123456789ABCDEF"[value & 15]; }

// "82A0" for the bytes 0x82 0xA0; with a separator, "82 A0".
inline std::string hexBytes(std::string_view bytes, std::string_view separator = {}) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (!out.empty()) out += separator;
    out += hexDigit(b >> 4);
    out += hexDigit(b);
  }
  return out;
}

}  // namespace karpo
