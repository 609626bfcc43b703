// Bytes shown in messages, see printable.h.
#include "host/shared/printable.h"

#include <cstdio>

#include "display/hex.h"
#include "display/shift_jis.h"

namespace karpo {

std::string printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = utf8CharLength(bytes, i);
    const bool control = b < 0x20 || b == 0x7F ||
                         (b == 0xC2 && length == 2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0);
    if (length == 0 || control) {
      // One byte at a time: the C1 controls show both of their bytes.
      const std::size_t shown = control && length == 2 ? 2 : 1;
      for (std::size_t k = 0; k < shown; ++k) out += "\\x" + hexBytes(bytes.substr(i + k, 1));
      i += shown;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}

std::string excerpt(std::string_view bytes) {
  if (bytes.size() <= kExcerptBytes) return printable(bytes);
  std::size_t cut = kExcerptBytes;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  return printable(bytes.substr(0, cut)) + "...";
}

void sayOnStderr(std::string_view message) {
  const std::string line = "karpo: " + printable(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace karpo
