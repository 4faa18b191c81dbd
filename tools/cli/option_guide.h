// What the print options accept and what the library makes of their codes:
// the accepted values of the checked options, the quality and media classes
// a code falls into, and the guide that --help prints.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "print_setup.h"

namespace inkband::cli {

// Resolution codes the tool accepts: 300 and 600 (8 and 16 lines a band)
// and codes the library prints at one line a band.
inline constexpr int16_t kResolutionCodes[] = {300, 360, 600, 720, 1200};
inline constexpr int16_t kOnOffCodes[] = {0, 1};  // --single-plane, --k-plane
inline constexpr int16_t kLevelModes[] = {0, 1, 2};

// "300, 360, 600, 720 or 1200"
std::string ListValues(std::span<const int16_t> values);

// "quality 10 (class 2)", "quality 7 (not a quality code: class 0, prints nothing)"
std::string DescribeQuality(int16_t quality);
// "media 51 (class 10)", "media 99 (not a media code: class 0, as media 0)"
std::string DescribeMedia(int16_t media);

// The table of quality codes, media codes by class and the ink set each
// pair selects, for --help.
std::string ClassGuide();

}  // namespace inkband::cli
