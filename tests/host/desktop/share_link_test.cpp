// A recording in a link: made and read back whole; a link changed at any one character, cut short,
// of another kind, too long, or inflating past what a recording can be is refused, and nothing of
// it is given to play.
#define ZLIB_CONST
#include <zlib.h>

#include <gtest/gtest.h>

#include <string_view>

#include "host/desktop/share_link.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// A whole five-floor game, as the browser test plays it.
std::string wholeGame() { return test::readFile(std::string(KARPO_SOURCE_DIR) + "/tests/web/play.keys"); }

// `bytes` in base64url without padding, as a fragment writes its data.
std::string base64Url(std::string_view bytes) {
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : bytes) {
    bits = bits << 8 | static_cast<std::uint8_t>(c);
    held += 8;
    while (held >= 6) {
      held -= 6;
      out += kAlphabet[bits >> held & 63];
    }
  }
  if (held > 0) out += kAlphabet[bits << (6 - held) & 63];
  return out;
}

// A fragment holding `deflated` as a writer makes it: the bytes, then their CRC-32.
std::string fragmentHolding(std::string deflated) {
  const uLong check =
      crc32(0, reinterpret_cast<const Bytef*>(deflated.data()), static_cast<uInt>(deflated.size()));
  for (int shift = 24; shift >= 0; shift -= 8) deflated += static_cast<char>(check >> shift & 0xFF);
  return std::string(kFragmentMark) + base64Url(deflated);
}

// `count` zero bytes deflated in zlib's format, made a piece at a time.
std::string deflatedZeros(std::size_t count) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  for (std::size_t left = count;;) {
    const std::size_t piece = std::min(left, zeros.size());
    left -= piece;
    s.next_in = reinterpret_cast<const Bytef*>(zeros.data());
    s.avail_in = static_cast<uInt>(piece);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      s.next_out = reinterpret_cast<Bytef*>(buffer);
      s.avail_out = sizeof buffer;
      result = deflate(&s, flush);
      out.append(buffer, sizeof buffer - s.avail_out);
    } while (s.avail_out == 0);
    if (result == Z_STREAM_END) break;
  }
  deflateEnd(&s);
  return out;
}

TEST(ShareLink, ARecordingComesBackWholeFromItsFragmentAndItsLink) {
  const std::string game = wholeGame();
  ASSERT_GT(game.size(), 5000u);
  const std::string largest(largestLinkedRecording(), 'w');
  const std::string everyByte = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
  }();
  for (const std::string* recording : {&game, &largest, &everyByte}) {
    const std::string fragment = fragmentFor(*recording);
    ASSERT_EQ(fragment.rfind(kFragmentMark, 0), 0u);
    for (const std::string& link :
         {fragment, linkFor("https://example.org/karpo/", fragment),
          linkFor("https://example.org/karpo/index.html?x=1#karpo1.old", fragment)}) {
      EXPECT_TRUE(looksLikeLink(link));
      std::string error;
      const std::optional<std::string> back = recordingInLink(link, error);
      ASSERT_TRUE(back) << error << " " << recording->size();
      EXPECT_TRUE(*back == *recording) << recording->size();
    }
  }
  // A site's own fragment gives way to the recording's.
  EXPECT_EQ(linkFor("https://example.org/k/#top", "karpo1.AA"), "https://example.org/k/#karpo1.AA");
  EXPECT_EQ(linkFor("https://example.org/k/", "karpo1.AA"), "https://example.org/k/#karpo1.AA");
  EXPECT_FALSE(looksLikeLink("game.keys"));
  EXPECT_FALSE(looksLikeLink("/tmp/karpo1/game.keys"));
}

// The browser's CompressionStream("deflate") makes zlib's default stream, and the CRC-32 of it
// follows: the page and --share agree on these bytes.
TEST(ShareLink, TheFragmentIsZlibsDefaultStreamInBase64Url) {
  // clang-format off
  const std::pair<std::string, std::string> known[] = {
      {"press q\n", "karpo1.eJwrKEotLlYo5AIADlsCyWNzGHg"},
      {"", "karpo1.eJwDAAAAAAHDbAs8"},
  };
  // clang-format on
  for (const auto& [recording, fragment] : known) EXPECT_EQ(fragmentFor(recording), fragment);
}

TEST(ShareLink, AFragmentChangedAtAnyOneCharacterIsRefused) {
  const std::string fragment = fragmentFor(wholeGame());
  // Every other character of the alphabet, and some a link may hold that base64url has not.
  const std::string others = std::string(kAlphabet) + "=+/.~%#";
  int tried = 0;
  for (std::size_t at = 0; at < fragment.size(); ++at) {
    for (const char c : others) {
      if (c == fragment[at]) continue;
      std::string changed = fragment;
      changed[at] = c;
      std::string error;
      const std::optional<std::string> back = recordingInLink(changed, error);
      ASSERT_FALSE(back) << "character " << at << " made '" << c << "' still plays";
      ASSERT_FALSE(error.empty());
      ++tried;
    }
  }
  EXPECT_GT(tried, 60 * 1000);
}

