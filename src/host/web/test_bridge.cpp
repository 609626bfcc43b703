// What the test build's page adds to the bridge (test_bridge.h), then what it asks of the game.
#include "host/web/test_bridge.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "display/composer_detail.h"
#include "host/web/web_page.h"

// clang-format off
EM_JS(int, karpo_query_flag, (const char* name), {
  return new URLSearchParams(location.search).has(UTF8ToString(name)) ? 1 : 0;
});
EM_ASYNC_JS(double, karpo_wait_step, (double gameTime), { return await Module.karpo.nextStep(gameTime); });
EM_JS(void, karpo_step_keys, (int count), { Module.karpo.stepKeys(count); });
// clang-format on

extern "C" {

// ---- measuring (tools/measure_web.sh)
// The game time so far.
EMSCRIPTEN_KEEPALIVE double karpo_game_time() {
  const karpo::RealTimeHost* host = karpo::runningHost();
  return host ? static_cast<double>(host->gameTime()) : 0;
}

// Milliseconds that composing the current picture `frames` times takes on the composer's plain path
// (0) or its SIMD path (1).
EMSCRIPTEN_KEEPALIVE double karpo_compose_ms(int simd, int frames) {
  karpo::RealTimeHost* host = karpo::runningHost();
  if (!host) return -1;
  static std::vector<std::uint32_t> out(karpo::kPagePixels);
  const auto path = simd ? karpo::detail::ComposerPath::ssse3 : karpo::detail::ComposerPath::plain;
  const double start = emscripten_get_now();
  for (int i = 0; i < frames; ++i)
    karpo::detail::composeFrameWith(host->display(), out.data(), karpo::kPageWidth, path);
  return emscripten_get_now() - start;
}

}  // extern "C"
