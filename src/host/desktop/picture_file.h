// Pictures of the screen as the window shows it at scale 1: the composed 640 x 400 picture as PNG
// bytes, for a snapshot's screen.png and for the pictures F12 saves.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "display/composer.h"
#include "display/display.h"

namespace karpo {

// The composed picture, the typed line's cursor drawn as `cursor` says, as a PNG file's bytes; empty
// with the reason in `error` when they cannot be made.
std::string composedPng(const Display& display, const TextCursorMark& cursor, std::string& error);

struct SavedPicture {
  std::string name;  // "karpo-YYYYMMDD-HHMMSS", or with "-2", "-3", ...: the file's name less ".png"
  std::string path;  // the file's full path
};

// F12: the composed picture saved as a new file in `dir` (empty: the current directory), named from
// the local time now, with "-2", "-3", ... added while the name is taken. The name is chosen and
// the file made in one step, so two windows saving in the same second never take the same name.
// Nothing, with the reason in `error`, when it cannot be saved.
std::optional<SavedPicture> savePicture(const Display& display, const TextCursorMark& cursor,
                                        const std::filesystem::path& dir, std::string& error);
// The same under the name `stem` (".png" added; "-2", "-3", ... while it is taken).
std::optional<SavedPicture> savePictureNamed(const Display& display, const TextCursorMark& cursor,
                                             const std::filesystem::path& dir, const std::string& stem,
                                             std::string& error);

}  // namespace karpo
