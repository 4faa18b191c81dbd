// The pipeline record behind the opaque handle of inkband_pipeline.h: the
// job's tables and the per-plane line buffers, all in one allocation.
#pragma once

#include <cstdint>

#include "inkband_pipeline.h"
#include "separation_tables.h"

namespace inkband::pipeline {

// One input plane's working rows; each points into the pipeline's block.
struct PlaneRows {
  uint16_t *values;     // [width]: ink amount, kLevelUnit per level step (0 .. maxValue x kLevelUnit)
  uint8_t *levels;      // [width]: halftoned level 0 .. maxValue; zero outside inkFirst .. inkEnd - 1
  uint8_t *packed;      // [packedBytes]: the plane's bits as RasterPlane.data carries them
  int16_t *errorNow;    // [width + 2]: diffusion error reaching this row, pixel x at x + 1
  int16_t *errorNext;   // [width + 2]: error handed to the next row
  int32_t errorNowEnd;  // errorNow[0 .. errorNowEnd - 1] may be non-zero; errorNext is clear
  int32_t levelsFirst;  // levels[levelsFirst .. levelsEnd - 1] may be non-zero
  int32_t levelsEnd;
  int32_t packedDirty;  // packed[0 .. packedDirty - 1] may be non-zero (OutputProduceTwo
                        // rewrites the bytes it was given)
  int32_t packedBytes;
  int16_t maxValue;
  int16_t bits;  // 1, 2 or 4 bits a pixel in `packed`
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
  inkband::pipeline::PlaneRows rows[INKBAND_PAGE_MAX_PLANES];
  void *block;  // the one allocation holding every row
};
