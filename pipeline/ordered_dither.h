// Ordered dither of a plane row from a 16 x 16 threshold array.
#pragma once

#include <cstdint>

namespace inkband::pipeline {

struct PlaneRows;

// Precomputes the plane's compare thresholds (rows->levelTone and
// rows->compare) from rows->value and rows->maxValue, once per job.
void PrepareOrderedDither(PlaneRows *rows);

// Levels of pixels first .. end - 1 (first a multiple of 8) from the plane's
// tones: level = (value + threshold) >> 8 with thresholds 0 .. 255 over the
// array, so a value between two levels prints the upper one on exactly its
// fraction of the array's cells, 0 stays 0 and the top value stays the top
// level. `row` is the page row; each plane takes the array at its own offset
// so that the inks of a tint do not all fall on the same cells.
void DitherRowOrdered(PlaneRows *rows, int32_t first, int32_t end, uint32_t row, int plane);

}  // namespace inkband::pipeline
