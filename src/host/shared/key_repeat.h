// The pace of a held key on the desktop: the X server's own autorepeat, which the window passes on
// as it comes (the first repeat 660 ms after the press, then 25 a second). A host that repeats a key
// itself (the page's touch pad) keeps this pace, so holding a direction walks as fast as holding a
// cursor key does.
#pragma once

namespace karpo {

inline constexpr int kKeyRepeatDelayMs = 660;
inline constexpr int kKeyRepeatIntervalMs = 40;

}  // namespace karpo
