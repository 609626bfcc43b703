// The value of a key poll: empty when no key waits, one character for a character key (a Shift-JIS
// double-byte character from an input method is one key of two bytes), or NUL followed by a code for
// the cursor keys and the other special keys.
#pragma once

#include <string>
#include <string_view>

namespace karpo {

class KeyText {
 public:
  KeyText() = default;
  explicit KeyText(std::string bytes) : bytes_(std::move(bytes)) {}

  static KeyText character(char c) { return KeyText(std::string(1, c)); }
  static KeyText special(char code) { return KeyText(std::string{'\0', code}); }

  bool empty() const { return bytes_.empty(); }
  // Exact, case-sensitive comparison with a key text: is("q") is false for "Q".
  bool is(std::string_view text) const { return bytes_ == text; }
  const std::string& bytes() const { return bytes_; }
  bool operator==(const KeyText&) const = default;

 private:
  std::string bytes_;
};

// Codes that follow NUL for the cursor keys.
inline constexpr char kCodeUp = 0x48;     // "H"
inline constexpr char kCodeDown = 0x50;   // "P"
inline constexpr char kCodeRight = 0x4D;  // "M"
inline constexpr char kCodeLeft = 0x4B;   // "K"

// Character keys that are not printable.
inline constexpr char kCharEnter = '\r';
inline constexpr char kCharBackspace = '\b';
inline constexpr char kCharEscape = 0x1B;
inline constexpr char kCharTab = '\t';

}  // namespace karpo