TEST(ShareLink, AFragmentCutShortOrLengthenedIsRefused) {
  const std::string fragment = fragmentFor(wholeGame());
  for (std::size_t length = 0; length < fragment.size(); ++length) {
    std::string error;
    EXPECT_FALSE(recordingInLink(fragment.substr(0, length), error)) << length;
    EXPECT_FALSE(error.empty()) << length;
  }
  for (const std::string more : {"A", "AA", "AAAA", "_", "Zm9v"}) {
    std::string error;
    EXPECT_FALSE(recordingInLink(fragment + more, error)) << more;
    EXPECT_NE(error.find("damaged"), std::string::npos) << more << ": " << error;
  }
}

TEST(ShareLink, AFragmentOfAnotherKindIsRefusedInWords) {
  const std::string data = fragmentFor("press q\n").substr(kFragmentMark.size());
  const std::string foreigns[] = {"",
                                  "#",
                                  "top",
                                  "karpo2." + data,
                                  "Karpo1." + data,
                                  data,
                                  "https://example.org/#section-2",
                                  "https://example.org/#"};
  for (const std::string& foreign : foreigns) {
    std::string error;
    EXPECT_FALSE(recordingInLink(foreign, error)) << foreign;
    EXPECT_NE(error.find("no recording of karpo"), std::string::npos) << foreign << ": " << error;
  }
}

TEST(ShareLink, AFragmentInflatingPastARecordingIsStoppedThere) {
  struct Case {
    std::size_t bytes;
    bool taken;
  };
  // The most deflate can stand for in the longest fragment: a thousand times the largest recording.
  const std::size_t bomb = ((longestFragment() - kFragmentMark.size()) * 3 / 4 - 4) * 1000;
  for (const Case& c :
       {Case{largestLinkedRecording(), true}, Case{largestLinkedRecording() + 1, false}, Case{bomb, false}}) {
    const std::string fragment = fragmentHolding(deflatedZeros(c.bytes));
    ASSERT_LE(fragment.size(), longestFragment()) << c.bytes;
    std::string error;
    const std::optional<std::string> back = recordingInLink(fragment, error);
    EXPECT_EQ(back.has_value(), c.taken) << c.bytes << ": " << error;
    if (back) {
      EXPECT_EQ(back->size(), c.bytes);
    } else {
      EXPECT_NE(error.find("more than a recording"), std::string::npos) << c.bytes << ": " << error;
    }
  }
}

TEST(ShareLink, AFragmentLongerThanAnyRecordingCanGiveIsRefusedBeforeItIsDecoded) {
  // What the largest recording, deflated as badly as zlib ever does, and its check give in base64url.
  EXPECT_EQ(longestFragment(),
            kFragmentMark.size() + ((compressBound(largestLinkedRecording()) + 4) * 4 + 2) / 3);
  for (const char filler : {'A', '!'}) {  // '!' is no base64url: the length is judged first
    const std::string fragment =
        std::string(kFragmentMark) + std::string(longestFragment() + 1 - kFragmentMark.size(), filler);
    std::string error;
    EXPECT_FALSE(recordingInLink(fragment, error));
    EXPECT_NE(error.find("longer than a recording's link can be"), std::string::npos) << error;
  }
}

// The real program: karpo --share prints the fragment, or with --site the link, and makes none of
// a file the page would refuse.
TEST(ShareCommand, PrintsTheFragmentOrTheLinkOfARecording) {
  test::TempDir dir;
  const std::string game = wholeGame();
  test::writeFile(dir.path() / "game.keys", game);
  test::RunResult run = test::runKarpo({"--share", "game.keys"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, fragmentFor(game) + "\n");
  std::string error;
  EXPECT_EQ(recordingInLink(run.out.substr(0, run.out.size() - 1), error), game) << error;

  run = test::runKarpo({"--share", "game.keys", "--site", "https://example.org/karpo/?a=1#old"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "https://example.org/karpo/?a=1#" + fragmentFor(game) + "\n");

  test::writeFile(dir.path() / "bad.keys", "press q\npress nothing\n");
  struct Refused {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Refused refused[] = {
      {{"--share", "bad.keys"}, 2, "karpo: --share: bad.keys line 2: "},
      {{"--share", "missing.keys"}, 2, "karpo: --share: the key script cannot be read: missing.keys: "},
      {{"--share", "."}, 2, "karpo: --share: the key script cannot be read: "},
  };
  for (const Refused& r : refused) {
    run = test::runKarpo(r.args, dir.path());
    EXPECT_EQ(run.status, r.status) << r.args[1];
    EXPECT_EQ(run.out, "") << r.args[1];
    EXPECT_EQ(run.err.substr(0, r.err.size()), r.err) << r.args[1];
  }
  // --replay refuses a damaged link before any window is opened.
  std::string damaged = linkFor("https://example.org/karpo/", fragmentFor(game));
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  for (const std::string& link : {damaged, std::string("https://example.org/karpo/#karpo2.AAAA")}) {
    run = test::runKarpo({"--replay", link}, dir.path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("karpo: --replay: the link is refused: it ", 0), 0u) << run.err;
  }
  test::StandardStreams full;
  full.outputFile = "/dev/full";
  run = test::runKarpo({"--share", "game.keys"}, dir.path(), "", full);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "karpo: standard output: No space left on device\n");
}

}  // namespace
}  // namespace karpo
