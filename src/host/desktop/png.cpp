// Writing PNG files with libpng's simplified interface.
#include "host/desktop/png.h"

#include <png.h>

#include <string>
#include <vector>

#include "host/desktop/file_output.h"

namespace karpo {

// Encodes 0xAARRGGBB pixels as PNG bytes in memory, and writePng passes those bytes to
// replaceFile. The pixels are first unpacked into tightly packed RGB or RGBA bytes, which libpng
// then reads. An empty result means failure, so nothing is handed to replaceFile unless the whole
// picture was encoded.
std::string encodePng(const std::uint32_t* argb, int width, int height, std::string& error, PngAlpha alpha) {
  if (width <= 0 || height <= 0 || argb == nullptr) {
    error = "no picture to write";
    return {};
  }
  const bool keepAlpha = alpha == PngAlpha::keep;
  // The cast comes first so that the product is computed in size_t and not in int.
  std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * (keepAlpha ? 4 : 3));
  png_byte* out = rgb.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    std::uint32_t pixel = argb[i];
    *out++ = static_cast<png_byte>(pixel >> 16);
    *out++ = static_cast<png_byte>(pixel >> 8);
    *out++ = static_cast<png_byte>(pixel);
    if (keepAlpha) *out++ = static_cast<png_byte>(pixel >> 24);
  }
  png_image image{};
  // libpng checks the version, and the rest of the structure must be zero before the first call.
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Made in memory (libpng asks for the size, then fills it).
  png_alloc_size_t size = 0;
  // A null buffer makes this call report the size only; the row stride of 0 means rows without
  // padding.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return {};
  }
  std::string encoded(size, '\0');
  if (png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return {};
  }
  // The second call sets size to the bytes really written, so the string ends with the PNG data.
  encoded.resize(size);
  return encoded;
}

bool writePng(const std::string& path, const std::uint32_t* argb, int width, int height, std::string& error,
              PngAlpha alpha) {
  const std::string encoded = encodePng(argb, width, height, error, alpha);
  // encodePng's reason names no file, so the path is put in front.
  if (encoded.empty()) {
    error = path + ": " + error;
    return false;
  }
  return replaceFile(path, encoded, error);
}

}  // namespace karpo
