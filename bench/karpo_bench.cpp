// How fast the display's hot paths are: the composer on a busy frame next to a plain copy of the
// same number of bytes, and the single-pixel and block operations the pictures and the walk use.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/composer.h"
#include "display/composer_detail.h"
#include "display/display.h"
#include "display/shift_jis.h"

namespace karpo {
namespace {

constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kPagePixels) * 4;

// Both pages full of varied indices, every text cell filled with single- and double-byte characters.
Display& busyDisplay() {
  static Display d = [] {
    Display display;
    std::mt19937 gen(7);
    display.selectPages(0, 0);
    for (int p = 1; p >= 0; --p) {
      display.selectPages(p, 0);
      for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) display.setPixel(x, y, static_cast<int>(gen() % 16));
    }
    display.applyStandardPalette();
    const std::string pieces[] = {
        sjis("ジャンケン"), sjis("ｶﾙﾎﾟ"), sjis("勝率  =  "), "Gu Choki Pa ", sjis("トータル"),
        sjis("　勝ち！"),   "12345"};
    for (int row = 1; row <= kTextRows; ++row) {
      std::string line;
      while (line.size() < kTextColumns) line += pieces[gen() % std::size(pieces)];
      // Cut on a character boundary so the row ends inside the grid.
      std::size_t cut = 0;
      for (std::size_t i = 0; i < line.size();) {
        const std::size_t width = isSjisLeadByte(static_cast<std::uint8_t>(line[i])) ? 2 : 1;
        if (i + width > kTextColumns) break;
        i += width;
        cut = i;
      }
      line.resize(cut);
      line.resize(kTextColumns, '*');
      display.setTextColour(static_cast<int>(gen() % 7) + 1);
      display.moveCursor(row, 1);
      display.printText(line);
    }
    return display;
  }();
  return d;
}

void BM_ComposeBusyFrame(benchmark::State& state) {
  const Display& d = busyDisplay();
  std::vector<std::uint32_t> out(kPagePixels);
  for (auto _ : state) {
    composeFrame(d, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_ComposeBusyFrame);

// Each of the composer's ways on the same frame (composeFrame takes the widest this processor has).
void BM_ComposeBusyFrameOnPath(benchmark::State& state) {
  const auto path = static_cast<detail::ComposerPath>(state.range(0));
  if (!detail::composerPathAvailable(path)) {
    state.SkipWithError("this processor lacks the instructions");
    return;
  }
  const Display& d = busyDisplay();
  std::vector<std::uint32_t> out(kPagePixels);
  for (auto _ : state) {
    detail::composeFrameWith(d, out.data(), kPageWidth, path);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
  static const char* const names[] = {"plain", "ssse3", "avx2"};
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_ComposeBusyFrameOnPath)
    ->Arg(static_cast<int>(detail::ComposerPath::plain))
    ->Arg(static_cast<int>(detail::ComposerPath::ssse3))
    ->Arg(static_cast<int>(detail::ComposerPath::avx2));

// One pass of a floor as the window sees it: the figure and two enemies each taken off their place
// and put 5 pixels on (a block stamped twice, its exclusive-or undoing the first), then only the
// tiles that changed recomposed into the kept frame.
void BM_ComposeFloorStep(benchmark::State& state) {
  Display d = busyDisplay();
  std::vector<std::uint32_t> kept(kPagePixels);
  composeFrame(d, kept.data());
  d.clearChangedTiles();
  const BlockImage figure = d.captureBlock(0, 0, 23, 23);
  int i = 0;
  std::int64_t tiles = 0;
  for (auto _ : state) {
    for (int who = 0; who < 3; ++who) {
      const int x = 40 + who * 180 + (i % 60) * 5, y = 60 + who * 90;
      d.stampBlock(x, y, figure);
      d.stampBlock(x + 5, y, figure);
    }
    ++i;
    for (std::uint32_t row : d.changedTiles().rows) tiles += __builtin_popcount(row);
    composeChanged(d, d.changedTiles(), kept.data());
    d.clearChangedTiles();
    benchmark::DoNotOptimize(kept.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(tiles / std::max<std::int64_t>(1, state.iterations())) + " tiles");
}
BENCHMARK(BM_ComposeFloorStep);

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> in(kPagePixels, 0xFF123456u), out(kPagePixels);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kFrameBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_MemcpyFrame);

void BM_SetPixel(benchmark::State& state) {
  Display d;
  d.selectPages(0, 0);
  int i = 0;
  for (auto _ : state) {
    d.setPixel(i % 700 - 30, (i / 700) % 420 - 10, i & 15);
    ++i;
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_SetPixel);

void BM_ReadPixel(benchmark::State& state) {
  const Display& d = busyDisplay();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.readPixel(i % 700 - 30, (i / 700) % 420 - 10));
    ++i;
  }
}
BENCHMARK(BM_ReadPixel);

void BM_StampBlock24(benchmark::State& state) {
  Display d;
  d.selectPages(0, 0);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) d.setPixel(x, y, (x * 3 + y) & 15);
  const BlockImage figure = d.captureBlock(0, 0, 23, 23);
  int i = 0;
  for (auto _ : state) {
    d.stampBlock(100 + (i & 63) * 4, 120, figure);
    ++i;
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_StampBlock24);

// The game turns its UTF-8 texts into Shift-JIS each time it writes them.
void BM_SjisGameText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sjis("勝率  =   "));
}
BENCHMARK(BM_SjisGameText);

}  // namespace
}  // namespace karpo

BENCHMARK_MAIN();
