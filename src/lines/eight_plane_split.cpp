// The eight-plane split: each 4-bit input plane feeds two output planes
// through the value maps of one split table.
#include "lines/eight_plane_split.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lines/byte_words.h"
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

// Levels of both pixels of an input byte for every split row: for a 4-bit
// output row the output byte itself, for a 2-bit row the two 2-bit levels
// in the low four bits (first pixel in bits 3-2).
using SplitBytes = std::array<std::array<uint8_t, 256>, kMaxPagePlanes>;

// Rows j and j + 4 split the same input at the same depth (RowsPairUp): their
// levels by input byte side by side, row j's in the low byte.
using SplitPairBytes = std::array<std::array<uint16_t, 256>, kMaxPagePlanes / 2>;

constexpr SplitBytes MakeSplitBytes(const std::array<SplitRow, 8> &table) {
  SplitBytes bytes{};
  for (size_t j = 0; j < table.size(); ++j) {
    const SplitRow &row = table[j];
    const int outBits = 8 >> row.outShift;
    for (int pair = 0; pair < 256; ++pair) {
      const int high = pair >> 4;
      const int low = pair & 0x0F;
      const int first = high <= row.maxValue ? row.map[high] : 0;
      const int second = low <= row.maxValue ? row.map[low] : 0;
      bytes[j][pair] = static_cast<uint8_t>(first << outBits | second);
    }
  }
  return bytes;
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

namespace {

constexpr SplitBytes kSplitBytes = MakeSplitBytes(kSplitTable);

constexpr bool RowsPairUp(const std::array<SplitRow, 8> &table) {
  for (size_t j = 0; j < table.size() / 2; ++j) {
    const SplitRow &partner = table[j + table.size() / 2];
    if (table[j].inputPlane != partner.inputPlane || table[j].outShift != partner.outShift) {
      return false;
    }
  }
  return true;
}
static_assert(RowsPairUp(kSplitTable));

constexpr SplitPairBytes MakeSplitPairBytes(const SplitBytes &bytes) {
  SplitPairBytes pairs{};
  for (size_t j = 0; j < pairs.size(); ++j) {
    for (size_t v = 0; v < 256; ++v) {
      pairs[j][v] = static_cast<uint16_t>(bytes[j][v] | bytes[j + pairs.size()][v] << 8);
    }
  }
  return pairs;
}

constexpr SplitPairBytes kSplitPairBytes = MakeSplitPairBytes(kSplitBytes);
static_assert(kSplitBytes[0][0x12] == 0x01 && kSplitBytes[4][0x12] == 0x11);  // pixels 1, 2
static_assert(kSplitBytes[2][0x12] == 0x06 && kSplitBytes[3][0x70] == 0x00);  // levels 1, 2; 7 not accepted

// One output line that an input line is split into.
struct SplitTarget {
  int row;                                 // the output plane's split row
  const std::array<uint8_t, 256> *levels;  // the row's levels by input byte
  int16_t outShift;                        // 1: 4-bit output, 2: 2-bit output
  uint8_t *out;                            // the plane's line buffer
};

constexpr int kChunk = 16;  // input bytes mapped one by one in a step

// Writes the output for input bytes b .. b + count - 1 (b and count even)
// when all of them equal `value`: whole words while they fit, long stretches
// through memset.
void FillTarget(const SplitTarget &target, int b, int count, uint8_t value) {
  const uint8_t level = (*target.levels)[value];
  uint8_t *out = target.out + (target.outShift == 1 ? b : b / 2);
  const int bytes = target.outShift == 1 ? count : count / 2;
  const uint8_t fill =
      target.outShift == 1 ? level : static_cast<uint8_t>(level * 0x11);  // both pixels' levels
  if (bytes > 64) {
    std::memset(out, fill, static_cast<size_t>(bytes));
    return;
  }
  const uint64_t word = kEveryByte * fill;
  int i = 0;
  for (; i + 8 <= bytes; i += 8) {
    StoreWord(out + i, word);
  }
  for (; i < bytes; ++i) {
    out[i] = fill;
  }
}

// Maps input bytes b .. b + count - 1 one by one; an input byte at or past n
// counts as 0. The pointers are copied first: a store through `out` could
// otherwise be taken to change them.
void MapTarget(const SplitTarget &target, const uint8_t *input, int n, int b, int count) {
  const uint8_t *levels = target.levels->data();
  uint8_t *out = target.out;
  const int end = b + count;
  if (target.outShift == 1) {
    for (int i = b; i < end; ++i) {
      out[i] = levels[input[i]];
    }
    return;
  }
  const int pairsEnd = end < n ? end : b + ((n - b) & ~1);  // whole pairs of input bytes
  int i = b;
  for (; i < pairsEnd; i += 2) {
    out[i / 2] = static_cast<uint8_t>(levels[input[i]] << 4 | levels[input[i + 1]]);
  }
  if (i < end) {
    out[i / 2] = static_cast<uint8_t>(levels[input[i]] << 4);  // the line's last byte, alone
  }
}

// MapTarget for the targets of rows j and j + 4 at once, one lookup for both.
void MapPair(const SplitTarget &first, const SplitTarget &second, const uint8_t *input, int n, int b,
             int count) {
  const uint16_t *levels = kSplitPairBytes[static_cast<size_t>(first.row)].data();
  uint8_t *outFirst = first.out;
  uint8_t *outSecond = second.out;
  const int end = b + count;
  if (first.outShift == 1) {
    for (int i = b; i < end; ++i) {
      const uint32_t both = levels[input[i]];
      outFirst[i] = static_cast<uint8_t>(both);
      outSecond[i] = static_cast<uint8_t>(both >> 8);
    }
    return;
  }
  const int pairsEnd = end < n ? end : b + ((n - b) & ~1);
  int i = b;
  for (; i < pairsEnd; i += 2) {
    const uint32_t high = levels[input[i]];
    const uint32_t low = levels[input[i + 1]];
    outFirst[i / 2] = static_cast<uint8_t>((high & 0x0F) << 4 | (low & 0x0F));
    outSecond[i / 2] = static_cast<uint8_t>((high >> 8) << 4 | (low >> 8));
  }
  if (i < end) {
    const uint32_t high = levels[input[i]];
    outFirst[i / 2] = static_cast<uint8_t>((high & 0x0F) << 4);
    outSecond[i / 2] = static_cast<uint8_t>((high >> 8) << 4);
  }
}

// Writes every target's output for input bytes 0 .. n - 1: n output bytes
// for a 4-bit row, ceil(n / 2) for a 2-bit row (input pixel p becomes output
// pixel p). The input is looked at once for all targets. A run of 16 or more
// equal bytes (a margin, white space, flat colour) becomes one fill of its
// level per target; other bytes go through the levels 16 at a time. Every
// step starts at an even byte, so 2-bit outputs never split a byte.
void SplitInput(const uint8_t *input, int n, const SplitTarget *targets, int targetCount) {
  constexpr int kMinFill = 16;
  const bool pairedRows = targetCount == 2 && targets[0].row < kMaxPagePlanes / 2 &&
                          targets[1].row == targets[0].row + kMaxPagePlanes / 2;
  int b = 0;
  while (b < n) {
    const int runEnd = FindRunEnd(input, b, n, input[b]);
    const int fill = (runEnd - b) & ~1;  // an odd last byte is mapped on its own
    if (fill >= kMinFill || (fill > 0 && runEnd == n)) {
      for (int t = 0; t < targetCount; ++t) {
        FillTarget(targets[t], b, fill, input[b]);
      }
      b += fill;
      continue;
    }
    const int count = std::min(kChunk, n - b);
    if (pairedRows) {
      MapPair(targets[0], targets[1], input, n, b, count);
    } else {
      for (int t = 0; t < targetCount; ++t) {
        MapTarget(targets[t], input, n, b, count);
      }
    }
    b += count;
  }
}

}  // namespace

void SplitEightPlanes(OutputContext *context, RasterLine *line) {
  if (context == nullptr || line == nullptr) {
    return;
  }
  const int inputCount = std::min<int>(context->inputPlaneCount, OUTPUT_MAX_INPUT_PLANES);
  const int outputCount = std::min<int>(context->planeCount, static_cast<int>(kSplitTable.size()));
  const int pageWidth = std::clamp<int>(context->lineWidth, 0, kMaxLineWidth);

  LineState position = kInitialLine;  // row, band and line number: the same for every plane
  SetLinePosition(&position, line->lineNumber, context->linesPerBand);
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

    // The usable output planes of this input are split in one pass.
    SplitTarget targets[kMaxPagePlanes];
    int targetCount = 0;
    for (int j = 0; j < outputCount; ++j) {
      const SplitRow &row = kSplitTable[j];
      if (!blank && row.inputPlane == i && context->extent[j].data != nullptr &&
          context->planes[j].outShift == row.outShift) {
        targets[targetCount++] = {j, &kSplitBytes[j], row.outShift, context->extent[j].data};
      }
    }
    if (targetCount > 0) {
      SplitInput(plane.data, n, targets, targetCount);
    }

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
        extent.first = 0;
        extent.trailing = 0;
        // m whole output bytes. For a range ending near pixel 32767 that can
        // be 32768 pixels, one more than a 16-bit width holds; 32767 names the
        // same last byte, m - 1.
        extent.width = static_cast<int16_t>(std::min(m << row.outShift, kMaxLineWidth));
        newLine.blank = ScanByteExtent(extent, row.outShift, &newLine.left, &newLine.right);
      }
      newLine.row = position.row;
      newLine.lineNumber = position.lineNumber;
      newLine.band = position.band;
    }
  }
}

}  // namespace inkband
