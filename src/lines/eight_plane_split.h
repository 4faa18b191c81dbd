// The eight-plane ink set: four rendered 4-bit planes become eight printer
// planes through one value map per output plane.
#pragma once

#include <array>
#include <cstdint>

#include "context/context.h"
#include "format/split_table.h"

namespace inkband {

// Builds the eight output lines in the plane line buffers (the extents point
// at them on entry) and fills every output plane's extent and newLine. Masks
// the caller's input bytes outside the inked range in place.
//
// Reads and writes of the caller's bytes stay within bytes
// 0 .. (width - trailing - 1) >> 1. Output plane j writes bytes 0 .. m - 1 of
// its line buffer, m = ceil(pixels / pixels per output byte), with the pixel
// count cut at the page's lineWidth, so a buffer of the page set-up's size
// always holds it. Every output depth is the split table's, the depth page
// set-up sized the line buffers for. An input plane without bytes, with an
// empty or malformed range (LineRangeIsEmpty) or with a depth other than 4
// bits leaves its output planes blank; so does an output plane without a line
// buffer. Page set-up gives every output plane the table's outShift; a plane
// whose outShift differs (only a context built by hand can have one) is left
// blank too rather than written at a depth its buffer was not sized for.
void SplitEightPlanes(OutputContext *context, RasterLine *line);

}  // namespace inkband
