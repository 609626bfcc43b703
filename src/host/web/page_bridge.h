// The page's one bridge with the game: every call between them is here and in page_bridge.cpp, and
// on the page's side in bridge.js (Module.karpo, whole).
//
// What the game says to the page (each a function of Module.karpo, or the browser itself) is
// declared below. What the page asks of the game are the exports of page_bridge.cpp (Module._karpo_*),
// which the page calls while the game sleeps (Asyncify has unwound its stack into the browser's event
// loop, so the game's state stands between two steps of its own). The codes both sides read are
// page_codes.h. The test build adds test_bridge.h's.
#pragma once

#include <emscripten/em_macros.h>

#include <cstdint>

#include "host/web/page_codes.h"

// A function of the page's that the game waits for (EM_ASYNC_JS): its import is named apart.
#define KARPO_PAGE_WAITS(name) EM_IMPORT(__asyncjs__##name)

extern "C" {

// ---------------------------------------------------------------- keys and time
// The oldest event the page has taken and the game not: 1 and its fields, or 0 when there is none.
// A key press has its key (karpo_page_key's answer) in `key`; typed text has 0 there and the text in
// `text`. A pad's state comes in the same queue: 2 while it is the oldest, for karpo_next_pad_event.
int karpo_next_event(int* key, char* text, int textCapacity, int* alt, int* shift, int* numLock, int* repeat,
                     double* arrived);
// The oldest event, a pad's (gamepad.js): the pad's number, its buttons pressed (bit n the standard
// layout's button n; -1: the pad is gone) and its four axes.
void karpo_next_pad_event(int* pad, int* buttons, double* axes, double* arrived);
// The pads read now, when one is connected and the page is shown; what changed is queued.
void karpo_read_pads();
// Sleeps until an event comes (a key, the tab hidden or shown again), or this long at most (less
// than 0: no limit).
void karpo_sleep_until_event(double ms) KARPO_PAGE_WAITS(karpo_sleep_until_event);
int karpo_page_hidden();
// The local time of day: hours, minutes, seconds, hundredths.
void karpo_local_time(int* out);

// ---------------------------------------------------------------- the picture
// Puts the rectangle x, y, w, h of the picture (RGBA bytes, `width` x `height`) on the canvas.
void karpo_put_picture(const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h);
// The window's own keys, as the page has them.
void karpo_toggle_fullscreen();
void karpo_toggle_aspect();
void karpo_toggle_scaling();

// ---------------------------------------------------------------- the page around the game
// The page's address: the value of `name` in it (into `out`; 0 when it has none).
int karpo_query_value(const char* name, char* out, int capacity);
// A line in the page's status: the page's own news (records, recordings) and the game's words for
// the player (a character it refused, a recording it cannot watch on).
void karpo_status(const char* text);
// Whether the game's name line takes typing now.
void karpo_name_line(int shown);
// A game starts; a game ended (`status` an Ended, with the failure's message).
void karpo_game_started();
void karpo_game_ended(int status, const char* message);
// Waits until the player asks for another game.
void karpo_wait_play_again() KARPO_PAGE_WAITS(karpo_wait_play_again);
// The page ends the running game (or the wait after one) and starts a new one from the title.
void karpo_start_again();

// ---------------------------------------------------------------- the records in the browser's storage
// A key or a value is handed back through `out`; the return is its whole length in bytes (more
// than `capacity`: it did not fit), -1 for no entry. Writes answer a Stored.
int karpo_storage_keys();
int karpo_storage_key(int i, char* out, int capacity);
int karpo_storage_get(const char* key, char* out, int capacity);
// Waits for the entry's lock up to waitMs.
int karpo_storage_put(const char* key, const char* lock, const char* value, int waitMs)
    KARPO_PAGE_WAITS(karpo_storage_put);
// Kept before this returns, with no lock.
int karpo_storage_set(const char* key, const char* value);
// The entries of `keys` (one a line) replaced by `entries` (a key and its value a line, a tab
// between) in one go: kept, noRoom (nothing changed) or failed (no storage for this page).
int karpo_storage_replace(const char* keys, const char* entries);

// ---------------------------------------------------------------- recordings
// The recording "?replay=URL" names, fetched: its bytes (malloc'd, the length in *size), or 0 when
// the address names none or it could not be had (the page's status line says why).
char* karpo_fetch_recording(int* size) KARPO_PAGE_WAITS(karpo_fetch_recording);
// A recording watched: how it stands, and the game's words for it; a snapshot line's picture shown.
void karpo_replay_changed(int watching, int paused, double speed, int ended, const char* words);
void karpo_replay_snapshot(const char* name);

}  // extern "C"
