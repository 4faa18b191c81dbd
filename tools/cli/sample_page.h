// The built-in sample page that `inkband` prints when it is given no image:
// a title and rows of text, a ramp for every ink, a photo-like gradient and
// blank stretches that the printer passes over with band skips.
#pragma once

#include "row_printing.h"

namespace inkband::cli {

constexpr int kSampleWidth = 1200;   // pixels: 2 inches at 600 dpi
constexpr int kSampleHeight = 1440;  // lines: 2.4 inches at 600 dpi

// A CMYK image of kSampleWidth x kSampleHeight pixels, 8-bit ink amounts.
MemoryImage MakeSamplePage();

}  // namespace inkband::cli
