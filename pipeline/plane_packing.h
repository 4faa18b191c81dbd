// Packing of a plane's halftoned levels into the bit-packed plane that
// RasterPlane.data carries, with `first` and `trailing` from the ink found.
#pragma once

#include <cstdint>

#include "inkband.h"

namespace inkband::pipeline {

struct PlaneRows;

// Packs levels first .. end - 1 of a row of `width` pixels (first a multiple
// of 8; levels outside the range are 0) at rows->bits a pixel, the first
// pixel in the most significant bits, and fills *plane: data NULL and first
// == width when no level is set, else data = rows->packed, first the first
// pixel with ink and trailing the pixels after the last. Every packed byte
// outside the ink is 0, whatever OutputProduceTwo did to the last line's.
void PackPlane(PlaneRows *rows, int32_t width, int32_t first, int32_t end, RasterPlane *plane);

}  // namespace inkband::pipeline
