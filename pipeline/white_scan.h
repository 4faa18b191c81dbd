// Paper white in an image row, found a word at a time: the inked pixel range
// of a row and the end of a white run.
#pragma once

#include <cstdint>

namespace inkband::pipeline {

// The byte every sample of a white pixel holds: 0xFF for gray and RGB
// (light), 0 for CMYK (ink).
inline uint8_t WhiteByte(int16_t color) { return color == 4 ? 0x00 : 0xFF; }

// First byte of bytes[from .. to - 1] that is not `white`, or `to`.
int32_t FindNotWhite(const uint8_t *bytes, int32_t from, int32_t to, uint8_t white);

// Pixels first .. end - 1 of a row of `width` pixels of `pixelBytes` bytes
// hold every pixel that is not white; first == end == 0 for a white row.
void FindInkedPixels(const uint8_t *bytes, int32_t width, int32_t pixelBytes, uint8_t white, int32_t *first,
                     int32_t *end);

}  // namespace inkband::pipeline
