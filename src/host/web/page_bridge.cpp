// The page's one bridge with the game (page_bridge.h): what the game says to the page, then what the
// page asks of it.
#include "host/web/page_bridge.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/shared/controls.h"
#include "host/shared/key_repeat.h"
#include "host/shared/picture_layout.h"
#include "host/shared/scripted_keys.h"
#include "host/web/web_keys.h"
#include "host/web/web_page.h"
#include "host/web/web_platform.h"
#include "host/web/web_records.h"
#include "host/web/web_replay.h"

// ---------------------------------------------------------------- what the game says to the page
// The JavaScript inside stays as written.
// clang-format off

EM_JS(int, karpo_next_event,
      (int* key, char* text, int textCapacity, int* alt, int* shift, int* numLock, int* repeat, double* arrived),
      {
        const e = Module.karpo.events[0];
        if (!e) return 0;
        if (e.pad !== undefined) return 2;
        Module.karpo.events.shift();
        HEAP32[key >> 2] = e.key || 0;
        stringToUTF8(e.text || "", text, textCapacity);
        HEAP32[alt >> 2] = e.alt ? 1 : 0;
        HEAP32[shift >> 2] = e.shift ? 1 : 0;
        HEAP32[numLock >> 2] = e.numLock ? 1 : 0;
        HEAP32[repeat >> 2] = e.repeat ? 1 : 0;
        HEAPF64[arrived >> 3] = e.t;
        return 1;
      });
EM_JS(void, karpo_next_pad_event, (int* pad, int* buttons, double* axes, double* arrived), {
  const e = Module.karpo.events.shift();
  HEAP32[pad >> 2] = e.pad;
  HEAP32[buttons >> 2] = e.buttons;
  for (let i = 0; i < 4; ++i) HEAPF64[(axes >> 3) + i] = e.axes[i] || 0;
  HEAPF64[arrived >> 3] = e.t;
});
EM_JS(void, karpo_read_pads, (), { Module.karpo.readPads(); });
EM_ASYNC_JS(void, karpo_sleep_until_event, (double ms), { await Module.karpo.sleepUntilEvent(ms); });
EM_JS(int, karpo_page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(void, karpo_local_time, (int* out), {
  const d = new Date();
  HEAP32[out >> 2] = d.getHours();
  HEAP32[(out >> 2) + 1] = d.getMinutes();
  HEAP32[(out >> 2) + 2] = Math.min(d.getSeconds(), 59);
  HEAP32[(out >> 2) + 3] = Math.floor(d.getMilliseconds() / 10);
});

EM_JS(void, karpo_put_picture, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.karpo.putPicture(rgba, width, height, x, y, w, h);
});
// Where the picture goes on the page: the whole repeats of its columns and rows, its size on the
// screen, and whether the browser smooths the repeated picture down to it (karpo_layout's answer).
EM_JS(void, karpo_place_picture, (int columnRepeat, int rowRepeat, int width, int height, int smooth), {
  Module.karpo.placePicture({columnRepeat, rowRepeat, width, height, smooth : smooth != 0});
});
EM_JS(void, karpo_toggle_fullscreen, (), { Module.karpo.toggleFullscreen(); });
EM_JS(void, karpo_toggle_aspect, (), { Module.karpo.toggleAspect(); });
EM_JS(void, karpo_toggle_scaling, (), { Module.karpo.toggleScaling(); });

EM_JS(int, karpo_query_value, (const char* name, char* out, int capacity), {
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (v === null) return 0;
  stringToUTF8(v, out, capacity);
  return 1;
});
EM_JS(void, karpo_status, (const char* text), { Module.karpo.status(UTF8ToString(text)); });
EM_JS(void, karpo_name_line, (int shown), { Module.karpo.nameLine(shown !== 0); });
EM_JS(void, karpo_game_started, (), { Module.karpo.gameStarted(); });
EM_JS(void, karpo_game_ended, (int status, const char* message), {
  Module.karpo.gameEnded(status, UTF8ToString(message));
});
EM_ASYNC_JS(void, karpo_wait_play_again, (), { await Module.karpo.playAgainAsked(); });
EM_JS(void, karpo_start_again, (), { Module.karpo.startAgain(); });

