// Recordings in the page: every game's keys recorded as `karpo --record` writes them (the page's
// "download recording" gives the running game's, or the last one's), and a recording to watch, from
// the page's "watch a recording" or "?replay=URL" in its address (a file of the same site).
//
// The page calls into the game while it sleeps (web_page.h says how):
//   karpo_recording(), karpo_recording_size()   the key script of the game running or last played
//   karpo_watch(bytes, size)                    a recording to watch: "" when taken (the running
//                                               game gives way to one that watches it, as a load of
//                                               records makes it), else why not, nothing changed
//   karpo_largest_recording()                   kLargestRecording (scripted_keys.h), for the page
//                                               to refuse a larger file before it reads it
//   karpo_recording_stopped()                   1 once the running game's recording has reached
//                                               kLargestRecording and stopped (the game goes on),
//                                               for the page to say so; else 0
#pragma once

#include <optional>
#include <string>

#include "host/shared/key_script_writer.h"
#include "host/shared/recording_host.h"

namespace karpo {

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

// The recording the next game watches, once.
std::optional<std::string> takeRecordingToWatch();

}  // namespace karpo
