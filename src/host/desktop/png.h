// Writing a picture of 0xAARRGGBB pixels as a PNG file (libpng): RGB, or RGBA keeping the alpha.
#pragma once

#include <cstdint>
#include <string>

namespace karpo {

enum class PngAlpha { drop, keep };

// The PNG file's bytes; empty with the reason in `error` when they cannot be made.
std::string encodePng(const std::uint32_t* argb, int width, int height, std::string& error,
                      PngAlpha alpha = PngAlpha::drop);

// False with the reason in `error` when the file cannot be written.
bool writePng(const std::string& path, const std::uint32_t* argb, int width, int height, std::string& error,
              PngAlpha alpha = PngAlpha::drop);

}  // namespace karpo
