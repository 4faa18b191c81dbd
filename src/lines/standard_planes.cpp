// Standard plane preparation: extents of the caller's lines, three-level
// packing in place, and every plane's new line record.
#include "lines/standard_planes.h"

#include <cstring>

#include "context/line_position.h"
#include "lines/extent_scan.h"
#include "platform/byte_words.h"

namespace inkband {
namespace {

constexpr int kThreeLevelPixels = 5;      // three-level pixels packed into one byte
constexpr int kThreeLevelIndexBits = 10;  // five 2-bit pixels

// Entry for the index p0 p1 p2 p3 p4 (2 bits each, p0 in bits 9-8): the
// base-3 number 81 * p0 + 27 * p1 + 9 * p2 + 3 * p3 + p4, 0 .. 242, when every
// pixel is a level 0, 1 or 2; 0 when any pixel is 3, which three-level planes
// do not print.
constexpr std::array<uint8_t, 1024> MakeThreeLevelTable() {
  std::array<uint8_t, 1024> table{};
  for (int index = 0; index < (1 << kThreeLevelIndexBits); ++index) {
    int value = 0;
    bool printable = true;
    for (int pixel = 0; pixel < kThreeLevelPixels; ++pixel) {
      const int level = (index >> (2 * (kThreeLevelPixels - 1 - pixel))) & 3;
      printable = printable && level != 3;
      value = value * 3 + level;
    }
    table[index] = static_cast<uint8_t>(printable ? value : 0);
  }
  return table;
}

constexpr int16_t kMaxShift = 3;

// Packed form of one block of five input bytes (four groups of five pixels),
// whose bytes are the 40 high bits of `pixels`: the four packed bytes in
// memory order, the first in the low bits.
inline uint32_t PackBlock(uint64_t pixels) {
  constexpr uint64_t kIndex = (1u << kThreeLevelIndexBits) - 1;
  return static_cast<uint32_t>(kTernaryTable[(pixels >> 54) & kIndex]) |
         static_cast<uint32_t>(kTernaryTable[(pixels >> 44) & kIndex]) << 8 |
         static_cast<uint32_t>(kTernaryTable[(pixels >> 34) & kIndex]) << 16 |
         static_cast<uint32_t>(kTernaryTable[(pixels >> 24) & kIndex]) << 24;
}

constexpr int kBlockBytes = 5;     // input bytes of a block: twenty 2-bit pixels
constexpr int kBlockPacked = 4;    // its packed bytes
constexpr int kGroupBlocks = 8;    // blocks packed one by one in a step
constexpr int kMinFillBlocks = 4;  // a run of equal bytes this many blocks long is filled

// Stores `blocks` copies of the four packed bytes `packed` from `out` on.
void FillPacked(uint8_t *out, int blocks, uint32_t packed) {
  const int bytes = blocks * kBlockPacked;
  if (packed == 0) {
    ZeroBytes(out, bytes);
    return;
  }
  const uint64_t twice = packed | static_cast<uint64_t>(packed) << 32;
  int i = 0;
  for (; i + 8 <= bytes; i += 8) {
    StoreWord(out + i, twice);
  }
  if (i < bytes) {
    StoreFour(out + i, packed);
  }
}

// Do blocks b .. b + kMinFillBlocks - 1, all inside the whole blocks, hold
// one byte value (a run that the packing fills)? Reads only their bytes.
bool RunFollows(const uint8_t *bytes, int b, int wholeBlocks) {
  constexpr int kRunBytes = kBlockBytes * kMinFillBlocks;  // 20
  static_assert(kRunBytes >= 16);
  if (b + kMinFillBlocks > wholeBlocks) {
    return false;
  }
  const uint8_t *in = bytes + kBlockBytes * b;
  if (in[0] != in[kRunBytes - 1]) {  // a cheap first look
    return false;
  }
  uint8_t pattern[16];
  std::memset(pattern, in[0], sizeof pattern);
  return (EqualBytes16(in, pattern) & EqualBytes16(in + kRunBytes - 16, pattern)) == 0xFFFF;
}

// Packs a three-level line in place, five pixels a byte, and describes the
// packed bytes in `extent` as if each still held 2^shift pixels. The range is
// not empty (first <= width - trailing - 1), so every byte touched lies in
// 0 .. n - 1, the bytes the caller must provide.
//
// The 4n 2-bit pixels of bytes 0 .. n - 1 are taken in groups of five from
// pixel 0, a last incomplete group padded with zero pixels; group g becomes
// byte g. So block b of five input bytes (bytes 5b .. 5b + 4) becomes packed
// bytes 4b .. 4b + 3, and a last block of L < 5 bytes becomes L packed bytes:
// j = n - n / 5 in all. Each block is read before its packed bytes are
// written, and 4b + 3 < 5b + 5, so no block is overwritten before it is read.
//
// Blocks wholly inside the leading zero bytes pack to zero bytes that lie
// inside those same zero bytes: they are left as they are. A run of equal
// input bytes (blank or flat stretches) packs to one block's four bytes over
// and over: they are packed once and stored for the whole run.
void PackThreeLevelLine(LineExtent *extent, int16_t shift) {
  uint8_t *bytes = extent->data;
  const int n = ((extent->width - extent->trailing - 1) >> shift) + 1;  // 1 .. (32766 >> shift) + 1
  const int zeroed = extent->first >> shift;  // bytes wholly before the range; at most n - 1
  ZeroBytes(bytes, zeroed);
  const int j = n - n / kBlockBytes;
  const int wholeBlocks = n / kBlockBytes;

  const int firstInput = FindFirstNonZero(bytes, zeroed, n);
  int b = firstInput / kBlockBytes;
  const int firstPacked = b * kBlockPacked;
  bool afterRun = true;  // the first ink follows a blank run
  while (b < wholeBlocks) {
    uint8_t *in = bytes + kBlockBytes * b;
    uint8_t *out = bytes + kBlockPacked * b;
    const int runBlocks =
        (FindRunEnd(bytes, kBlockBytes * b, kBlockBytes * wholeBlocks, in[0]) / kBlockBytes) - b;
    if (runBlocks >= kMinFillBlocks) {
      const uint64_t same = kEveryByte * in[0];
      FillPacked(out, runBlocks, PackBlock(same));
      b += runBlocks;
      afterRun = true;
      continue;
    }
    // A block's 8-byte load reaches 3 bytes into the next block, so only
    // blocks followed by three more input bytes are loaded whole. Just after
    // a run, the edge of a tint or a rule is often a single block with
    // another run after it: then that block goes alone.
    int count = afterRun && RunFollows(bytes, b + 1, wholeBlocks) ? 1 : kGroupBlocks;
    afterRun = false;
    if (count > wholeBlocks - b) {
      count = wholeBlocks - b;
    }
    while (count > 0 && kBlockBytes * (b + count - 1) + 8 > n) {
      --count;
    }
    for (int i = 0; i < count; ++i) {
      const uint64_t pixels = LoadBigEndianWord(in + kBlockBytes * i) >> 24 << 24;
      StoreFour(out + kBlockPacked * i, pixels == 0 ? 0 : PackBlock(pixels));  // blank blocks are common
    }
    if (count == 0) {
      break;  // the last whole block or two
    }
    b += count;
  }
  // The last blocks, whose 8-byte load would pass the line's end: bytes past n
  // read as zero pixels, and a last block of L < 5 bytes gives L packed bytes.
  for (; kBlockPacked * b < j; ++b) {
    const uint8_t *in = bytes + kBlockBytes * b;
    const int left = n - kBlockBytes * b;
    uint64_t pixels = 0;
    for (int i = 0; i < kBlockBytes; ++i) {
      pixels = pixels << 8 | (i < left ? in[i] : 0);
    }
    const uint32_t packed = PackBlock(pixels << 24);
    const int count = left < kBlockBytes ? left : kBlockPacked;
    for (int i = 0; i < count; ++i) {
      bytes[kBlockPacked * b + i] = static_cast<uint8_t>(packed >> (8 * i));
    }
  }
  const int k = firstInput < n ? FindFirstNonZero(bytes, firstPacked, j) : j;  // leading zero packed bytes
  // j <= ceil(4 * n / 5), so j << shift <= 26216 at any shift: the widths fit.
  extent->width = static_cast<int16_t>(j << shift);
  extent->first = static_cast<int16_t>(k << shift);
  extent->trailing = 0;
}

}  // namespace

constexpr std::array<uint8_t, 1024> kTernaryTable = MakeThreeLevelTable();

static_assert(kTernaryTable[0x180] == 135);  // 1 2 0 0 0
static_assert(kTernaryTable[0x240] == 189);  // 2 1 0 0 0
static_assert(kTernaryTable[0x2AA] == 242);  // 2 2 2 2 2
static_assert(kTernaryTable[0x0C0] == 0);    // 0 3 0 0 0

void PrepareStandardPlanes(OutputContext *context, RasterLine *line) {
  if (context == nullptr || line == nullptr) {
    return;
  }
  int planeCount = context->inputPlaneCount;
  if (planeCount > OUTPUT_MAX_INPUT_PLANES) {
    planeCount = OUTPUT_MAX_INPUT_PLANES;
  }
  LineState position = kInitialLine;  // row, band and line number: the same for every plane
  SetLinePosition(&position, line->lineNumber, context->linesPerBand);
  for (int i = 0; i < planeCount; ++i) {
    const RasterPlane &plane = line->planes[i];
    PlaneSlot &slot = context->planes[i];
    LineExtent &extent = context->extent[i];
    LineState &newLine = slot.newLine;

    // The encoder reads the caller's bytes where they are.
    extent.data = plane.data;
    extent.width = plane.width;
    extent.first = plane.first;
    extent.trailing = plane.trailing;

    if (slot.shift < 0 || slot.shift > kMaxShift ||
        LineRangeIsEmpty(plane.data, plane.width, plane.first, plane.trailing)) {
      newLine.blank = kBlank;
      newLine.left = 0;
      newLine.right = 0;
    } else {
      if (slot.ternaryPack != 0) {
        PackThreeLevelLine(&extent, slot.shift);
      }
      newLine.blank = ScanByteExtent(extent, slot.shift, &newLine.left, &newLine.right);
    }
    newLine.row = position.row;
    newLine.lineNumber = position.lineNumber;
    newLine.band = position.band;
  }
}

}  // namespace inkband
