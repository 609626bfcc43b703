// Code page 932's pairs and forms, made from the tables the build wrote.
#include <algorithm>
#include <array>
#include <vector>

#include "display/cp932_table.h"

namespace karpo::cp932 {

namespace {

std::vector<Form> makeForms() {
  std::vector<Form> forms;
  forms.reserve(256 + kLeadCount * kTrailCount);
  // Every code in order; a stable sort keeps each character's first code first.
  for (unsigned b = 0; b < 256; ++b)
    if (kSingle[b] != kNoCharacter) forms.push_back({kSingle[b], static_cast<std::uint16_t>(b)});
  int lead = 0x81;
  for (int l = 0; l < kLeadCount; ++l, lead = lead == 0x9F ? 0xE0 : lead + 1)
    for (int t = 0; t < kTrailCount; ++t)
      if (const std::uint16_t cp = pairs()[l * kTrailCount + t]; cp != kNoCharacter)
        forms.push_back({cp, static_cast<std::uint16_t>(lead << 8 | (0x40 + t))});
  const auto byCharacter = [](const Form& a, const Form& b) { return a.codePoint < b.codePoint; };
  std::stable_sort(forms.begin(), forms.end(), byCharacter);
  forms.erase(std::unique(forms.begin(), forms.end(),
                          [](const Form& a, const Form& b) { return a.codePoint == b.codePoint; }),
              forms.end());
  // The encoder's differences: characters with no form go, changed and added forms replace.
  std::erase_if(forms, [&byCharacter](const Form& f) {
    return std::binary_search(kNoForm, kNoForm + kNoFormCount, f.codePoint) ||
           std::binary_search(kFormChanges, kFormChanges + kFormChangeCount, f, byCharacter);
  });
  forms.insert(forms.end(), kFormChanges, kFormChanges + kFormChangeCount);
  std::sort(forms.begin(), forms.end(), byCharacter);
  return forms;
}

}  // namespace

const std::uint16_t* pairs() {
  static const std::array<std::uint16_t, kLeadCount* kTrailCount> all = [] {
    std::array<std::uint16_t, kLeadCount * kTrailCount> out{};
    std::uint16_t cp = 0;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = cp = static_cast<std::uint16_t>(cp + kPairSteps[i]);
    return out;
  }();
  return all.data();
}

std::span<const Form> forms() {
  static const std::vector<Form> all = makeForms();
  return all;
}

}  // namespace karpo::cp932
