// Standard plane preparation: extents of the caller's lines, three-level
// packing in place, and every plane's new line record.
#include "lines/standard_planes.h"

#include "lines/extent_scan.h"

namespace inkband {
namespace {

constexpr int kTernaryPixels = 5;      // three-level pixels packed into one byte
constexpr int kTernaryIndexBits = 10;  // five 2-bit pixels

// Entry for the index p0 p1 p2 p3 p4 (2 bits each, p0 in bits 9-8): the
// base-3 number 81 * p0 + 27 * p1 + 9 * p2 + 3 * p3 + p4, 0 .. 242, when every
// pixel is a level 0, 1 or 2; 0 when any pixel is 3, which three-level planes
// do not print.
constexpr std::array<uint8_t, 1024> MakeTernaryTable() {
  std::array<uint8_t, 1024> table{};
  for (int index = 0; index < (1 << kTernaryIndexBits); ++index) {
    int value = 0;
    bool printable = true;
    for (int pixel = 0; pixel < kTernaryPixels; ++pixel) {
      const int level = (index >> (2 * (kTernaryPixels - 1 - pixel))) & 3;
      printable = printable && level != 3;
      value = value * 3 + level;
    }
    table[index] = static_cast<uint8_t>(printable ? value : 0);
  }
  return table;
}

constexpr int16_t kMaxShift = 3;

// Packs a three-level line in place, five pixels a byte, and describes the
// packed bytes in `extent` as if each still held 2^shift pixels. The range is
// not empty (first <= width - trailing - 1), so every byte touched lies in
// 0 .. n - 1, the bytes the caller must provide.
void PackTernaryLine(LineExtent *extent, int16_t shift) {
  uint8_t *bytes = extent->data;
  const int n = ((extent->width - extent->trailing - 1) >> shift) + 1;  // 1 .. (32766 >> shift) + 1
  ZeroBytes(bytes, extent->first >> shift);  // bytes wholly before the range; at most n - 1

  // Window over bytes d and d + 1 (0 past the line); e walks 6, 4, 2, 0, so
  // each group of five pixels starts where the previous one ended. Write
  // position j never passes d, and both bytes are read before byte j is written.
  int d = 0;
  int j = 0;
  int e = 6;
  while (d < n) {
    const int window = (bytes[d] << 8) | (d + 1 < n ? bytes[d + 1] : 0);
    bytes[j] = kTernaryTable[(window >> e) & ((1 << kTernaryIndexBits) - 1)];
    ++j;
    if (e == 0) {
      e = 6;
      d += 2;
    } else {
      e -= 2;
      d += 1;
    }
  }
  int k = 0;  // leading zero bytes of the packed line
  while (k < j && bytes[k] == 0) {
    ++k;
  }
  // j <= ceil(4 * n / 5), so j << shift <= 26216 at any shift: the widths fit.
  extent->width = static_cast<int16_t>(j << shift);
  extent->first = static_cast<int16_t>(k << shift);
  extent->trailing = 0;
}

}  // namespace

constexpr std::array<uint8_t, 1024> kTernaryTable = MakeTernaryTable();

static_assert(kTernaryTable[0x180] == 135);  // 1 2 0 0 0
static_assert(kTernaryTable[0x240] == 189);  // 2 1 0 0 0
static_assert(kTernaryTable[0x2AA] == 242);  // 2 2 2 2 2
static_assert(kTernaryTable[0x0C0] == 0);    // 0 3 0 0 0

void SetLinePosition(LineState *state, int32_t lineNumber, int16_t linesPerBand) {
  const int32_t lines = linesPerBand < 1 ? 1 : linesPerBand;
  state->row = static_cast<int16_t>(lineNumber % lines);  // |row| < linesPerBand
  state->lineNumber = lineNumber;
  state->band = lineNumber / lines;
}

void PrepareStandardPlanes(OutputContext *context, RasterLine *line) {
  if (context == nullptr || line == nullptr) {
    return;
  }
  int planeCount = context->inputPlaneCount;
  if (planeCount > OUTPUT_MAX_INPUT_PLANES) {
    planeCount = OUTPUT_MAX_INPUT_PLANES;
  }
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
        PackTernaryLine(&extent, slot.shift);
      }
      newLine.blank = ScanByteExtent(extent, slot.shift, &newLine.left, &newLine.right);
    }
    SetLinePosition(&newLine, line->lineNumber, context->linesPerBand);
  }
}

}  // namespace inkband
