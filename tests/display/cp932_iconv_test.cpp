// The code page 932 tables against glibc's iconv itself: every Unicode code point one way, every
// one- and two-byte input the other way.
#include <iconv.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/shift_jis.h"

namespace karpo {
namespace {

class Iconv {
 public:
  // iconv_open reports failure with the value -1 and not with null, so ok() compares with that,
  // and only a descriptor that was opened is closed.
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  std::optional<std::string> convert(const std::string& in) {
    // Puts the converter back in its starting state, so a conversion that failed part way can't
    // affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    // Invalid input, input cut short and a full buffer all end here as no result. The 64 bytes are
    // ample for the one or two characters the tests pass.
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // A call without input writes out whatever the converter still holds back. The length is then
    // what has been used of the buffer.
    if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(buffer, sizeof buffer - dstLeft);
  }

 private:
  iconv_t cd_;
};

// Encodes any value below 2^21 the way UTF-8 would, surrogates included (iconv refuses those).
std::string utf8Form(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
  } else if (cp < 0x10000) {
    // For example 0x3042 gives E3 here, then 81 and 82, each continuation byte carrying six bits.
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  }
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

TEST(Cp932Tables, EveryCodePointEncodesAsIconvDoes) {
  Iconv toSjis("CP932", "UTF-8");
  ASSERT_TRUE(toSjis.ok());
  int mismatches = 0;
  // Stops after 20 mismatches, so a wrong table doesn't flood the log.
  for (std::uint32_t cp = 0; cp <= 0x10FFFF && mismatches < 20; ++cp) {
    // Behind a non-ASCII character, so the plain-ASCII shortcut is not what is tried.
    const std::string text = "\xE3\x81\x82" + utf8Form(cp);
    const auto ours = utf8ToSjis(text);
    const auto theirs = toSjis.convert(text);
    // Compares both whether there is a result and its bytes, so a code point refused by one side
    // only is a mismatch.
    if (ours != theirs) {
      ++mismatches;
      ADD_FAILURE() << "U+" << std::hex << cp << ": ours " << (ours ? "a form" : "none") << ", iconv "
                    << (theirs ? "a form" : "none");
    }
  }
}

TEST(Cp932Tables, EveryOneAndTwoByteInputDecodesAsIconvDoes) {
  Iconv fromSjis("UTF-8", "CP932");
  ASSERT_TRUE(fromSjis.ok());
  // One character: one byte that is not a lead byte, or a lead byte and a trail byte.
  const auto reference = [&](const std::string& bytes) -> std::optional<std::string> {
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    // iconv would convert "AB" as two characters, while sjisCharToUtf8 takes exactly one, so such
    // input has to count as refused.
    if (bytes.size() == 1 ? isSjisLeadByte(first)
                          : !isSjisLeadByte(first) || !isSjisTrailByte(static_cast<std::uint8_t>(bytes[1])))
      return std::nullopt;
    auto out = fromSjis.convert(bytes);
    if (out && out->empty()) return std::nullopt;
    return out;
  };
  int mismatches = 0;
  for (int first = 0; first < 256; ++first) {
    // A second value of -1 stands for the one-byte input, so each first byte is tried alone and
    // then with all 256 followers.
    for (int second = -1; second < 256 && mismatches < 20; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second >= 0) bytes += static_cast<char>(second);
      const auto ours = sjisCharToUtf8(bytes);
      const auto theirs = reference(bytes);
      if (ours != theirs) {
        ++mismatches;
        ADD_FAILURE() << std::hex << first << " " << second << ": ours " << ours.value_or("none")
                      << ", iconv " << theirs.value_or("none");
      }
    }
  }
}

TEST(Cp932Tables, BrokenUtf8IsRefused) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The bytes of the first four would decode to 0x2F, 0x41, 0xD800 and 0x110000 if only their
  // payload bits were joined, so a decoder that skips the range checks would accept them.
  const Case cases[] = {
      {"overlong slash", "\xC0\xAF"},
      {"overlong three-byte form", "\xE0\x81\x81"},
      {"a surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"a stray continuation byte", "a\x80"},
      {"a lead byte with nothing after it", "\xE3"},
      {"a five-byte lead", "\xF8\x88\x80\x80\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8ToSjis(c.text), std::nullopt) << c.what;
}

}  // namespace
}  // namespace karpo
