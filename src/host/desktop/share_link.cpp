// A recording in a link, see share_link.h.
#include "host/desktop/share_link.h"

// The input zlib reads is never written.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "host/desktop/exit_status.h"
#include "host/desktop/key_script_files.h"
#include "host/shared/printable.h"
#include "host/shared/scripted_keys.h"

namespace karpo {

namespace {

// A character's position is the six-bit value it stands for ("A" is 0, "_" is 63). The encoder
// indexes this string and the decoder builds its reverse table from it, so reordering it would
// make links already handed out unreadable.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every three bytes become four characters. One byte left over gives two characters and two give
// three, with no padding, which is the length reserved: (1 x 4 + 2) / 3 = 2, (2 x 4 + 2) / 3 = 3.
std::string encodeBase64Url(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[group >> shift & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (left == 2) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    // The missing low bytes of the group are zero, so the unused bits of the last character are
    // zero too; decodeBase64Url insists on that.
    for (std::size_t k = 0; k <= left; ++k) out += kAlphabet[group >> (18 - 6 * k) & 63];
  }
  return out;
}

// The bytes base64url `text` stands for in its one form; nothing, with the reason, otherwise.
std::optional<std::string> decodeBase64Url(std::string_view text, std::string& error) {
  std::array<int, 256> value{};
  value.fill(-1);
  for (std::size_t k = 0; k < kAlphabet.size(); ++k) value[static_cast<std::uint8_t>(kAlphabet[k])] = int(k);
  // One character beyond whole groups of four carries six bits, too few for a byte, so no encoder
  // output has this length.
  if (text.size() % 4 == 1) {
    error = "it is damaged: cut short or lengthened";
    return std::nullopt;
  }
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;  // bits in `bits` not yet written out
  for (std::size_t k = 0; k < text.size(); ++k) {
    const int v = value[static_cast<std::uint8_t>(text[k])];
    if (v < 0) {
      // Counted from 1 after the "#", mark included: the first character of the data is number 8.
      error = "it is damaged: character " + std::to_string(k + kFragmentMark.size() + 1) +
              " is none a link's recording is written in";
      return std::nullopt;
    }
    // At most six bits wait here before a character adds six more, so the mask drops only bits
    // already written out.
    bits = (bits << 6 | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>(bits >> held & 0xFF);
    }
  }
  // The last character's bits past the last whole byte are never set by a writer.
  if ((bits & ((1U << held) - 1)) != 0) {
    error = "it is damaged: its last character is none a writer makes";
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::size_t largestLinkedRecording() { return kLargestRecording; }

std::size_t longestFragment() {
  // The 4 is the CRC-32 behind the deflated bytes; the rest is the unpadded base64url length,
  // rounded up.
  return kFragmentMark.size() + ((compressBound(kLargestRecording) + 4) * 4 + 2) / 3;
}

std::string fragmentFor(std::string_view recording) {
  std::string deflated(compressBound(recording.size()), '\0');
  uLongf size = deflated.size();
  // With room for compressBound's bytes only a lack of memory fails, told as the standard library
  // tells it.
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                reinterpret_cast<const Bytef*>(recording.data()), recording.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::bad_alloc();
  // compress2 has lowered `size` to the bytes it really wrote; the unused tail must go before the
  // CRC is taken and appended.
  deflated.resize(size);
  const uLong check = crc32(0, reinterpret_cast<const Bytef*>(deflated.data()), static_cast<uInt>(size));
  for (int shift = 24; shift >= 0; shift -= 8) deflated += static_cast<char>(check >> shift & 0xFF);
  return std::string(kFragmentMark) + encodeBase64Url(deflated);
}

std::string linkFor(std::string_view site, std::string_view fragment) {
  return std::string(site.substr(0, site.find('#'))) + "#" + std::string(fragment);
}

bool looksLikeLink(std::string_view argument) {
  return argument.find('#') != std::string_view::npos || argument.starts_with(kFragmentMark);
}

// The checks run from cheap to costly: mark, length, alphabet, CRC, and only then inflating. Each
// failure returns with its own reason in `error`, while running out of memory throws instead.
std::optional<std::string> recordingInLink(std::string_view link, std::string& error) {
  std::string_view fragment = link;
  if (const std::size_t hash = link.find('#'); hash != std::string_view::npos)
    fragment.remove_prefix(hash + 1);
  if (!fragment.starts_with(kFragmentMark)) {
    error =
        "it holds no recording of karpo (a recording's link goes on \"#" + std::string(kFragmentMark) + "\")";
    return std::nullopt;
  }
  if (fragment.size() > longestFragment()) {
    error = "it is longer than a recording's link can be (" + std::to_string(longestFragment()) +
            " characters after the \"#\")";
    return std::nullopt;
  }
  fragment.remove_prefix(kFragmentMark.size());
  std::optional<std::string> deflated = decodeBase64Url(fragment, error);
  if (!deflated) return std::nullopt;
  // Without four bytes for the CRC, the subtraction below would wrap round.
  if (deflated->size() < 4) {
    error = "it is damaged: cut short";
    return std::nullopt;
  }
  uLong held = 0;
  for (std::size_t k = deflated->size() - 4; k < deflated->size(); ++k)
    held = held << 8 | static_cast<std::uint8_t>((*deflated)[k]);
  deflated->resize(deflated->size() - 4);
  if (crc32(0, reinterpret_cast<const Bytef*>(deflated->data()), static_cast<uInt>(deflated->size())) !=
      held) {
    error = "it is damaged: cut short or altered (its check does not hold)";
    return std::nullopt;
  }

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  // Frees zlib's state on every way out, including an exception from growing `recording`.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, inflateEnd);
  stream.next_in = reinterpret_cast<const Bytef*>(deflated->data());
  stream.avail_in = static_cast<uInt>(deflated->size());
  // Inflated a piece at a time, and never past one byte more than the largest recording: a short
  // fragment may stand for any amount of bytes.
  std::string recording;
  int result = Z_OK;
  for (;;) {
    const std::size_t at = recording.size();
    if (at > kLargestRecording) break;
    // Never zero, since `at` is at most the limit here; the extra byte lets an oversized recording
    // show itself.
    const std::size_t piece = std::min<std::size_t>(64 << 10, kLargestRecording + 1 - at);
    recording.resize(at + piece);
    stream.next_out = reinterpret_cast<Bytef*>(recording.data() + at);
    stream.avail_out = static_cast<uInt>(piece);
    result = inflate(&stream, Z_NO_FLUSH);
    recording.resize(at + piece - stream.avail_out);
    // Z_OK means there may be more. The stream's end, damage, and input that runs out early
    // (Z_BUF_ERROR once no progress is possible) all leave the loop.
    if (result != Z_OK) break;
  }
  // Tested before `result`, because stopping at the limit can leave Z_OK there, which would
  // otherwise be reported as damage.
  if (recording.size() > kLargestRecording) {
    error = "it holds more than a recording can (" + std::to_string(kLargestRecording >> 20) + " MiB)";
    return std::nullopt;
  }
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  // Z_STREAM_END comes only after zlib's own checksum has matched; input still unread means
  // something follows the stream.
  if (result != Z_STREAM_END || stream.avail_in != 0) {
    error = "it is damaged: cut short or altered";
    return std::nullopt;
  }
  return recording;
}

std::optional<std::string> readRecordingOrLink(const std::string& argument, std::string& error) {
  // An existing file wins, so a recording with "#" in its name can still be opened. With `ec`, a
  // failed lookup counts as no file instead of throwing.
  if (std::error_code ec; !looksLikeLink(argument) || std::filesystem::exists(argument, ec))
    return readRecording(argument, error);
  std::optional<std::string> text = recordingInLink(argument, error);
  if (!text) {
    error = "--replay: the link is refused: " + error;
    return std::nullopt;
  }
  if (const std::optional<std::string> bad = firstBadLine(*text)) {
    error = "--replay: the link's recording is refused: " + *bad;
    return std::nullopt;
  }
  return text;
}

int runShare(const ShareOptions& options) {
  std::string error;
  const std::optional<std::string> text = readRecording(options.recordingFile, error);
  // A link that the page would refuse is not made.
  if (!text) {
    sayOnStderr("--share: " + error);
    return kExitUsage;
  }
  const std::string fragment = fragmentFor(*text);
  const std::string out = (options.site.empty() ? fragment : linkFor(options.site, fragment)) + "\n";
  const bool written = std::fputs(out.c_str(), stdout) >= 0;
  // The flush comes first so that it runs even after a failed fputs; buffered output may meet its
  // write error only here.
  if (std::fflush(stdout) == 0 && written) return kExitQuit;
  sayOnStderr(std::string("standard output: ") + std::strerror(errno));
  return kExitFailure;
}

}  // namespace karpo
