// Saving the picture.
#include "host/window/sdl_screenshot.h"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "display/composer.h"
#include "host/desktop/png.h"

namespace karpo {

// Names and saves screenshots: freshPictureName finds a file name not yet taken, and savePicture
// composes the display into a buffer of its own and writes that as a PNG, so window size and
// scaling play no part.
std::string freshPictureName(const std::filesystem::path& dir) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stem[64];
  std::strftime(stem, sizeof stem, "karpo-%Y%m%d-%H%M%S", &local);
  std::string name = stem;
  std::error_code ignored;
  // The first clash gives "-2", the next "-3". A failed lookup counts as not existing, which ends
  // the loop without throwing.
  for (int n = 2; std::filesystem::exists(dir / (name + ".png"), ignored); ++n)
    name = std::string(stem) + "-" + std::to_string(n);
  return name;
}

std::string savePicture(const Display& display, const TextCursorMark& cursor,
                        const std::filesystem::path& dir, const std::string& name, std::string& error) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kPagePixels));
  composeFrame(display, picture.data(), kPageWidth, cursor);
  const std::string file = (dir / (name + ".png")).string();
  if (!writePng(file, picture.data(), kPageWidth, kPageHeight, error)) return {};
  std::error_code failed;
  const auto full = std::filesystem::absolute(file, failed);
  // The picture is already written here, so a failed lookup still returns a non-empty path; empty
  // means failure.
  return failed ? file : full.string();
}

}  // namespace karpo
