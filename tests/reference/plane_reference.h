// Reference forms of a plane line: the pixel reader and the row the stream
// must carry for a line of a standard plane, written pixel by pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace inkband::reference {

// Value of pixel p of a line of `bits` (1, 2 or 4) bits a pixel, the first
// pixel in the most significant bits of byte 0.
int PixelOf(const uint8_t *line, int bits, int p);

// The row a standard plane's line becomes, before the row code: the bytes
// through the one holding pixel end - 1, those before the byte of pixel
// `first` cleared, three-level planes packed five 2-bit pixels a byte as
// base-3 digits from pixel 0 (a group holding the value 3 packs as 0), and
// without trailing zero bytes. Empty when first >= end. `shift` is log2 of
// the pixels a byte holds (3, 2, 1 for 1, 2, 4 bits).
std::vector<uint8_t> PreparedRow(std::span<const uint8_t> bytes, int first, int end, int shift,
                                 bool threeLevel);

}  // namespace inkband::reference
