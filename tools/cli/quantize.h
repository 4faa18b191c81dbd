// Quantization of one plane's ink amounts to its levels, a row at a time:
// Floyd-Steinberg error diffusion (serpentine) or an 8 x 8 ordered dither.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace inkband::cli {

enum class Dither : uint8_t { kDiffusion, kOrdered };

// One plane's quantizer. Amounts 0 .. 1 map linearly onto levels
// 0 .. maxLevel; level 0 is no ink. Amount 0 always gives level 0 and amount
// 1 the top level: error diffusion drops the error that reaches them, so
// that blank paper stays blank (and its bands are skipped).
struct PlaneQuantizer {
  int maxLevel = 1;
  Dither dither = Dither::kDiffusion;
  // Error diffusion: the error carried into the current and the next row, in
  // level units, with one guard pixel on either side (index x + 1).
  std::vector<float> current;
  std::vector<float> next;
};

PlaneQuantizer MakeQuantizer(int maxLevel, Dither dither, int width);

// Quantizes row `y` of a plane; rows must come in order from 0. `amounts` and
// `levels` hold the same number of pixels, the quantizer's width.
void QuantizeRow(PlaneQuantizer *quantizer, int y, std::span<const float> amounts, std::span<uint8_t> levels);

}  // namespace inkband::cli
