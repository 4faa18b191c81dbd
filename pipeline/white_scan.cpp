// Word-at-a-time scans for paper white in an image row.
#include "white_scan.h"

#include <bit>
#include <cstring>

namespace inkband::pipeline {
namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101u;

uint64_t LoadWord(const uint8_t *p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Index 0 .. 7 of the first (lowest address) and last byte that differ in a
// non-zero XOR of two loaded words.
int FirstSetByte(uint64_t x) {
  return std::endian::native == std::endian::little ? std::countr_zero(x) >> 3 : std::countl_zero(x) >> 3;
}
int LastSetByte(uint64_t x) {
  return std::endian::native == std::endian::little ? 7 - (std::countl_zero(x) >> 3)
                                                    : 7 - (std::countr_zero(x) >> 3);
}

// Last byte of bytes[from .. to - 1] that is not `white`, or from - 1.
int32_t FindLastNotWhite(const uint8_t *bytes, int32_t from, int32_t to, uint8_t white) {
  const uint64_t pattern = kEveryByte * white;
  int32_t i = to;
  while (i - 8 >= from) {
    const uint64_t diff = LoadWord(bytes + i - 8) ^ pattern;
    if (diff != 0) return i - 8 + LastSetByte(diff);
    i -= 8;
  }
  while (i > from) {
    --i;
    if (bytes[i] != white) return i;
  }
  return from - 1;
}

}  // namespace

int32_t FindNotWhite(const uint8_t *bytes, int32_t from, int32_t to, uint8_t white) {
  const uint64_t pattern = kEveryByte * white;
  int32_t i = from;
  while (i + 8 <= to) {
    const uint64_t diff = LoadWord(bytes + i) ^ pattern;
    if (diff != 0) return i + FirstSetByte(diff);
    i += 8;
  }
  while (i < to && bytes[i] == white) ++i;
  return i;
}

void FindInkedPixels(const uint8_t *bytes, int32_t width, int32_t pixelBytes, uint8_t white, int32_t *first,
                     int32_t *end) {
  const int32_t rowBytes = width * pixelBytes;  // at most 32767 x 8
  const int32_t firstByte = FindNotWhite(bytes, 0, rowBytes, white);
  if (firstByte == rowBytes) {
    *first = *end = 0;
    return;
  }
  const int32_t lastByte = FindLastNotWhite(bytes, firstByte, rowBytes, white);
  *first = firstByte / pixelBytes;
  *end = lastByte / pixelBytes + 1;
}

}  // namespace inkband::pipeline
