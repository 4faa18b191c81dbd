// Ink extent scans over bit-packed plane lines, and the zero fill they pair with.
#include "lines/extent_scan.h"

#include <cstring>

#include "platform/byte_words.h"

namespace inkband {
namespace {

constexpr int kMaxScanPixel = 32767;  // pixel indexes are 16-bit signed
constexpr int16_t kMaxShift = 3;      // 1 bit per pixel

// Pixel masks by bits per pixel b, index 0 .. 8 (only 1, 2, 4 and 8 are
// depths). First-pixel mask: the b most significant bits; shifted right by
// b * j it selects pixel j of a byte. Last-pixel mask: the b least significant
// bits; shifted left by b * j it selects pixel (8 / b) - 1 - j.
//                                         b: 0     1     2     3     4     5     6     7     8
constexpr uint8_t kFirstPixelMask[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
constexpr uint8_t kLastPixelMask[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

constexpr bool MasksHoldTheirBits() {
  for (int b = 0; b <= 8; ++b) {
    if (kFirstPixelMask[b] != ((0xFF00 >> b) & 0xFF) || kLastPixelMask[b] != (1 << b) - 1) {
      return false;
    }
  }
  return true;
}
static_assert(MasksHoldTheirBits());

constexpr bool IsPixelDepth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// Non-zero when pixel p (whose byte is `byte`) holds ink, tested with the
// first-pixel mask.
constexpr int ForwardPixel(uint8_t byte, int bits, int pixelsPerByte, int p) {
  return byte & (kFirstPixelMask[bits] >> (bits * (p % pixelsPerByte)));
}

// The same test with the last-pixel mask, for the walk from the end.
constexpr int BackwardPixel(uint8_t byte, int bits, int pixelsPerByte, int p) {
  return byte & (kLastPixelMask[bits] << (bits * (pixelsPerByte - 1 - p % pixelsPerByte)));
}

}  // namespace

int16_t ScanPixelExtent(const uint8_t *line, int16_t bits, int16_t *first, int16_t *count) {
  if (line == nullptr || first == nullptr || count == nullptr || !IsPixelDepth(bits) || *first < 0 ||
      *count < 0 || *first + *count > kMaxScanPixel) {
    return -1;
  }
  const int pixelsPerByte = 8 / bits;
  const int end = *first + *count;  // exclusive

  // Forward: pixel by pixel up to a byte boundary, then the whole bytes that
  // lie inside the range a word at a time, then pixel by pixel through the
  // first non-zero byte (which holds ink) or the partial byte at the end.
  int p = *first;
  while (p < end && p % pixelsPerByte != 0 &&
         ForwardPixel(line[p / pixelsPerByte], bits, pixelsPerByte, p) == 0) {
    ++p;
  }
  if (p < end && p % pixelsPerByte == 0) {
    p = FindFirstNonZero(line, p / pixelsPerByte, end / pixelsPerByte) * pixelsPerByte;
    while (p < end && ForwardPixel(line[p / pixelsPerByte], bits, pixelsPerByte, p) == 0) {
      ++p;
    }
  }
  if (p >= end) {
    *count = 0;
    return 0;
  }
  const int firstInked = p;

  // Backward from the end, the same way round. Pixel firstInked holds ink, so
  // the walk stops at it at the latest and never reads a byte before its byte.
  int q = end;  // exclusive end of the inked pixels
  while (q > firstInked && q % pixelsPerByte != 0 &&
         BackwardPixel(line[(q - 1) / pixelsPerByte], bits, pixelsPerByte, q - 1) == 0) {
    --q;
  }
  if (q > firstInked && q % pixelsPerByte == 0) {
    // The byte of firstInked lies among these bytes and is not zero.
    q = (FindLastNonZero(line, firstInked / pixelsPerByte, q / pixelsPerByte) + 1) * pixelsPerByte;
    while (BackwardPixel(line[(q - 1) / pixelsPerByte], bits, pixelsPerByte, q - 1) == 0) {
      --q;
    }
  }
  *first = static_cast<int16_t>(firstInked);
  *count = static_cast<int16_t>(q - firstInked);
  return 0;
}

int16_t ScanEdgeBytes(const uint8_t *line, int16_t bits, int16_t *first, int16_t *count, uint8_t edges[2]) {
  if (first == nullptr || count == nullptr || edges == nullptr) {
    return -1;
  }
  edges[0] = 0;
  edges[1] = 0;
  if (ScanPixelExtent(line, bits, first, count) != 0) {
    return -1;
  }
  if (*count == 0) {
    *first = 0;
    return 0;
  }
  const int pixelsPerByte = 8 / bits;
  const int firstPixel = *first;
  const int endPixel = *first + *count;  // one past the last inked pixel
  const int firstByte = firstPixel / pixelsPerByte;
  const int endByte = endPixel / pixelsPerByte;
  int between = endByte - firstByte - 1;

  // Pixels before firstPixel in its byte are cleared.
  edges[0] = static_cast<uint8_t>(line[firstByte] & (0xFF >> (bits * (firstPixel % pixelsPerByte))));
  // When the extent ends inside a byte, that byte keeps only the pixels before
  // endPixel. The byte holds pixel endPixel - 1, so it lies inside the range.
  if (endPixel % pixelsPerByte != 0) {
    edges[1] =
        static_cast<uint8_t>(line[endByte] & ((0xFF << (8 - bits * (endPixel % pixelsPerByte))) & 0xFF));
  }
  // Both ends in one byte: one edge carries both masks.
  if (between < 0) {
    edges[0] &= edges[1];
    edges[1] = 0;
    between = 0;
  }
  *first = static_cast<int16_t>(firstByte);
  *count = static_cast<int16_t>(between);
  return 0;
}

int16_t ScanByteExtent(const LineExtent &extent, int16_t shift, int32_t *left, int32_t *right) {
  int32_t foundLeft = 0;
  int32_t foundRight = 0;
  int16_t result = kBlank;
  if (shift >= 0 && shift <= kMaxShift &&
      !LineRangeIsEmpty(extent.data, extent.width, extent.first, extent.trailing)) {
    // 0 <= lo <= hi: the range holds at least pixel `first`.
    const int32_t lo = extent.first >> shift;
    const int32_t hi = (extent.width - extent.trailing - 1) >> shift;
    const int32_t i = FindFirstNonZero(extent.data, lo, hi + 1);
    if (i <= hi) {
      foundLeft = i;
      foundRight = FindLastNonZero(extent.data, i, hi + 1);  // byte i at the latest
      result = kInked;
    }
  }
  if (left != nullptr) {
    *left = foundLeft;
  }
  if (right != nullptr) {
    *right = foundRight;
  }
  return result;
}

void ZeroBytes(uint8_t *buffer, int32_t n) {
  if (buffer != nullptr && n > 0) {
    std::memset(buffer, 0, static_cast<size_t>(n));
  }
}

}  // namespace inkband
