// Levels to bit-packed bytes a word at a time, and the plane's ink range.
#include "plane_packing.h"

#include <bit>
#include <cstring>

#include "pipeline_state.h"

namespace inkband::pipeline {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the packing multiplies assume little-endian words");

uint64_t LoadWord(const uint8_t *p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// First and last non-zero level of levels[first .. end - 1]; false if none.
bool FindInk(const uint8_t *levels, int32_t first, int32_t end, int32_t *inkFirst, int32_t *inkLast) {
  int32_t x = first;
  while (x + 8 <= end && LoadWord(levels + x) == 0) x += 8;
  while (x < end && levels[x] == 0) ++x;
  if (x == end) return false;
  *inkFirst = x;
  int32_t last = end;
  while (last - 8 > x && LoadWord(levels + last - 8) == 0) last -= 8;
  while (levels[last - 1] == 0) --last;
  *inkLast = last - 1;
  return true;
}

// Eight 1-bit levels (bytes 0 or 1, the first in the low byte) into one byte,
// the first in bit 7: the multiply moves byte i's bit to bit 63 - i, and no
// two partial products share a bit.
inline uint8_t PackEight1(uint64_t levels) {
  return static_cast<uint8_t>((levels * 0x8040201008040201u) >> 56);
}

// Four 2-bit levels (bytes 0 .. 3) into one byte, the first in bits 7-6:
// byte i's two bits land at bit 30 - 2i of the product, every other partial
// product two or more bits away.
inline uint8_t PackFour2(uint32_t levels) {
  constexpr uint64_t kSpread = (1u << 30) | (1u << 20) | (1u << 10) | 1u;
  return static_cast<uint8_t>((levels * kSpread) >> 24);
}

}  // namespace

void PackPlane(PlaneRows *rows, int32_t width, int32_t first, int32_t end, RasterPlane *plane) {
  plane->width = static_cast<int16_t>(width);
  plane->reserved = 0;
  int32_t inkFirst = 0, inkLast = 0;
  if (!FindInk(rows->levels, first, end, &inkFirst, &inkLast)) {
    plane->data = nullptr;
    plane->first = static_cast<int16_t>(width);
    plane->trailing = 0;
    return;
  }
  uint8_t *packed = rows->packed;
  std::memset(packed, 0, static_cast<size_t>(rows->packedDirty));
  const uint8_t *levels = rows->levels;
  // Whole groups of eight pixels from the one holding the first ink; the
  // levels row has eight zero levels of room past the width.
  const int32_t from = inkFirst & ~7;
  const int32_t to = inkLast + 1;
  switch (rows->bits) {
    case 1:
      for (int32_t x = from; x < to; x += 8) packed[x >> 3] = PackEight1(LoadWord(levels + x));
      break;
    case 2:
      for (int32_t x = from; x < to; x += 4) {
        uint32_t four;
        std::memcpy(&four, levels + x, sizeof four);
        packed[x >> 2] = PackFour2(four);
      }
      break;
    default:
      for (int32_t x = from; x < to; x += 2) {
        packed[x >> 1] = static_cast<uint8_t>(levels[x] << 4 | levels[x + 1]);
      }
      break;
  }
  rows->packedDirty = (inkLast * rows->bits) / 8 + 1;
  plane->data = packed;
  plane->first = static_cast<int16_t>(inkFirst);
  plane->trailing = static_cast<int16_t>(width - 1 - inkLast);
}

}  // namespace inkband::pipeline
