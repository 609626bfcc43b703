// Writing a whole file so that it is never seen half written: the bytes go to a temporary file
// beside it, which then takes the file's name. A failure (a full disk, say) leaves the file as it
// was, or missing, and no temporary file behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace karpo {

// False with "PATH: reason" (the system's words) in `error` when the file cannot be written. The new
// file has the permission bits `mode` when given (those of the file it replaces, say), else those
// of any new file (0666 less the umask).
bool replaceFile(const std::filesystem::path& path, std::string_view content, std::string& error,
                 int mode = -1);

}  // namespace karpo
