// What the test build's page adds to the bridge (page_bridge.h): stepped play for the browser tests
// and the measuring script's figures. The site players get has none of it (test_hooks.js is its
// page's side).
#pragma once

#include "host/web/page_bridge.h"

extern "C" {

// Whether the page's address has `name`.
int karpo_query_flag(const char* name);

// Stepped play (stepped_host.h): tells the page that the game waits at this game time and returns
// the next step's length.
double karpo_wait_step(double gameTime) KARPO_PAGE_WAITS(karpo_wait_step);
// How many keys the step that began gave the game.
void karpo_step_keys(int count);

}  // extern "C"
