// A key script's sink with room for so many bytes, as a disk that fills up: a write that does not
// fit keeps what fits and fails. Room 0 is a file that takes nothing more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "host/shared/key_script_writer.h"

namespace karpo::test {

struct FillingSink : ScriptSink {
  explicit FillingSink(std::size_t bytes = std::numeric_limits<std::size_t>::max()) : room(bytes) {}
  bool write(std::string_view more) override {
    const std::size_t taken = std::min(room, more.size());
    text.append(more.substr(0, taken));
    room -= taken;
    return taken == more.size();
  }
  std::size_t room;
  std::string text;
};

}  // namespace karpo::test
