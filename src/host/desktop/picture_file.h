// Pictures of the screen as the window shows it at scale 1: the composed 640 x 400 picture as PNG
// bytes, for a snapshot's screen.png and for the pictures F12 saves; and the names of F12's
// pictures and Shift+F12's moving pictures.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "display/composer.h"
#include "display/display.h"

namespace karpo {

// The composed picture, the typed line's cursor drawn as `cursor` says, as a PNG file's bytes; empty
// with the reason in `error` when they cannot be made.
std::string composedPng(const Display& display, const TextCursorMark& cursor, std::string& error);

struct SavedPicture {
  std::string name;  // "karpo-YYYYMMDD-HHMMSS", or with "-2", "-3", ...: the file's name less ".png" (".gif")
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

// "karpo-YYYYMMDD-HHMMSS" of the local time now: where the names of F12's pictures begin.
std::string pictureStem();
// `bytes` saved as a new file in `dir` named `stem` and `extension` (".gif"), with "-2", "-3", ...
// after the stem while the name is taken, as savePicture names its files.
std::optional<SavedPicture> saveNewPicture(const std::filesystem::path& dir, const std::string& stem,
                                           const std::string& extension, std::string_view bytes,
                                           std::string& error);

}  // namespace karpo
