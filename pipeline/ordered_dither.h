// Ordered dither of a plane row from a 16 x 16 threshold array.
#pragma once

#include <cstdint>

namespace inkband::pipeline {

// Levels of pixels first .. end - 1 from their values (kLevelUnit a level
// step): level = (value + threshold) >> 8 with thresholds 0 .. 255 over the
// array, so a value between two levels prints the upper one on exactly its
// fraction of the array's cells, 0 stays 0 and the top value stays the top
// level. `row` is the page row; each plane takes the array at its own offset
// so that the inks of a tint do not all fall on the same cells.
void DitherRowOrdered(const uint16_t *values, uint8_t *levels, int32_t first, int32_t end, uint32_t row,
                      int plane);

}  // namespace inkband::pipeline
