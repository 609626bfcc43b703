// Shift-JIS through glibc's iconv, code page 932 (it has the NEC and IBM extensions and the
// full-width forms that typed text brings).
#include "display/shift_jis.h"

#include <iconv.h>

#include <cerrno>

namespace karpo {

namespace {

// One converter per direction and thread, opened on first use and kept for the program's life.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The whole input converted, or nothing when any part of it has no form on the other side.
  std::optional<std::string> convert(std::string_view in) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string out(in.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
      if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) break;
      if (errno != E2BIG) return std::nullopt;  // EILSEQ, EINVAL: refused, never guessed
      const std::size_t used = out.size() - dstLeft;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    out.resize(out.size() - dstLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& toSjis() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

Converter& fromSjis() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string sjis(std::string_view utf8) {
  // Most of the game's texts are plain ASCII, which is the same in both.
  if (isAscii(utf8)) return std::string(utf8);
  return utf8ToSjis(utf8).value_or(std::string{});
}

std::optional<std::string> utf8ToSjis(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  return toSjis().convert(utf8);
}

std::optional<std::string> sjisCharToUtf8(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 2 || sjisCharLength(bytes, 0) != bytes.size()) return std::nullopt;
  if (bytes.size() == 1 && isSjisLeadByte(static_cast<std::uint8_t>(bytes[0]))) return std::nullopt;
  auto out = fromSjis().convert(bytes);
  if (out && out->empty()) return std::nullopt;
  return out;
}

std::size_t utf8CharLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  return length;
}

std::optional<KeyText> typedKeyText(std::string_view utf8Character) {
  if (utf8Character.size() == 1) return KeyText::character(utf8Character[0]);
  std::optional<std::string> converted = utf8ToSjis(utf8Character);
  if (!converted || converted->empty()) return std::nullopt;
  return KeyText(std::move(*converted));
}

int sjisToJis(std::uint8_t lead, std::uint8_t trail) {
  int row = (lead - (lead >= 0xE0 ? 0xC1 : 0x81)) * 2 + 1;
  int cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x9E;
  } else {
    cell = trail - 0x3F - (trail >= 0x80 ? 1 : 0);
  }
  return (row + 0x20) << 8 | (cell + 0x20);
}

}  // namespace karpo
