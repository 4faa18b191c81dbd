// Separation of image pixels into the ink amounts of the page's input planes,
// through tables built once per job: no floating point per pixel.
#pragma once

#include <cstdint>

#include "inkband_page.h"

namespace inkband::pipeline {

// A plane's ink amount is held in value units: kLevelUnit per step between
// two of its levels, so 0 .. maxValue x kLevelUnit (at most 15 x 256, which
// a uint16_t holds).
constexpr int kLevelUnit = 256;
constexpr int kTones = 256;  // channel tones: 0 no ink .. 255 full ink

enum Channel : uint8_t { kCyan, kMagenta, kYellow, kBlack, kChannels };

struct SeparationTables {
  int16_t color;                             // INKBAND_COLOR_*
  int16_t planes;                            // input planes, 1 .. INKBAND_PAGE_MAX_PLANES
  bool blackOnly;                            // no colour planes: the pixel's luma prints as black
  bool processBlack;                         // black has no dark plane: its dark part goes to C, M and Y
  uint8_t channel[INKBAND_PAGE_MAX_PLANES];  // the Channel each input plane prints
  uint8_t processBlackTone[kTones];          // tone added to C, M and Y, by black tone
  uint16_t value[INKBAND_PAGE_MAX_PLANES][kTones];  // plane value by its channel's tone
};

// Fills *tables for the input planes of `format` and a colour model. False,
// *tables unspecified, when a plane has a letter that names no ink or a
// depth and highest value that no bit-packed plane holds.
bool BuildSeparation(const InkbandPageFormat &format, int16_t color, SeparationTables *tables);

// Separates pixels first .. end - 1 of a row (samples as inkband_pipeline.h
// describes them) into the four channel tones tones[Channel][x], under-colour
// removal and process black done: plane p's value at x is then
// value[p][tones[channel[p]][x]]. Paper-white pixels give tone 0 on every
// channel, and every table gives value 0 for tone 0.
void SeparateRow(const SeparationTables &tables, const void *pixels, int16_t bitsPerSample, int32_t first,
                 int32_t end, uint8_t *const *tones);

}  // namespace inkband::pipeline
