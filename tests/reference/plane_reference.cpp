// Reference forms of a plane line: pixel reader and prepared row.
#include "plane_reference.h"

#include <algorithm>

namespace inkband::reference {

// For 2-bit pixels and p = 5: there are four pixels a byte, so it is byte 1, shifted right by 8 -
// 2 * 2 = 4 and masked with 3.
int PixelOf(const uint8_t *line, int bits, int p) {
  const int perByte = 8 / bits;
  return (line[p / perByte] >> (8 - bits * (p % perByte + 1))) & ((1 << bits) - 1);
}

std::vector<uint8_t> PreparedRow(std::span<const uint8_t> bytes, int first, int end, int shift,
                                 bool threeLevel) {
  if (first >= end) return {};
  const int lo = first >> shift;
  const int hi = (end - 1) >> shift;
  // lo and hi are the bytes holding pixels first and end - 1. Bytes through hi are kept, and those
  // before lo are zeroed.
  std::vector<uint8_t> row(bytes.begin(), bytes.begin() + hi + 1);
  std::fill(row.begin(), row.begin() + lo, 0);
  if (threeLevel) {
    const int pixels = 4 * (hi + 1);
    std::vector<uint8_t> packed;
    for (int group = 0; group < pixels; group += 5) {
      int value = 0;
      for (int p = group; p < group + 5; ++p) {
        const int pixel = p < pixels ? PixelOf(row.data(), 2, p) : 0;
        // Once a 3 appears, the group stays -1 and packs as 0. Pixels past the row pad the last
        // group with zeros.
        value = value < 0 || pixel == 3 ? -1 : value * 3 + pixel;
      }
      packed.push_back(static_cast<uint8_t>(value < 0 ? 0 : value));
    }
    row = std::move(packed);
  }
  while (!row.empty() && row.back() == 0) row.pop_back();
  return row;
}

}  // namespace inkband::reference
