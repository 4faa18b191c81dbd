// Serpentine error diffusion of a row's planes in fixed point.
#pragma once

#include <cstdint>

namespace inkband::pipeline {

struct PlaneRows;
struct ErrorRows;

// Levels of pixels first .. end - 1 of page row `row` (even rows left to
// right, odd rows right to left) for planes rows[0 .. planes - 1] from their
// tones and values, with Floyd-Steinberg weights 7, 3, 5, 1 / 16 in value
// units. Pixels outside first .. end - 1 are white. A value of 0 gives level
// 0 and one of maxValue x kLevelUnit the top level whatever error reaches
// it, and neither passes error on, so blank paper stays blank. The planes go
// through the row together, so that their error chains overlap in time.
// Leaves error->now holding the next row's error, written over this row's
// as the row goes on.
void DiffuseRow(ErrorRows *error, PlaneRows *rows, int planes, int32_t first, int32_t end, uint32_t row);

// The same, one plane after another in plain integers: the definition that
// the vector form must match (the tests compare them), and the form for
// compilers without GCC's vector extensions.
void DiffuseRowPortable(ErrorRows *error, PlaneRows *rows, int planes, int32_t first, int32_t end,
                        uint32_t row);

// Drops the error of the row to come, as a white row does.
void ClearError(ErrorRows *error);

}  // namespace inkband::pipeline
