// F12: the 640 x 400 picture as the game composed it, saved as a PNG.
#pragma once

#include <filesystem>
#include <string>

#include "display/composer.h"
#include "display/display.h"

namespace karpo {

// "karpo-YYYYMMDD-HHMMSS" from the local time now, with "-2", "-3", ... added while a file of
// that name with ".png" already exists in `dir` (empty: the current directory).
std::string freshPictureName(const std::filesystem::path& dir = {});

// Composes the display's picture and writes it to NAME.png in `dir` (empty: the current
// directory). Returns the file's full path, or an empty text with the reason in `error`.
std::string savePicture(const Display& display, const TextCursorMark& cursor,
                        const std::filesystem::path& dir, const std::string& name, std::string& error);

}  // namespace karpo