EM_JS(int, karpo_storage_keys, (), { return Module.karpo.storage.listKeys(); });
EM_JS(int, karpo_storage_key, (int i, char* out, int capacity), {
  const key = Module.karpo.storage.listed[i];
  stringToUTF8(key, out, capacity);
  return lengthBytesUTF8(key);
});
EM_JS(int, karpo_storage_get, (const char* key, char* out, int capacity), {
  const value = Module.karpo.storage.get(UTF8ToString(key));
  if (value === null) return -1;
  stringToUTF8(value, out, capacity);
  return lengthBytesUTF8(value);
});
EM_ASYNC_JS(int, karpo_storage_put, (const char* key, const char* lock, const char* value, int waitMs), {
  return await Module.karpo.storage.put(UTF8ToString(key), UTF8ToString(lock), UTF8ToString(value), waitMs);
});
EM_JS(int, karpo_storage_set, (const char* key, const char* value), {
  return Module.karpo.storage.set(UTF8ToString(key), UTF8ToString(value));
});
EM_JS(int, karpo_storage_replace, (const char* keys, const char* entries), {
  const lines = (text) => text === "" ? [] : text.split("\n");
  return Module.karpo.storage.replace(lines(UTF8ToString(keys)),
                                      lines(UTF8ToString(entries)).map((line) => line.split("\t")));
});

EM_ASYNC_JS(char*, karpo_fetch_recording, (int* size), { return await Module.karpo.fetchRecording(size); });
EM_JS(void, karpo_replay_changed, (int watching, int paused, double speed, int ended, const char* words), {
  Module.karpo.replayChanged({watching : watching != 0, paused : paused != 0, speed, ended : ended != 0},
                             UTF8ToString(words));
});
EM_JS(void, karpo_replay_snapshot, (const char* name), { Module.karpo.replaySnapshot(UTF8ToString(name)); });

// clang-format on

// ---------------------------------------------------------------- what the page asks of the game

