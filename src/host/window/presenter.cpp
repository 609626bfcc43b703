// Choosing the way the picture reaches the window.
#include "host/window/presenter.h"

#include <filesystem>
#include <system_error>

#include "host/window/presenter_makers.h"

namespace karpo {

PresenterKind choosePresenter(const PresenterFacts& facts) {
  switch (facts.choice) {
    case RendererChoice::gpu: return PresenterKind::renderer;
    case RendererChoice::software: return PresenterKind::surface;
    case RendererChoice::automatic: break;
  }
  // Tested before the video driver and the device, so a named render driver gets a renderer even
  // on x11 with no graphics device.
  if (facts.renderDriverGiven) return PresenterKind::renderer;
  // Only these video drivers have a framebuffer of their own; elsewhere (Wayland, macOS) SDL 2 would
  // put a renderer behind the window surface anyway.
  if (facts.videoDriver != "x11" && facts.videoDriver != "windows") return PresenterKind::renderer;
  return facts.gpuDevice ? PresenterKind::rendererUnlessSoftware : PresenterKind::surface;
}

bool drawsInSoftware(std::string_view rendererName, std::string_view glRenderer) {
  if (rendererName == "software") return true;
  // Searched for anywhere in the text, because GL_RENDERER may carry more than the rasterizer's
  // name.
  for (std::string_view rasterizer : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (glRenderer.find(rasterizer) != std::string_view::npos) return true;
  return false;
}

bool haveGpuDevice() {
#if defined(__linux__)
  std::error_code ec;
  // With the error code passed, a /dev/dri that cannot be opened gives an empty range instead of
  // an exception, and the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 can match only at the start: card0 and renderD128 count, by-path does
    // not.
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
#else
  return true;
#endif
}

std::unique_ptr<Presenter> makePresenter(SDL_Window* window, RendererChoice choice, std::string& error) {
  PresenterFacts facts;
  facts.choice = choice;
  const char* driver = SDL_GetCurrentVideoDriver();
  facts.videoDriver = driver != nullptr ? driver : "";
  const char* renderDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  facts.renderDriverGiven = renderDriver != nullptr && *renderDriver != '\0';
  // The device directory is read only for the automatic choice; for the other two choosePresenter
  // returns before it looks at this fact.
  facts.gpuDevice = choice != RendererChoice::automatic || haveGpuDevice();
  std::unique_ptr<Presenter> presenter;
  switch (choosePresenter(facts)) {
    case PresenterKind::renderer: return makeRenderer(window, false, error);
    case PresenterKind::rendererUnlessSoftware:
      presenter = makeRenderer(window, true, error);
      if (presenter) return presenter;
      // A null renderer is not final here: the surface is tried next.
      break;
    case PresenterKind::surface: break;
  }
  presenter = makeSurface(window, error);
  if (presenter) return presenter;
  // A video driver without a framebuffer of its own: a renderer after all.
  std::string surfaceError = error;
  // This time a software rasterizer is accepted, so it can succeed where the hardware-only attempt
  // gave nothing. The surface's reason was copied first because this call gets the same error
  // string. On success error may still hold that reason, so callers must test the pointer.
  presenter = makeRenderer(window, false, error);
  if (!presenter) error = surfaceError + "; " + error;
  return presenter;
}

}  // namespace karpo
