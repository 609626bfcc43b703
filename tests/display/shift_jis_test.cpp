// Shift-JIS conversions and byte classes.
#include "display/shift_jis.h"
#include "display/hex.h"

#include <gtest/gtest.h>

namespace karpo {
namespace {

TEST(ShiftJis, TheGamesTextsConvert) {
  EXPECT_EQ(sjis("q"), "q");
  EXPECT_EQ(sjis("あ"), "\x82\xA0");
  EXPECT_EQ(sjis("★"), "\x81\x9A");
  EXPECT_EQ(sjis("　"), "\x81\x40") << "the ideographic space";
  EXPECT_EQ(sjis("勝率 ="), "\x8F\x9F\x97\xA6 =");
  EXPECT_EQ(sjis("ｶﾙﾎﾟ"), "\xB6\xD9\xCE\xDF") << "half-width katakana take one byte each";
  EXPECT_EQ(sjis("ジャンケン").size(), 10u);
}

TEST(ShiftJis, TypedTextUsesCodePage932) {
  EXPECT_EQ(utf8ToSjis("～"), std::optional<std::string>("\x81\x60")) << "U+FF5E";
  EXPECT_EQ(utf8ToSjis("①"), std::optional<std::string>("\x87\x40")) << "an NEC special character";
  EXPECT_EQ(utf8ToSjis(""), std::optional<std::string>(""));
}

TEST(ShiftJis, ACharacterWithNoFormIsRefusedNotGuessed) {
  EXPECT_EQ(utf8ToSjis("a\xF0\x9F\x98\x80"), std::nullopt) << "an emoji";
  EXPECT_EQ(utf8ToSjis("\xC3\x28"), std::nullopt) << "broken UTF-8";
  EXPECT_EQ(utf8ToSjis("\xE3\x81"), std::nullopt) << "UTF-8 cut short";
}

TEST(ShiftJis, LongTextsConvertWhole) {
  std::string utf8, expected;
  for (int i = 0; i < 500; ++i) {
    utf8 += "あa";
    expected +=
        "\x82\xA0"
        "a";
  }
  EXPECT_EQ(utf8ToSjis(utf8), expected);
}

TEST(ShiftJis, OneCharacterBackToUtf8) {
  EXPECT_EQ(sjisCharToUtf8("\x82\xA0"), std::optional<std::string>("あ"));
  EXPECT_EQ(sjisCharToUtf8("A"), std::optional<std::string>("A"));
  EXPECT_EQ(sjisCharToUtf8("\xB6"), std::optional<std::string>("ｶ"));
  EXPECT_EQ(sjisCharToUtf8("\x82"), std::nullopt) << "a lone lead byte";
  EXPECT_EQ(sjisCharToUtf8("\x82\x20"), std::nullopt) << "no trail byte";
  EXPECT_EQ(sjisCharToUtf8("ab"), std::nullopt) << "two characters";
  EXPECT_EQ(sjisCharToUtf8(""), std::nullopt);
  EXPECT_EQ(sjisCharToUtf8("\xA0"), std::nullopt);
  EXPECT_EQ(sjisCharToUtf8("\xFF"), std::nullopt);
}

TEST(ShiftJis, ByteClasses) {
  for (int b = 0; b < 256; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    const bool trail = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    EXPECT_EQ(isSjisLeadByte(static_cast<std::uint8_t>(b)), lead) << b;
    EXPECT_EQ(isSjisTrailByte(static_cast<std::uint8_t>(b)), trail) << b;
  }
}

TEST(ShiftJis, CharacterLengthInAText) {
  struct Case {
    std::string_view text;
    std::size_t at;
    std::size_t length;
  };
  // clang-format off
  const Case cases[] = {
      {"A", 0, 1},
      {"\x82\xA0", 0, 2},       // あ
      {"\x82\xA0", 1, 1},       // a trail byte met on its own
      {"\x82", 0, 1},            // a lead byte at the end of the text
      {"\x81###", 0, 1},         // a lead byte with no trail byte after it: "#" stays itself
      {"\x81\x7F", 0, 1},       // 0x7F is no trail byte
      {"\xB1\x40", 0, 1},       // half-width katakana, then "@"
      {"x\xEA\xA4", 1, 2},      // the last code of the font
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(sjisCharLength(c.text, c.at), c.length) << hexBytes(c.text) << " at " << c.at;
}

TEST(ShiftJis, Utf8CharacterLength) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  // clang-format off
  const Case cases[] = {
      {"a", 1}, {"\xC3\xAB", 2}, {"\xE3\x81\x82", 3}, {"\xF0\x9F\x98\x80", 4},
      {"\xC3", 0},              // cut short
      {"\xE3\x81" "A", 0},      // a continuation byte missing
      {"\x80", 0},              // a continuation byte alone
      {"\xC0\x80", 0},         // an overlong lead
      {"\xF5\x80\x80\x80", 0},  // beyond U+10FFFF
      {"", 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(utf8CharLength(c.text, 0), c.length) << hexBytes(c.text);
}

TEST(ShiftJis, TypedCharactersAsKeyTexts) {
  EXPECT_EQ(typedKeyText("a"), KeyText::character('a'));
  EXPECT_EQ(typedKeyText("\xE3\x81\x82"), KeyText("\x82\xA0"));  // あ
  EXPECT_EQ(typedKeyText("\xF0\x9F\x98\x80"), std::nullopt);     // no Shift-JIS form
}

TEST(ShiftJis, PairsToJis) {
  EXPECT_EQ(sjisToJis(0x82, 0xA0), 0x2422);  // あ
  EXPECT_EQ(sjisToJis(0x81, 0x9A), 0x217A);  // ★
  EXPECT_EQ(sjisToJis(0x81, 0x40), 0x2121);  // the first cell
  EXPECT_EQ(sjisToJis(0x81, 0x80), 0x2160);  // a trail byte above the gap at 0x7F
  EXPECT_EQ(sjisToJis(0x88, 0x9F), 0x3021);  // 亜, the first kanji
  EXPECT_EQ(sjisToJis(0xEA, 0xA4), 0x7426);  // the last code of the font
}

}  // namespace
}  // namespace karpo
