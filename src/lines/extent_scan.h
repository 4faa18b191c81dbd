// Where the ink of a plane line lies: the inked pixel range, the masked edge
// bytes of that range, and the first and last non-zero byte.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// Pixel layout of every plane line: pixel k of a line with `bits` bits per
// pixel lies in byte k / (8 / bits), the first pixel of a byte in its most
// significant bits; 0 is no ink, any other value is ink. None of these scans
// reads a byte outside the range it is given.

// Narrows the pixel range first .. first + count - 1 of a line with `bits`
// bits per pixel (1, 2, 4 or 8) to its inked pixels: on return `first` is the
// first inked pixel and `count` runs through the last one; count 0 (first
// unchanged) when the range holds no ink. -1 for bad input (null line, first
// or count, bad bits, negative first or count, first + count above 32767),
// nothing changed. Reads only the bytes that hold pixels of the range.
int16_t ScanPixelExtent(const uint8_t *line, int16_t bits, int16_t *first, int16_t *count);

// As ScanPixelExtent, then turns the extent into bytes: `first` becomes the
// byte holding the first inked pixel, `count` the bytes strictly between the
// two edge bytes, and `edges` the two edge bytes with the pixels outside the
// extent cleared (0 where there is no such edge). Without ink: first 0,
// count 0, both edges 0. -1 for bad input (edges then 0 when given).
// Storing a non-zero edges[0] at byte `first` and a non-zero edges[1] at byte
// first + count + 1 clears every pixel outside the extent in the two bytes
// that hold its ends, and touches no other pixel.
int16_t ScanEdgeBytes(const uint8_t *line, int16_t bits, int16_t *first, int16_t *count, uint8_t edges[2]);

// True when a plane line has no pixel range to look at: no bytes, `first`
// equal to `width`, a negative `first` or `trailing`, or a range
// first .. width - trailing - 1 that holds no pixel. Such a line is blank and
// none of its bytes may be read.
inline bool LineRangeIsEmpty(const uint8_t *data, int16_t width, int16_t first, int16_t trailing) {
  return data == nullptr || first == width || first < 0 || trailing < 0 || first > width - trailing - 1;
}

// First and last non-zero byte among bytes (first >> shift) ..
// ((width - trailing - 1) >> shift) of the extent: kInked with *left and
// *right set, or kBlank with both 0. An empty range (LineRangeIsEmpty) or a
// shift outside 0 .. 3 is blank. Reads only the bytes of the range.
int16_t ScanByteExtent(const LineExtent &extent, int16_t shift, int32_t *left, int32_t *right);

// Clears bytes 0 .. n - 1; nothing for a null buffer or n < 1.
void ZeroBytes(uint8_t *buffer, int32_t n);

}  // namespace inkband
