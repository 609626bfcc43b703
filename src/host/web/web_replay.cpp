// Recordings in the page (web_replay.h).
#include "host/web/web_replay.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "host/shared/scripted_keys.h"
#include "host/web/web_page.h"

// The page's side (watch.js).
// clang-format off
// The recording "?replay=URL" names, fetched: its bytes (malloc'd, the length in *size), or 0 when
// the address names none or it could not be had (the page's status line says why).
EM_ASYNC_JS(char*, karpo_fetch_recording, (int* size), { return await Module.karpo.fetchRecording(size); });
// clang-format on

namespace karpo {

namespace {

const StringSink* running = nullptr;      // the running game's recording
const RecordingHost* recorder = nullptr;  // and its recorder
std::string lastPlayed;                   // the last game's
std::string recordingShown;               // what karpo_recording() last gave
std::optional<std::string> toWatch;

constexpr const char* kTooLarge = "it is too large for a recording";

// Why the page does not watch this recording, or nothing when it can.
std::string refusal(const std::string& text) {
  if (text.size() > kLargestRecording) return kTooLarge;
  if (const std::optional<std::string> bad = firstBadLine(text)) return *bad;
  return {};
}

}  // namespace

PageRecording::PageRecording(const StringSink& keys, const RecordingHost& recorder) {
  running = &keys;
  karpo::recorder = &recorder;
}

PageRecording::~PageRecording() {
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

std::optional<std::string> takeRecordingToWatch() { return std::exchange(toWatch, std::nullopt); }

}  // namespace karpo

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* karpo_recording() {
  karpo::recordingShown = karpo::running ? karpo::running->text() : karpo::lastPlayed;
  return karpo::recordingShown.data();
}

// The length of what karpo_recording() last gave.
EMSCRIPTEN_KEEPALIVE int karpo_recording_size() { return static_cast<int>(karpo::recordingShown.size()); }

EMSCRIPTEN_KEEPALIVE int karpo_largest_recording() { return static_cast<int>(karpo::kLargestRecording); }

EMSCRIPTEN_KEEPALIVE int karpo_recording_stopped() {
  return karpo::recorder != nullptr && karpo::recorder->stopped() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* karpo_watch(const char* bytes, int size) {
  static std::string said;
  if (size < 0 || static_cast<std::size_t>(size) > karpo::kLargestRecording) return karpo::kTooLarge;
  std::string text(bytes, static_cast<std::size_t>(std::max(size, 0)));
  said = karpo::refusal(text);
  if (!said.empty()) return said.c_str();
  karpo::toWatch = std::move(text);
  karpo::startAgainFromTitle();
  return said.c_str();
}

}  // extern "C"
