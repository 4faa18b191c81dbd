// The eight-plane split: each 4-bit input plane feeds two output planes
// through the value maps of one split table.
#include "lines/eight_plane_split.h"

#include <algorithm>
#include <cstdint>

#include "lines/extent_scan.h"
#include "lines/standard_planes.h"

namespace inkband {
namespace {

constexpr int16_t kInputShift = 1;  // input planes: 4 bits, two pixels a byte
constexpr int kInputBits = 8 >> kInputShift;
constexpr int kMaxLineWidth = 32767;

// Is every row self-consistent: its input plane one of the four, its output
// depth 2 or 4 bits, its accepted values inside the map, level 0 for input 0,
// every level printable at the output depth, and 0 past the accepted values?
constexpr bool SplitRowsAreSound(const std::array<SplitRow, 8> &table) {
  for (const SplitRow &row : table) {
    if (row.inputPlane < 0 || row.inputPlane > 3 || row.outShift < 1 || row.outShift > 2 ||
        row.maxValue < 0 || row.maxValue >= static_cast<int>(row.map.size()) || row.map[0] != 0) {
      return false;
    }
    const int outMask = (1 << (8 >> row.outShift)) - 1;
    for (int v = 0; v < static_cast<int>(row.map.size()); ++v) {
      if ((row.map[v] & ~outMask) != 0 || (v > row.maxValue && row.map[v] != 0)) {
        return false;
      }
    }
  }
  return true;
}

// Marks a plane's new line as holding no ink.
void SetBlank(LineState *state) {
  state->blank = kBlank;
  state->left = 0;
  state->right = 0;
}

// Clears, in the caller's bytes, every pixel outside the inked part of the
// range first .. end - 1 that shares a byte with it, and every byte wholly
// before `first`. Both edge bytes hold pixels of the range, so the stores stay
// inside bytes 0 .. (end - 1) >> 1.
void MaskInputLine(uint8_t *bytes, int16_t first, int end) {
  int16_t edgeFirst = first;
  int16_t edgeCount = static_cast<int16_t>(end - first);  // 1 .. 32767
  uint8_t edges[2];
  if (ScanEdgeBytes(bytes, kInputBits, &edgeFirst, &edgeCount, edges) == 0) {
    if (edges[0] != 0) {
      bytes[edgeFirst] = edges[0];
    }
    if (edges[1] != 0) {
      bytes[edgeFirst + edgeCount + 1] = edges[1];
    }
  }
  ZeroBytes(bytes, first >> kInputShift);
}

// Writes output plane `row`'s line for input bytes 0 .. n - 1 into `out`,
// whose first m bytes it clears first. Input pixel p becomes output pixel p;
// 2 * n pixels need at most m output bytes, the output byte holding an even
// number of pixels.
void SplitLine(const uint8_t *input, int n, const SplitRow &row, uint8_t *out, int m) {
  const int outBits = 8 >> row.outShift;
  const int outPixelsPerByte = 1 << row.outShift;
  ZeroBytes(out, m);
  for (int b = 0; b < n; ++b) {
    const uint8_t pair = input[b];
    if (pair == 0) {
      continue;  // both pixels empty: the output stays clear
    }
    for (int half = 0; half < 2; ++half) {
      const int value = half == 0 ? pair >> 4 : pair & 0x0F;
      const uint8_t level = value <= row.maxValue ? row.map[value] : 0;
      if (level == 0) {
        continue;
      }
      const int p = 2 * b + half;
      const int bitShift = 8 - outBits * (p % outPixelsPerByte + 1);  // first pixel in the high bits
      out[p / outPixelsPerByte] |= static_cast<uint8_t>(level << bitShift);
    }
  }
}

}  // namespace

// Columns: input plane, output depth as a shift (1: 4 bits, 2: 2 bits),
// largest accepted input value, output level for input value 0, 1, 2, ...
// Input planes 0 and 1 share two maps with their roles exchanged; so do the
// two outputs of planes 2 and 3, plane 3 accepting only 0 .. 4.
constexpr std::array<SplitRow, 8> kSplitTable = {{
    {0, 1, 9, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},   // 0
    {1, 1, 9, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},  // 1
    {2, 2, 7, {0, 1, 2, 2, 2, 3, 3, 3, 0, 0}},   // 2
    {3, 2, 4, {0, 1, 2, 2, 2, 0, 0, 0, 0, 0}},   // 3
    {0, 1, 9, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},  // 4
    {1, 1, 9, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},   // 5
    {2, 2, 7, {0, 0, 0, 1, 2, 1, 2, 3, 0, 0}},   // 6
    {3, 2, 4, {0, 0, 0, 1, 2, 0, 0, 0, 0, 0}},   // 7
}};
static_assert(SplitRowsAreSound(kSplitTable));
static_assert(kSplitTable.size() == kMaxPagePlanes);

void SplitEightPlanes(OutputContext *context, RasterLine *line) {
  if (context == nullptr || line == nullptr) {
    return;
  }
  const int inputCount = std::min<int>(context->inputPlaneCount, OUTPUT_MAX_INPUT_PLANES);
  const int outputCount = std::min<int>(context->planeCount, static_cast<int>(kSplitTable.size()));
  const int pageWidth = std::clamp<int>(context->lineWidth, 0, kMaxLineWidth);

  for (int i = 0; i < inputCount; ++i) {
    RasterPlane &plane = line->planes[i];

    // The range ends at pixel end - 1, cut at the page width: the line
    // buffers hold lineWidth pixels.
    const int end = std::min(plane.width - plane.trailing, pageWidth);
    const bool blank = context->planes[i].shift != kInputShift ||
                       LineRangeIsEmpty(plane.data, plane.width, plane.first, plane.trailing) ||
                       plane.first >= end;
    if (!blank) {
      MaskInputLine(plane.data, plane.first, end);
    }
    const int n = blank ? 0 : ((end - 1) >> kInputShift) + 1;  // input bytes through pixel end - 1

    for (int j = 0; j < outputCount; ++j) {
      const SplitRow &row = kSplitTable[j];
      if (row.inputPlane != i) {
        continue;
      }
      LineExtent &extent = context->extent[j];
      LineState &newLine = context->planes[j].newLine;
      extent.width = plane.width;
      extent.first = plane.first;
      extent.trailing = plane.trailing;

      if (blank || extent.data == nullptr || context->planes[j].outShift != row.outShift) {
        SetBlank(&newLine);
      } else {
        const int outPixelsPerByte = 1 << row.outShift;
        const int m = (end + outPixelsPerByte - 1) / outPixelsPerByte;
        SplitLine(plane.data, n, row, extent.data, m);
        extent.first = 0;
        extent.trailing = 0;
        // m whole output bytes. For a range ending near pixel 32767 that can
        // be 32768 pixels, one more than a 16-bit width holds; 32767 names the
        // same last byte, m - 1.
        extent.width = static_cast<int16_t>(std::min(m << row.outShift, kMaxLineWidth));
        newLine.blank = ScanByteExtent(extent, row.outShift, &newLine.left, &newLine.right);
      }
      SetLinePosition(&newLine, line->lineNumber, context->linesPerBand);
    }
  }
}

}  // namespace inkband
