// A recording's link on arbitrary input. The first byte chooses what the rest is:
//   even: a link or fragment as a player might paste one: it is refused with a reason, or it gives
//         a recording no larger than the largest, whose own fragment gives it back again;
//   odd:  a recording: its fragment gives it back byte for byte, and the fragment changed at one
//         character (the place and the character from the input) gives nothing back.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/desktop/share_link.h"
#include "support/fuzz_support.h"

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace karpo;
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  if (data[0] % 2 == 0) {
    const std::optional<std::string> recording = recordingInLink(input, error);
    if (!recording) {
      KARPO_FUZZ_CHECK(!error.empty(), "a link refused without a reason");
      return 0;
    }
    KARPO_FUZZ_CHECK(recording->size() <= largestLinkedRecording(), "a link larger than a recording");
    KARPO_FUZZ_CHECK(recordingInLink(fragmentFor(*recording), error) == recording, error);
    return 0;
  }
  if (input.size() > largestLinkedRecording()) return 0;
  const std::string fragment = fragmentFor(input);
  KARPO_FUZZ_CHECK(fragment.size() <= longestFragment(), "a fragment longer than the longest");
  KARPO_FUZZ_CHECK(recordingInLink(fragment, error) == input, error);
  // One character of the data changed, chosen by the recording's own bytes.
  const std::size_t at =
      kFragmentMark.size() + (input.size() * 7919 + data[0]) % (fragment.size() - kFragmentMark.size());
  std::string changed = fragment;
  const std::size_t now = kAlphabet.find(changed[at]);
  changed[at] = kAlphabet[(now + 1 + data[0] % 63) % kAlphabet.size()];
  KARPO_FUZZ_CHECK(!recordingInLink(changed, error),
                   "a changed fragment at " + std::to_string(at) + " still plays");
  return 0;
}
