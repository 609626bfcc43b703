// Pictures of the screen, see picture_file.h.
#include "host/desktop/picture_file.h"

#include <ctime>
#include <system_error>
#include <vector>

#include "host/desktop/file_output.h"
#include "host/desktop/png.h"

namespace karpo {

// Turns the display into PNG bytes and puts finished bytes into a new file. savePicture takes its
// stem from the clock and passes it to savePictureNamed, which composes and encodes before
// saveNewPicture is called, so a failed encoding creates no file. Failure travels up as an empty
// result, the reason left in `error`.
std::string composedPng(const Display& display, const TextCursorMark& cursor, std::string& error) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kPagePixels));
  composeFrame(display, picture.data(), kPageWidth, cursor);
  return encodePng(picture.data(), kPageWidth, kPageHeight, error);
}

std::string pictureStem() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stem[64];
  std::strftime(stem, sizeof stem, "karpo-%Y%m%d-%H%M%S", &local);
  return stem;
}

std::optional<SavedPicture> savePicture(const Display& display, const TextCursorMark& cursor,
                                        const std::filesystem::path& dir, std::string& error) {
  return savePictureNamed(display, cursor, dir, pictureStem(), error);
}

std::optional<SavedPicture> savePictureNamed(const Display& display, const TextCursorMark& cursor,
                                             const std::filesystem::path& dir, const std::string& stem,
                                             std::string& error) {
  const std::string png = composedPng(display, cursor, error);
  if (png.empty()) return std::nullopt;
  return saveNewPicture(dir, stem, ".png", png, error);
}

std::optional<SavedPicture> saveNewPicture(const std::filesystem::path& dir, const std::string& stem,
                                           const std::string& extension, std::string_view bytes,
                                           std::string& error) {
  // The naming rule is handed over instead of one name: stem "a" with ".png" gives "a.png" for 1
  // and "a-2.png" for 2.
  const auto name = [&](int n) { return stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension; };
  const std::optional<std::filesystem::path> file = writeNewFile(dir, name, bytes, error);
  if (!file) return std::nullopt;
  SavedPicture saved{file->stem().string(), file->string()};
  // The file is already written here, so a failure to make its path absolute does not fail the
  // save: `path` then stays as writeNewFile returned it.
  std::error_code failed;
  const std::filesystem::path full = std::filesystem::absolute(*file, failed);
  if (!failed) saved.path = full.string();
  return saved;
}

}  // namespace karpo
