// Paths given on the command line, checked against each other, and where a path's links lead.
#pragma once

#include <filesystem>
#include <string>

namespace karpo {

// True when `a` and `b` name one file however they are spelled: the same file now (through
// symbolic or hard links too), or, while either is missing, the same place once every symbolic
// link on the way is followed.
bool namesSameFile(const std::string& a, const std::string& b);

// `path` with the symbolic links at its end followed, also when they lead nowhere yet; the path
// itself when it is no link. At most 40 links, so links that go round in a circle end somewhere.
std::filesystem::path followLinks(std::filesystem::path path);

}  // namespace karpo
