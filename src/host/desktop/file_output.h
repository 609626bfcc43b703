// Writing a whole file so that it is never seen half written: the bytes go to a temporary file
// beside it, which then takes the file's name. A failure (a full disk, say) leaves the file as it
// was, or missing, and no temporary file behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace karpo {

// False with "PATH: reason" (the system's words) in `error` when the file cannot be written.
bool replaceFile(const std::filesystem::path& path, std::string_view content, std::string& error);

}  // namespace karpo
