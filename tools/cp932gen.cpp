// Reads code page 932 out of glibc's iconv at build time and writes the conversion tables compiled
// into karpo, so that every build of the game converts Shift-JIS alike, whatever C library it runs on:
//   karpo_cp932gen <out.cpp>
// Decoding: every single byte and every lead/trail pair to its one Unicode character. Encoding:
// every Unicode scalar value that has a form, with the form iconv chooses (where several codes decode
// to one character, the one it writes back).
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kNone = 0xFFFF;  // no character (U+FFFF itself has no form in code page 932)

std::string utf8Of(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The whole input converted, or false when iconv refuses any of it.
bool convert(iconv_t cd, const std::string& in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[64];
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = buffer;
  std::size_t dstLeft = sizeof buffer;
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
  out.assign(buffer, sizeof buffer - dstLeft);
  return true;
}

// The one UTF-32 character of a UTF-8 text, or kNone when it holds anything else.
std::uint32_t onlyCharacter(const std::string& utf8) {
  const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  if (n == 1 && b[0] < 0x80) return b[0];
  if (n == 2 && (b[0] & 0xE0) == 0xC0) return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
  if (n == 3 && (b[0] & 0xF0) == 0xE0) return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
  if (n == 4 && (b[0] & 0xF8) == 0xF0)
    return (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
  return kNone;
}

bool isLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A Unicode character and the code iconv writes for it.
struct Form {
  std::uint32_t cp;
  std::uint16_t code;  // one byte as 0x00XX, a pair as lead << 8 | trail
};

// Each single byte's character, kNone for the lead bytes and the bytes with none.
std::vector<std::uint32_t> decodeSingles(iconv_t decoder) {
  std::vector<std::uint32_t> single(256, kNone);
  for (unsigned b = 0; b < 256; ++b) {
    if (isLead(b)) continue;
    std::string out;
    if (convert(decoder, std::string(1, static_cast<char>(b)), out)) single[b] = onlyCharacter(out);
  }
  return single;
}

// Pairs: lead bytes in order, trail bytes 0x40..0xFC (0x7F included, it decodes to nothing).
std::vector<std::uint32_t> decodePairs(iconv_t decoder) {
  std::vector<std::uint32_t> pairs;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLead(lead)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      std::string out;
      std::uint32_t cp = kNone;
      if (trail != 0x7F &&
          convert(decoder, std::string{static_cast<char>(lead), static_cast<char>(trail)}, out))
        cp = onlyCharacter(out);
      pairs.push_back(cp);
    }
  }
  return pairs;
}

// Every Unicode scalar value's form, as iconv's encoder writes it; false (said on stderr) when
// U+FFFF has one, since the tables mark gaps with it.
bool encodeForms(iconv_t encoder, std::vector<Form>& forms) {
  for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string out;
    if (!convert(encoder, utf8Of(cp), out) || out.size() > 2) continue;
    // iconv writes nothing at all for some characters (the language tags): 0xFFFF says so.
    std::uint16_t code = 0xFFFF;
    if (out.size() == 1) code = static_cast<unsigned char>(out[0]);
    if (out.size() == 2)
      code = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                        static_cast<unsigned char>(out[1]));
    if (cp == kNone) {
      std::fprintf(stderr, "karpo_cp932gen: U+FFFF has a form; the table cannot mark gaps\n");
      return false;
    }
    forms.push_back({cp, code});
  }
  return true;
}

// The forms as the program makes them (display/cp932_table.h) are each decoded character at its
// first code: the forms iconv's encoder has otherwise, and the characters it has none for.
void formsBeyondDecoding(const std::vector<std::uint32_t>& single, const std::vector<std::uint32_t>& pairs,
                         const std::vector<Form>& forms, std::vector<Form>& changes,
                         std::vector<std::uint32_t>& none) {
  std::map<std::uint32_t, std::uint16_t> first;
  for (unsigned b = 0; b < 256; ++b)
    if (single[b] != kNone) first.emplace(single[b], static_cast<std::uint16_t>(b));
  std::vector<unsigned> leads;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
    if (isLead(lead)) leads.push_back(lead);
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i] != kNone)
      first.emplace(pairs[i], static_cast<std::uint16_t>(leads[i / 189] << 8 | (0x40 + i % 189)));
  std::map<std::uint32_t, std::uint16_t> wanted;
  for (const Form& form : forms) wanted.emplace(form.cp, form.code);
  for (const Form& form : forms) {
    const auto it = first.find(form.cp);
    if (it == first.end() || it->second != form.code) changes.push_back(form);
  }
  for (const auto& [cp, code] : first)
    if (!wanted.contains(cp)) none.push_back(cp);
}

