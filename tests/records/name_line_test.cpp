// Taking the new player's name out of the typed line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/shift_jis.h"
#include "records/name_line.h"

namespace karpo {
namespace {

const std::string kWideBlank = "\x81\x40";

TEST(NameLine, ItemsAcceptedAndRefused) {
  struct Case {
    std::string line;
    std::optional<std::string> name;  // nothing: the line is refused
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"Ann", "Ann"},
      {"  Ann  ", "Ann"},
      {"\t \tAnn", "Ann"},
      {kWideBlank + "Ann" + kWideBlank + " ", "Ann"},  // a full-width blank counts as a blank
      {"Ann Lee", "Ann Lee"},                          // blanks inside stay
      {"Ann\t", "Ann\t"},                              // only blanks are dropped at the end
      {"Smith, John", std::nullopt},                   // a comma outside quotes
      {"Ann,", std::nullopt},
      {",Ann", std::nullopt},
      {"\"Smith, John\"", "Smith, John"},
      {"  \"  Ann  \"", "  Ann  "},  // quoted blanks are kept
      {"\"Ann", "Ann"},              // no closing quote: up to the end
      {"\"\"", ""},
      {"\"Ann\"x", std::nullopt},  // something after the closing quote
      {"\"Ann\" ", std::nullopt},
      {"\"Ann\",", std::nullopt},
      {"A\"nn", "A\"nn"},                          // a quote inside an item is a character
      {sjis("Smith，John"), sjis("Smith，John")},  // the full-width comma is a character
      {sjis("＂Ann＂"), sjis("＂Ann＂")},          // and so is the full-width quote
      {sjis("太郎"), sjis("太郎")},
      // A double-byte character whose trail byte is 0x81, then "@": no full-width blank there.
      {"X\x82\x81@", "X\x82\x81@"},
      {"X\x82\x81@ ", "X\x82\x81@"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseNameLine(c.line), c.name) << "line [" << c.line << "]";
  }
}

TEST(NameLine, KeyTextsTheTextLayerCanShow) {
  struct Case {
    std::string key;
    bool showable;
  };
  // clang-format off
  const Case cases[] = {
      {"A", true},           {" ", true},          {"~", true},
      {"\xB1", true},         // half-width katakana
      {"\x82\xA0", true},     // hiragana a
      {sjis("太郎"), true},   // two characters in one key
      {"", false},           {"\x82", false},       // a lead byte alone
      {"\x85\x40", false},    // a pair with no character
      {"\x80", false},       {"\xA0", false},      {"\xFD", false},
      {"\x82\xA0\x82", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(isShowableSjis(c.key), c.showable) << "key [" << c.key << "]";
}

}  // namespace
}  // namespace karpo
