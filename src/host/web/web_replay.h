// Recordings in the page: every game's keys recorded as `karpo --record` writes them (the page's
// "download recording" gives the running game's, or the last one's), and a recording to watch, from
// the page's "watch a recording" or "?replay=URL" in its address (a file of the same site). The page
// asks for these through page_bridge.cpp.
#pragma once

#include <optional>
#include <string>

#include "host/shared/key_script_writer.h"
#include "host/shared/recording_host.h"

namespace karpo {

// Why the page refuses a recording larger than kLargestRecording (scripted_keys.h).
inline constexpr const char* kRecordingTooLarge = "it is too large for a recording";

// While it lives, `keys` holds the running game's recording; after, what it holds is kept as the
// last game's.
class PageRecording {
 public:
  PageRecording(const StringSink& keys, const RecordingHost& recorder);
  ~PageRecording();
  PageRecording(const PageRecording&) = delete;
  PageRecording& operator=(const PageRecording&) = delete;
};

// "?replay=URL": the recording is fetched before the first game, which watches it when every line
// is understood; the page's status line says why not otherwise.
void fetchAddressedRecording();

// Once the running game's recording has stopped at its largest size, the page's status line says so,
// once in the game (the game goes on). Called as the page's events are taken.
void sayIfRecordingStopped();

// The recording the next game watches, once.
std::optional<std::string> takeRecordingToWatch();

// The key script of the game running or last played.
std::string recordingSoFar();

// Whether the running game's recording has reached kLargestRecording and stopped (the game goes on),
// for the page to say so.
bool recordingStopped();

// A recording to watch: "" when taken (the running game gives way to one that watches it, as a load
// of records makes it), else why not, nothing changed.
std::string watchRecording(std::string text);

}  // namespace karpo