extern "C" {

// ---- keys
// A key press's key (the hosts' HostKey, as a number), by its key code: 0 (`other`) a key that types
// (it comes as text). The page queues the number, and the game takes it back in karpo_next_event.
EMSCRIPTEN_KEEPALIVE int karpo_page_key(const char* code) {
  return static_cast<int>(karpo::hostKeyOfCode(code));
}

// Whether the browser keeps this key too (its function keys), though it is the game's: `key` as
// karpo_page_key gives it.
EMSCRIPTEN_KEEPALIVE int karpo_browser_keeps(int key) {
  return karpo::browserKeepsKey(static_cast<karpo::HostKey>(key)) ? 1 : 0;
}

// The pace of a held key: 0 the first repeat's delay, 1 the interval after it, in milliseconds (for
// the touch pad's held keys).
// The player's keys and pad buttons: the page's settings' lines (`key.ACTION = KEY`, `pad.BUTTON =
// ACTION`, one a line), read as karpo.conf's are, for this game and the next. The answer: a sentence a
// line for each line not taken (not understood, or a key given to two actions), "" when all are.
EMSCRIPTEN_KEEPALIVE const char* karpo_set_controls(const char* lines) {
  static std::string said;
  said = karpo::takeControlLines(lines);
  return said.c_str();
}

// The names the settings' lines take, for the page's settings panel: the actions, then the pad's
// buttons, each list joined by ", " and the two by a new line.
EMSCRIPTEN_KEEPALIVE const char* karpo_control_names() {
  static std::string names;
  names = karpo::actionNames() + "\n";
  for (int b = 0; b < karpo::kPadButtons; ++b)
    names += std::string(b ? ", " : "") + std::string(karpo::padButtonName(static_cast<karpo::PadButton>(b)));
  return names.c_str();
}

EMSCRIPTEN_KEEPALIVE int karpo_key_repeat_ms(int which) {
  return which == 0 ? karpo::kKeyRepeatDelayMs : karpo::kKeyRepeatIntervalMs;
}

// ---- the picture
// Where the picture goes in a space of width x height screen pixels, as the window places it; the
// answer goes to the page's placePicture.
EMSCRIPTEN_KEEPALIVE void karpo_layout(int width, int height, int fourThree, int fit) {
  const karpo::PictureLayout layout =
      karpo::layoutPicture(width, height, fourThree ? karpo::Aspect::fourThree : karpo::Aspect::square,
                           fit ? karpo::Scaling::fit : karpo::Scaling::integer);
  karpo_place_picture(layout.scale, layout.rowRepeat, layout.width, layout.height, layout.smooth ? 1 : 0);
}

// ---- from one game to the next (web_page.h)
// The tab is going away: the chosen player's slot written at once, as "q" would write it. A Stored,
// or 0 when there is nothing to write.
EMSCRIPTEN_KEEPALIVE int karpo_save_now() { return karpo::keepPlayerSlotNow(); }

// Records were loaded: the running game ends at its next wait without writing its player's slot
// over them. 1 when a game was running, 0 when none was (the next one reads the new records).
EMSCRIPTEN_KEEPALIVE int karpo_restart() { return karpo::endForNewRecords() ? 1 : 0; }

// ---- the records (web_records.h)
// The records as one karpo.dat: the bytes are at karpo_records_file(), karpo_records_file_size()
// of them, until the next call.
namespace {
std::vector<std::uint8_t> recordsFile;
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* karpo_records_file() {
  recordsFile = karpo::recordsAsFile();
  return recordsFile.data();
}
EMSCRIPTEN_KEEPALIVE int karpo_records_file_size() { return static_cast<int>(recordsFile.size()); }

// The largest karpo.dat there is (nine slots): the page refuses a larger file by its size, before it
// reads it into the game's memory.
EMSCRIPTEN_KEEPALIVE int karpo_largest_records_file() { return static_cast<int>(karpo::kLargestRecordsFile); }

// A karpo.dat the player loaded, `size` bytes at `bytes`: the page's line on what was done.
EMSCRIPTEN_KEEPALIVE const char* karpo_load_records(const std::uint8_t* bytes, int size) {
  static std::string said;
  said = karpo::loadRecordsFile(
      std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(std::max(size, 0))));
  return said.c_str();
}

// ---- recordings (web_replay.h)
// The key script of the game running or last played: at karpo_recording(), karpo_recording_size()
// bytes of it, until the next call.
namespace {
std::string recordingShown;
}
EMSCRIPTEN_KEEPALIVE const char* karpo_recording() {
  recordingShown = karpo::recordingSoFar();
  return recordingShown.data();
}
EMSCRIPTEN_KEEPALIVE int karpo_recording_size() { return static_cast<int>(recordingShown.size()); }

// The largest recording the page takes, for the page to refuse a larger file before it reads it.
EMSCRIPTEN_KEEPALIVE int karpo_largest_recording() { return static_cast<int>(karpo::kLargestRecording); }

// 1 once the running game's recording has reached the largest and stopped (the game goes on), for
// the page to say so; else 0.
EMSCRIPTEN_KEEPALIVE int karpo_recording_stopped() { return karpo::recordingStopped() ? 1 : 0; }

// A recording to watch: "" when taken (the running game gives way to one that watches it), else why
// not, nothing changed.
EMSCRIPTEN_KEEPALIVE const char* karpo_watch(const char* bytes, int size) {
  static std::string said;
  if (size < 0 || static_cast<std::size_t>(size) > karpo::kLargestRecording) {
    said = karpo::kRecordingTooLarge;
  } else {
    said = karpo::watchRecording(std::string(bytes, static_cast<std::size_t>(std::max(size, 0))));
  }
  return said.c_str();
}

}  // extern "C"
