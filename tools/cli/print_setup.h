// The print parameters the tool sends, and what the library makes of them:
// the ink set, its planes, their depths, three-level flags and split maps,
// learnt from the library's page format (inkband_page.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "inkband.h"
#include "inkband_page.h"

namespace inkband::cli {

// The print-parameter fields the tool fills in; every other byte of the
// record stays 0. The defaults (quality 10 on media 0 at 600 dpi) give ink
// set 3, C M Y K, with three-level C and M and 1-bit Y and K, 16 lines a band.
struct PrintOptions {
  int16_t quality = 10;
  int16_t media = 0;
  int16_t resolution = 600;  // 300: 8 lines a band, 600: 16, anything else: 1
  int16_t singlePlane = 0;   // 1 asks for the one-plane (K) set
  int16_t kPlane = 0;        // 1 asks for the set whose fourth plane is k
  int16_t levelMode = 0;     // 1 or 2: three-level C and M at quality 5
};

PrintParams MakePrintParams(const PrintOptions &options, int16_t lineWidth);

enum class Ink : uint8_t { kCyan, kMagenta, kYellow, kBlack };

// One plane as the tool renders it (input planes) or as the stream carries
// it (output planes).
struct PlaneFormat {
  uint8_t letter = 0;  // as in the plane list: 'C', 'k', 0xC3 ...
  Ink ink = Ink::kBlack;
  bool light = false;    // a light ink: letters c, m, k (bit 7 aside)
  bool second = false;   // bit 7 set: the second plane of its colour (eight-plane set)
  int bits = 1;          // bits per pixel: 1, 2 or 4
  bool ternary = false;  // three levels, sent five pixels a byte as base-3 digits
  int maxLevel = 1;      // highest level: 1, 3, 15; 2 for three-level planes;
                         // the accepted maximum for eight-plane input planes
};

constexpr int kMaxPlanes = INKBAND_PAGE_MAX_PLANES;

struct PrintSetup {
  PrintOptions options;
  int16_t inkSet = 0;    // 1, 3, 4, 5 or 7
  int inputPlanes = 0;   // planes the tool renders and submits
  int outputPlanes = 0;  // planes in the stream
  std::array<PlaneFormat, kMaxPlanes> input{};
  std::array<PlaneFormat, kMaxPlanes> output{};
  // Eight-plane set: how output plane j is made from an input plane; zero
  // for the other sets.
  std::array<InkbandSplitMap, kMaxPlanes> split{};
};

// Fills `setup` from the library's selection for `options`. Returns false
// when the options name no ink set.
bool ResolvePrintSetup(const PrintOptions &options, PrintSetup *setup);

// "C" "K" "k" "C2" (second planes): a plane's short name for file names.
std::string PlaneName(const PlaneFormat &plane);

// "ink set 3 (C M Y K), planes 3-level 3-level 1-bit 1-bit"
std::string DescribeSetup(const PrintSetup &setup);

// The output plane with `letter`, or -1.
int FindOutputPlane(const PrintSetup &setup, uint8_t letter);

}  // namespace inkband::cli
