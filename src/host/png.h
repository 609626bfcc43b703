// Writing a picture of 0xAARRGGBB pixels as an RGB PNG file (libpng).
#pragma once

#include <cstdint>
#include <string>

namespace karpo {

// False with the reason in `error` when the file cannot be written.
bool writePng(const std::string& path, const std::uint32_t* argb, int width, int height,
              std::string& error);

}  // namespace karpo
