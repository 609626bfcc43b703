// Recordings in the page (web_replay.h).
#include "host/web/web_replay.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/shared/scripted_keys.h"
#include "host/web/page_bridge.h"
#include "host/web/web_page.h"

namespace karpo {

namespace {

// Keeps pointers to the running game's recording and one slot for a recording to watch.
// PageRecording sets the pointers and, when it ends, copies the text into lastPlayed, which
// recordingSoFar then returns. Fetched or handed-in text must pass refusal before it enters
// toWatch, and takeRecordingToWatch empties that slot.
const StringSink* running = nullptr;      // the running game's recording
const RecordingHost* recorder = nullptr;  // and its recorder
std::string lastPlayed;                   // the last game's
std::optional<std::string> toWatch;
bool stopSaid = false;  // by the running game's recording

// Why the page does not watch this recording, or nothing when it can.
std::string refusal(const std::string& text) {
  // Exactly kLargestRecording bytes still pass; a larger text is refused before its lines are
  // checked.
  if (text.size() > kLargestRecording) return kRecordingTooLarge;
  if (const std::optional<std::string> bad = firstBadLine(text)) return *bad;
  return {};
}

}  // namespace

PageRecording::PageRecording(const StringSink& keys, const RecordingHost& recorder) {
  running = &keys;
  karpo::recorder = &recorder;
  stopSaid = false;
}

PageRecording::~PageRecording() {
  // Copied before the pointer is cleared; the sink must outlive this object.
  lastPlayed = running->text();
  running = nullptr;
  recorder = nullptr;
}

void fetchAddressedRecording() {
  int size = 0;
  char* bytes = karpo_fetch_recording(&size);
  if (bytes == nullptr) return;
  std::string text(bytes, static_cast<std::size_t>(size));
  std::free(bytes);
  if (const std::string why = refusal(text); !why.empty()) {
    sayOnPage(("The recording in the address cannot be watched: " + why + ".").c_str());
    return;
  }
  toWatch = std::move(text);
}

void sayIfRecordingStopped() {
  if (stopSaid || recorder == nullptr || !recorder->stopped()) return;
  stopSaid = true;
  // The shift turns bytes into whole MiB: 3145728 >> 20 is 3.
  sayOnPage(("The recording has reached its largest size (" + std::to_string(kLargestRecording >> 20) +
             " MiB): the rest of this game is not recorded. The game goes on.")
                .c_str());
}

// A plain move would leave the optional engaged; the exchange makes a second call return nothing.
std::optional<std::string> takeRecordingToWatch() { return std::exchange(toWatch, std::nullopt); }

std::string recordingSoFar() { return running ? running->text() : lastPlayed; }

bool recordingStopped() { return recorder != nullptr && recorder->stopped(); }

std::string watchRecording(std::string text) {
  std::string said = refusal(text);
  if (!said.empty()) return said;
  // Stored before the restart is asked for, so the next game can find it.
  toWatch = std::move(text);
  startAgainFromTitle();
  return said;
}

}  // namespace karpo
