// Key scripts and the records file they carry, on the desktop: a recording read whole for watching,
// and the rule by which a script's records line meets the records file a run plays against.
#pragma once

#include <optional>
#include <string>

namespace karpo {

// The key script at `path` read whole, every rule of scripts checked (firstBadLine) and no larger than
// kLargestRecording, through the reader the headless runner reads with, so that both say the same of
// the same file. Nothing with the reason ("PATH: No such file or directory", "PATH line 3: ...") in
// `error` otherwise.
std::optional<std::string> readRecording(const std::string& path, std::string& error);

// A script's records line against the records file at `path` (the headless runner's karpo.dat,
// --replay's --records): when the file is missing, it is made with exactly `bytes` (left missing when
// there are none); when it holds exactly `bytes` the game plays on it. "" then; else, with nothing
// changed, why the script cannot be played on that file.
std::string meetScriptRecords(const std::string& path, const std::string& bytes);

}  // namespace karpo