void writeTables(FILE* f, const std::vector<std::uint32_t>& single, const std::vector<std::uint32_t>& pairs,
                 const std::vector<Form>& changes, const std::vector<std::uint32_t>& none) {
  std::fprintf(f, "// Made by karpo_cp932gen from glibc's iconv: do not edit.\n");
  std::fprintf(f, "#include \"display/cp932_table.h\"\n\nnamespace karpo::cp932 {\n\n");
  std::fprintf(f, "const std::uint16_t kSingle[256] = {");
  for (unsigned b = 0; b < 256; ++b) std::fprintf(f, "%s0x%X,", b % 16 ? "" : "\n", single[b]);
  // Each pair's character as the difference from the one before (modulo 2^16): runs of characters
  // in order, as the kana and many symbols are, become runs of ones, which compress well.
  std::fprintf(f, "\n};\n\nconst std::uint16_t kPairSteps[kLeadCount * kTrailCount] = {");
  for (std::size_t i = 0; i < pairs.size(); ++i)
    std::fprintf(f, "%s0x%X,", i % 16 ? "" : "\n", (pairs[i] - (i ? pairs[i - 1] : 0)) & 0xFFFFu);
  std::fprintf(f, "\n};\n\nconst std::size_t kFormChangeCount = %zu;\nconst Form kFormChanges[%zu] = {",
               changes.size(), std::max<std::size_t>(changes.size(), 1));
  for (std::size_t i = 0; i < changes.size(); ++i)
    std::fprintf(f, "%s{0x%X,0x%X},", i % 8 ? "" : "\n", changes[i].cp, changes[i].code);
  std::fprintf(f, "\n};\n\nconst std::size_t kNoFormCount = %zu;\nconst std::uint32_t kNoForm[%zu] = {",
               none.size(), std::max<std::size_t>(none.size(), 1));
  for (std::size_t i = 0; i < none.size(); ++i) std::fprintf(f, "%s0x%X,", i % 8 ? "" : "\n", none[i]);
  std::fprintf(f, "\n};\n\n}  // namespace karpo::cp932\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: karpo_cp932gen OUT.cpp\n");
    return 2;
  }
  iconv_t decoder = iconv_open("UTF-8", "CP932");
  iconv_t encoder = iconv_open("CP932", "UTF-8");
  if (decoder == reinterpret_cast<iconv_t>(-1) || encoder == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "karpo_cp932gen: this iconv has no CP932\n");
    return 1;
  }

  const std::vector<std::uint32_t> single = decodeSingles(decoder);
  const std::vector<std::uint32_t> pairs = decodePairs(decoder);
  for (std::uint32_t cp : single)
    if (cp > 0xFFFF) return std::fprintf(stderr, "karpo_cp932gen: a byte beyond the BMP\n"), 1;
  for (std::uint32_t cp : pairs)
    if (cp > 0xFFFF) return std::fprintf(stderr, "karpo_cp932gen: a pair beyond the BMP\n"), 1;
  std::vector<Form> forms;
  if (!encodeForms(encoder, forms)) return 1;
  iconv_close(decoder);
  iconv_close(encoder);

  std::vector<Form> changes;
  std::vector<std::uint32_t> none;
  formsBeyondDecoding(single, pairs, forms, changes, none);
  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  writeTables(f, single, pairs, changes, none);
  std::fprintf(
      stderr,
      "karpo_cp932gen: %zu forms, %zu of them not a character's first code, %zu characters with none\n",
      forms.size(), changes.size(), none.size());
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
