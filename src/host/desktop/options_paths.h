// Paths given on the command line, checked against each other.
#pragma once

#include <string>

namespace karpo {

// True when `a` and `b` name one file however they are spelled: the same file now (through
// symbolic or hard links too), or, while either is missing, the same place once every symbolic
// link on the way is followed.
bool namesSameFile(const std::string& a, const std::string& b);

}  // namespace karpo
