// Key script lines.
#include <gtest/gtest.h>

#include "host/shared/base64.h"
#include "host/shared/key_names.h"
#include "host/shared/key_script_reader.h"
#include "host/shared/key_script_writer.h"
#include "host/shared/scripted_keys.h"
#include "records/slot_format.h"

namespace karpo {
namespace {

using Kind = ScriptLine::Kind;

KeyText key(const char* bytes) { return KeyText(bytes); }

// The keys a line puts into the queue, in order.
std::vector<KeyText> queued(const ScriptLine& line) {
  std::vector<KeyText> out;
  for (const KeyText& k : line.keys)
    for (std::int64_t i = 0; i < line.repeat; ++i) out.push_back(k);
  return out;
}

struct GoodLine {
  const char* text;
  Kind kind;
  std::vector<KeyText> keys;
  std::int64_t waitMs = 0;
  const char* name = "";
};

TEST(KeyScriptLine, UnderstandsEveryCommand) {
  const std::vector<GoodLine> cases = {
      {"", Kind::nothing, {}},
      {"   \t ", Kind::nothing, {}},
      {"# press q", Kind::nothing, {}},
      {"  # indented comment", Kind::nothing, {}},
      {"press q", Kind::keys, {key("q")}},
      {"press Q", Kind::keys, {key("Q")}},
      {"press ,", Kind::keys, {key(",")}},
      {"press #", Kind::keys, {key("#")}},
      {"press 1 3", Kind::keys, {key("1"), key("1"), key("1")}},
      {"press  up   2  ", Kind::keys, {KeyText::special(kCodeUp), KeyText::special(kCodeUp)}},
      {"press down", Kind::keys, {KeyText::special(kCodeDown)}},
      {"press left", Kind::keys, {KeyText::special(kCodeLeft)}},
      {"press right", Kind::keys, {KeyText::special(kCodeRight)}},
      {"press enter", Kind::keys, {key("\r")}},
      {"press backspace", Kind::keys, {key("\b")}},
      {"press space", Kind::keys, {key(" ")}},
      {"press esc", Kind::keys, {key("\x1B")}},
      {"press q\r", Kind::keys, {key("q")}},  // a script saved with CR LF line ends
      {"type Ann", Kind::keys, {key("A"), key("n"), key("n")}},
      {"type  a b ", Kind::keys, {key(" "), key("a"), key(" "), key("b"), key(" ")}},
      {"type", Kind::keys, {}},
      {"type ", Kind::keys, {}},
      // あ, ★, the half-width ｱ and the full-width tilde all become one key text each.
      {"type あ★ｱ～", Kind::keys, {key("\x82\xA0"), key("\x81\x9A"), key("\xB1"), key("\x81\x60")}},
      {"wait 0", Kind::wait, {}, 0},
      {"wait 1500", Kind::wait, {}, 1500},
      {"snapshot title", Kind::snapshot, {}, 0, "title"},
      {"snapshot  after battle ", Kind::snapshot, {}, 0, "after battle"},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    std::optional<ScriptLine> line = parseScriptLine(c.text, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->kind, c.kind);
    EXPECT_EQ(queued(*line), c.keys);
    EXPECT_EQ(line->waitMs, c.waitMs);
    EXPECT_EQ(line->name, c.name);
  }
}

// A count is kept as a count: the line is as small for a million presses as for one.
TEST(KeyScriptLine, PressCountStaysACount) {
  std::string error;
  std::optional<ScriptLine> line = parseScriptLine("press right 1000000", error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->keys, std::vector<KeyText>{KeyText::special(kCodeRight)});
  EXPECT_EQ(line->repeat, 1000000);
}

TEST(KeyScriptLine, ClockLinesGiveTheTimeOfDay) {
  struct Case {
    const char* text;
    TimeOfDay time;
  };
  for (const Case& c :
       {Case{"clock 21:00:00.00", {21, 0, 0, 0}}, Case{"clock 23:59:59.99\r", {23, 59, 59, 99}},
        Case{"  clock   00:01:02.03  ", {0, 1, 2, 3}}}) {
    SCOPED_TRACE(c.text);
    std::string error;
    std::optional<ScriptLine> line = parseScriptLine(c.text, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->kind, Kind::clock);
    EXPECT_EQ(line->clock.hour, c.time.hour);
    EXPECT_EQ(line->clock.minute, c.time.minute);
    EXPECT_EQ(line->clock.second, c.time.second);
    EXPECT_EQ(line->clock.hundredths, c.time.hundredths);
  }
}

TEST(KeyScriptLine, RefusesBadLinesWithAReason) {
  const char* cases[] = {
      "jump",       // no such command
      "Press q",    // commands are lower case
      "press",      // no key
      "press qq",   // neither one character nor a name
      "press Up",   // names are lower case
      "press あ",   // not ASCII
      "press q 0",  // a count of at least 1
      "press q -1",
      "press q two",
      "press q 2 3",
      "press q 1000001",
      "wait",
      "wait -5",
      "wait 1.5",
      "wait 10ms",
      "wait 99999999999999999999",
      "snapshot",
      "snapshot ..",
      "snapshot .",
      "snapshot a/b",
      "typeabc",  // no blank after type
      "type\tabc",
      "type 😀",         // no Shift-JIS form
      "type \xFF",      // not UTF-8
      "type \xE3\x81",  // a cut-off UTF-8 sequence
      "clock",
      "clock 24:00:00.00",
      "clock 12:00:00",
      "clock 12:00:00.00 13:00:00.00",
      "Clock 12:00:00.00",
      "records",
      "records - -",
      "records QUFB",         // three bytes: no whole slot
      "records QUFBQQ",       // no padding
      "records QUFBQQ==\t=",  // a blank inside
      "records QR==",         // bits left over in the last character
      "records ====",
      "records *AAA",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(parseScriptLine(text, error));
    EXPECT_FALSE(error.empty());
  }
}

// The records line: a records file's bytes in base64, or "-" for none; bytes that are no records file
// of the game's are refused.
TEST(KeyScriptLine, RecordsLinesGiveTheRecordsFilesBytes) {
  std::string slot(kSlotSize, '\0');
  slot.replace(0, 20, std::string(17, ' ') + "Ann");
  std::string reservedUsed = slot;
  reservedUsed[kSlotSize - 1] = 1;
  struct Case {
    std::string text;
    std::optional<std::string> bytes;  // nothing: refused
  };
  const Case cases[] = {
      {"records -", std::string()},
      {"records " + encodeBase64(slot), slot},
      {"records " + encodeBase64(slot + slot), slot + slot},
      {"  records   " + encodeBase64(slot) + "  \r", slot},
      {"records " + encodeBase64(reservedUsed), std::nullopt},
      {"records " + encodeBase64(std::string(10 * kSlotSize, '\0')), std::nullopt},  // ten slots
      {"records " + encodeBase64(slot.substr(0, 100)), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string error;
    const std::optional<ScriptLine> line = parseScriptLine(c.text, error);
    ASSERT_EQ(line.has_value(), c.bytes.has_value()) << error;
    if (line) {
      EXPECT_EQ(line->kind, Kind::records);
      EXPECT_EQ(line->records, *c.bytes);
    } else {
      EXPECT_NE(error.find("records"), std::string::npos) << error;
    }
  }
}

TEST(Base64, GoesBothWaysInTheOneFormItHas) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="},
  };
  // clang-format on
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(encodeBase64(bytes), text);
    EXPECT_EQ(decodeBase64(text), std::optional<std::string>(bytes));
  }
  for (const char* bad : {"Zg=", "Zg", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm 9v", "Zm9v\n", "-_8="})
    EXPECT_FALSE(decodeBase64(bad)) << bad;
}

// A recording held whole is checked before it is watched: the first line not understood, too long
// or out of its place is named, and what a line quotes of itself is short.
TEST(KeyScriptText, NamesTheFirstBadLine) {
  struct Case {
    const char* text;
    std::optional<std::string> bad;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"clock 12:00:00.00\nwait 10\npress q\n", std::nullopt},
      {"\xEF\xBB\xBFpress q\r\n# a comment\n\npress enter", std::nullopt},  // a byte-order mark, CR LF
      {"press q\njump\npress zz\n", "line 2: "},
      {"press q\nwait 1\npress q 0", "line 3: "},  // the last line, with no line end
      {"clock 12:00:00.00\nrecords -\nsnapshot a\nwait 5\npress q\n", std::nullopt},
      {"clock 12:00:00.00\nwait 3000\npress 0\npress 1\ntype Ann\npress enter\nwait 500\n"
       "clock 13:00:00.00\npress 1\n",
       "line 8: "},
      {"press q\nrecords -\n", "line 2: "},
      {"wait 5\nclock 12:00:00.00\n", "line 2: "},
      {"records -\nclock 12:00:00.00\nrecords -\n", "line 3: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> bad = firstBadLine(c.text);
    ASSERT_EQ(bad.has_value(), c.bad.has_value()) << bad.value_or("");
    if (bad) {
      EXPECT_EQ(bad->substr(0, c.bad->size()), *c.bad);
      EXPECT_GT(bad->size(), c.bad->size());  // and why
    }
  }
}

// One limit of a line's length for every way a script is read, and no more than an excerpt of a
// long word in the message.
TEST(KeyScriptText, ALineTooLongIsRefusedAndALongWordQuotedShort) {
  const std::optional<std::string> tooLong =
      firstBadLine("press q\ntype " + std::string(kLongestScriptLine, 'a') + "\npress q\n");
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(*tooLong, "line 2: the line is too long");
  EXPECT_FALSE(firstBadLine("type " + std::string(kLongestScriptLine - 5, 'a')));  // just fits

  for (const std::string& text : {std::string(60000, 'x'), "press " + std::string(60000, 'x')}) {
    const std::optional<std::string> bad = firstBadLine(text);
    ASSERT_TRUE(bad);
    EXPECT_LT(bad->size(), 100u) << bad->substr(0, 100);
    EXPECT_NE(bad->find("xxx..."), std::string::npos) << *bad;
  }
}

TEST(KeyScriptLine, KeyNamesMatchTheKeyTexts) {
  EXPECT_EQ(keyFromName("~"), key("~"));
  EXPECT_EQ(keyFromName("up"), KeyText::special(kCodeUp));
  EXPECT_FALSE(keyFromName(" "));  // a blank is written "space"
  EXPECT_FALSE(keyFromName("\x7F"));
  EXPECT_FALSE(keyFromName(""));
}

// What --record writes for a key, this reader turns back into that very key.
TEST(KeyScriptLine, ReadsBackEveryLineTheRecorderWrites) {
  const std::vector<KeyText> keys = {KeyText::special(kCodeUp),
                                     KeyText::special(kCodeDown),
                                     KeyText::special(kCodeLeft),
                                     KeyText::special(kCodeRight),
                                     key("\r"),
                                     key("\b"),
                                     key("\x1B"),
                                     key(" "),
                                     key("q"),
                                     key("Q"),
                                     key("#"),
                                     key(","),
                                     key("~"),
                                     key("\\"),
                                     key("\x82\xA0"),
                                     key("\xB1"),
                                     key("\x81\x60"),
                                     key("\x87\x40")};
  for (const KeyText& k : keys) {
    SCOPED_TRACE(k.bytes());
    std::optional<std::string> text = keyScriptLine(k);
    ASSERT_TRUE(text);
    std::string error;
    std::optional<ScriptLine> line = parseScriptLine(*text, error);
    ASSERT_TRUE(line) << *text << ": " << error;
    EXPECT_EQ(queued(*line), std::vector<KeyText>{k}) << *text;
  }
}

}  // namespace
}  // namespace karpo
