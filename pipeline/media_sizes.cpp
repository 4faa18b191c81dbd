// The page size table and its look-ups.
#include "media_sizes.h"

#include <array>
#include <cstddef>

namespace inkband {
namespace {

// Printable margins of the family, 1/100 mm (see media_sizes.h).
constexpr int32_t kSide = 300;
constexpr int32_t kTop = 300;
constexpr int32_t kBottom = 500;

// name, PWG name, width, height (1/100 mm), left, right, top, bottom margins.
// Inch sizes are converted exactly: 1 inch = 2540 hundredths of a millimetre.
constexpr std::array kMediaSizes = {
    MediaSize{"a4", "iso_a4_210x297mm", 21000, 29700, kSide, kSide, kTop, kBottom},
    MediaSize{"letter", "na_letter_8.5x11in", 21590, 27940, kSide, kSide, kTop, kBottom},
    MediaSize{"legal", "na_legal_8.5x14in", 21590, 35560, kSide, kSide, kTop, kBottom},
    MediaSize{"a3", "iso_a3_297x420mm", 29700, 42000, kSide, kSide, kTop, kBottom},
    MediaSize{"a5", "iso_a5_148x210mm", 14800, 21000, kSide, kSide, kTop, kBottom},
    MediaSize{"a6", "iso_a6_105x148mm", 10500, 14800, kSide, kSide, kTop, kBottom},
    MediaSize{"b5", "iso_b5_176x250mm", 17600, 25000, kSide, kSide, kTop, kBottom},
    MediaSize{"executive", "na_executive_7.25x10.5in", 18415, 26670, kSide, kSide, kTop, kBottom},
    MediaSize{"photo-4x6", "na_index-4x6_4x6in", 10160, 15240, kSide, kSide, kTop, kBottom},
    MediaSize{"envelope-dl", "iso_dl_110x220mm", 11000, 22000, kSide, kSide, kTop, kBottom},
};

// Every printable area is at least a centimetre each way.
constexpr bool kAreasSound = [] {
  for (const MediaSize &size : kMediaSizes) {
    if (size.width - size.left - size.right < 1000 || size.height - size.top - size.bottom < 1000)
      return false;
  }
  return true;
}();
static_assert(kAreasSound, "a page size leaves no printable area");

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const MediaSize> MediaSizes() { return kMediaSizes; }

const MediaSize *FindMediaSize(std::string_view name) {
  for (const MediaSize &size : kMediaSizes) {
    if (EqualIgnoringCase(name, size.name) || EqualIgnoringCase(name, size.pwgName)) return &size;
  }
  return nullptr;
}

int32_t HundredthsToDots(int32_t hundredthsOfMm, int32_t dpi) {
  // 1 inch = 2540 hundredths; the product stays far inside 64 bits.
  return static_cast<int32_t>(int64_t{hundredthsOfMm} * dpi / 2540);
}

}  // namespace inkband
