// Serpentine error diffusion of a plane row in fixed point.
#pragma once

#include <cstdint>

namespace inkband::pipeline {

struct PlaneRows;

// Levels of pixels first .. end - 1 of page row `row` (even rows left to
// right, odd rows right to left) from rows->values, with Floyd-Steinberg
// weights 7, 3, 5, 1 / 16 in value units. Pixels outside first .. end - 1
// are white. A value of 0 gives level 0 and one of maxValue x kLevelUnit the
// top level whatever error reaches it, and neither passes error on, so
// blank paper stays blank. Leaves errorNext clear and errorNow holding the
// next row's error.
void DiffuseRow(PlaneRows *rows, int32_t first, int32_t end, uint32_t row);

// Drops the error of the row to come, as a white row does.
void ClearError(PlaneRows *rows);

}  // namespace inkband::pipeline
