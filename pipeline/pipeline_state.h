// The pipeline record behind the opaque handle of inkband_pipeline.h: the
// job's tables and the line buffers, all in one allocation.
#pragma once

#include <cstdint>

#include "inkband_pipeline.h"
#include "separation_tables.h"

namespace inkband::pipeline {

// Highest level whose ordered dither is a few compares of the channel tone
// (levelTone below); deeper planes add thresholds to their values.
constexpr int kMaxCompareLevels = 3;

// One input plane's tables and working rows; the rows point into the
// pipeline's block.
struct PlaneRows {
  const uint8_t *tones;   // [width]: the channel tones this plane prints (SeparateRow's row)
  const uint16_t *value;  // [kTones]: the plane's value by tone, kLevelUnit a level step
  uint8_t *levels;  // [width + 8]: halftoned level 0 .. maxValue; 0 outside levelsFirst .. levelsEnd - 1
                    // and past the width
  uint8_t *packed;  // [packedBytes]: the plane's bits as RasterPlane.data carries them
  int32_t levelsFirst;
  int32_t levelsEnd;
  int32_t packedDirty;  // packed[0 .. packedDirty - 1] may be non-zero (OutputProduceTwo rewrites the
                        // bytes it was given)
  int32_t packedBytes;
  int16_t maxValue;
  int16_t bits;  // 1, 2 or 4 bits a pixel in `packed`
  bool compare;  // ordered dither by levelTone: value rises with tone and maxValue <= 3
  // levelTone[k - 1][d]: the lowest tone at which threshold d (0 .. 255)
  // gives level k or more (1 .. 255: tone 0 is level 0, tone 255 the top).
  uint8_t levelTone[kMaxCompareLevels][kLevelUnit];
};

// The diffusion error of every plane, interleaved: entry (x + 1) x
// kErrorLanes + p is plane p's error at pixel x (pixels -1 .. width), in
// sixteenths of a value unit.
constexpr int kErrorLanes = INKBAND_PAGE_MAX_PLANES;

// One row of error serves both rows: a pixel's entry is read before the
// next row's error is written over it, one pixel behind.
struct ErrorRows {
  int16_t *now;    // [(width + 2) x kErrorLanes]: error reaching this row
  int32_t nowEnd;  // now[0 .. nowEnd x kErrorLanes - 1] may be non-zero
};

}  // namespace inkband::pipeline

struct InkbandPipeline {
  InkbandPageFormat format;
  int32_t width;
  int16_t color;
  int16_t bitsPerSample;
  int16_t dither;
  int16_t planes;  // input planes of the format, 1 .. INKBAND_PAGE_MAX_PLANES
  uint32_t row;    // rows of the page so far: the serpentine's direction and the dither phase
  inkband::pipeline::SeparationTables separation;
  uint8_t *tones[inkband::pipeline::kChannels];  // [width + 8] each: SeparateRow's channel rows
  inkband::pipeline::PlaneRows rows[INKBAND_PAGE_MAX_PLANES];
  inkband::pipeline::ErrorRows error;  // error diffusion only
  void *block;                         // the one allocation holding every row
};
