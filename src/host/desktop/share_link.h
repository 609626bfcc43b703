// A recording in a link: the page's address, "#", then the fragment
//
//     karpo1.DATA
//
// DATA is written in base64url (RFC 4648 section 5) without padding, and holds the key script in
// zlib's format (RFC 1950: deflate at zlib's default level, window, memory level and strategy, which
// is what the browser's CompressionStream("deflate") makes, with the Adler-32 of the script at its
// end), then the CRC-32 of those bytes, most significant byte first. The CRC is what refuses a
// changed link: deflate leaves bits that no inflater reads (the last byte's padding, code lengths
// no code uses), so a change there gives back the same script and passes zlib's own check, but never
// the CRC's: a change to one character is a burst of at most six bits, and the CRC-32 sees every
// burst of up to 32. The fragment never reaches a web server: the page reads it itself. It is read
// strictly: a character outside the alphabet, a length no base64url has, bits set where none are
// written, a CRC that does not hold, or a stream cut short, failing zlib's check or followed by
// anything, and the recording is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/desktop/options.h"

namespace karpo {

// What every fragment of a recording begins with: its kind and the form of its data.
inline constexpr std::string_view kFragmentMark = "karpo1.";

// The largest recording a link holds; a fragment that inflates to more is refused there, before
// the rest of it is inflated.
std::size_t largestLinkedRecording();

// The longest fragment largestLinkedRecording() bytes can give: a longer one is refused before
// anything of it is decoded.
std::size_t longestFragment();

// The fragment that holds `recording`.
std::string fragmentFor(std::string_view recording);

// The link to `site` that holds `fragment`: whatever `site` has from a "#" on is dropped.
std::string linkFor(std::string_view site, std::string_view fragment);

// Whether `argument` is meant as a link or a fragment rather than a file name: it holds a "#" or
// begins with kFragmentMark.
bool looksLikeLink(std::string_view argument);

// The recording a link (the part after its first "#") or a fragment holds; nothing, with the reason
// in words in `error`, when it holds none whole.
std::optional<std::string> recordingInLink(std::string_view link, std::string& error);

// A recording to watch, named by `argument`: the file of that name read whole (readRecording), or
// when there is none and `argument` looksLikeLink, the recording of the link or fragment; every
// rule of scripts checked. Nothing, with the reason in `error`, otherwise.
std::optional<std::string> readRecordingOrLink(const std::string& argument, std::string& error);

// karpo --share FILE [--site URL]: the fragment (or the link) on standard output; the exit status.
int runShare(const ShareOptions& options);

}  // namespace karpo
