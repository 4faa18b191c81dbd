// Line preparation for every ink set but the eight-plane one: each submitted
// plane is an output plane; three-level planes are packed five pixels a byte.
#pragma once

#include <array>
#include <cstdint>

#include "context/context.h"

namespace inkband {

// Base-3 value of five 2-bit pixels (index bits 9-8 hold the first pixel);
// 0 when any of them is 3.
extern const std::array<uint8_t, 1024> kTernaryTable;

// Points every plane's extent at the caller's bytes, packs three-level planes
// in place, and fills every plane's newLine (extent in bytes, blank flag,
// row, band, line number). A plane without bytes or with an empty or
// malformed range (LineRangeIsEmpty) is blank and its bytes are not touched;
// otherwise only the bytes 0 .. ((width - trailing - 1) >> shift) are read,
// and for a three-level plane rewritten.
void PrepareStandardPlanes(OutputContext *context, RasterLine *line);

}  // namespace inkband
