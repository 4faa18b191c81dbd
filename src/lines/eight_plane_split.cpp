// The eight-plane split: each 4-bit input plane feeds two output planes
// through the value maps of one split table.
#include "lines/eight_plane_split.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "context/line_position.h"
#include "lines/extent_scan.h"
#include "platform/byte_words.h"

namespace inkband {
namespace {

constexpr int16_t kInputShift = 1;  // input planes: 4 bits, two pixels a byte
constexpr int kInputBits = 8 >> kInputShift;
constexpr int kMaxLineWidth = 32767;

// Marks a plane's new line as holding no ink.
void SetBlank(LineState *state) {
  state->blank = kBlank;
  state->left = 0;
  state->right = 0;
}

// Input bytes lo .. end - 1 of a line; none when lo >= end.
struct ByteSpan {
  int lo;
  int end;
};

// Clears, in the caller's bytes, every pixel outside the inked part of the
// range first .. end - 1 that shares a byte with it, and every byte wholly
// before `first`. Both edge bytes hold pixels of the range, so the stores stay
// inside bytes 0 .. (end - 1) >> 1.
//
// Returns the bytes among 0 .. n - 1 (n = ((end - 1) >> 1) + 1) that can
// still be non-zero: those of the inked pixels, widened to the byte that
// holds pixel first - 1 when `first` is odd and to byte n - 1 when `end` is
// odd (the pixel that shares a byte with the range's end pixel is kept as it
// is when it lies outside the inked part). lo is even; end is even or n.
ByteSpan MaskInputLine(uint8_t *bytes, int16_t first, int end) {
  const int n = ((end - 1) >> kInputShift) + 1;
  int16_t edgeFirst = first;
  int16_t edgeCount = static_cast<int16_t>(end - first);  // 1 .. 32767
  uint8_t edges[2];
  ByteSpan span = {0, n};
  if (ScanEdgeBytes(bytes, kInputBits, &edgeFirst, &edgeCount, edges) == 0) {
    if (edges[0] != 0) {
      bytes[edgeFirst] = edges[0];
    }
    if (edges[1] != 0) {
      bytes[edgeFirst + edgeCount + 1] = edges[1];
    }
    // Ink lies in bytes edgeFirst .. edgeFirst + edgeCount + 1 (the last one
    // when the inked pixels end inside it); edgeCount is 0 without ink, and
    // then so is the span, unless a byte at an odd end widens it.
    const bool inked = edges[0] != 0;
    span.lo = inked ? edgeFirst : n;
    span.end = inked ? std::min(edgeFirst + edgeCount + 2, n) : 0;
    if ((first & 1) != 0) {
      span.lo = std::min(span.lo, first >> kInputShift);
      span.end = std::max(span.end, (first >> kInputShift) + 1);
    }
    if ((end & 1) != 0) {
      span.lo = std::min(span.lo, n - 1);
      span.end = n;
    }
    if (span.lo >= span.end) {
      span = {0, 0};
    }
    span.lo &= ~1;
    span.end = std::min(span.end + (span.end & 1), n);
  }
  ZeroBytes(bytes, first >> kInputShift);
  return span;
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
  // Each row's two 2-bit levels fill four bits, so the levels of byte i moved
  // up four bits and those of byte i + 1 make both output bytes at once.
  const int pairsEnd = end < n ? end : b + ((n - b) & ~1);
  int i = b;
  for (; i < pairsEnd; i += 2) {
    const uint32_t both = static_cast<uint32_t>(levels[input[i]]) << 4 | levels[input[i + 1]];
    const size_t k = static_cast<size_t>(i) / 2;
    outFirst[k] = static_cast<uint8_t>(both);
    outSecond[k] = static_cast<uint8_t>(both >> 8);
  }
  if (i < end) {
    const uint32_t both = static_cast<uint32_t>(levels[input[i]]) << 4;
    const size_t k = static_cast<size_t>(i) / 2;
    outFirst[k] = static_cast<uint8_t>(both);
    outSecond[k] = static_cast<uint8_t>(both >> 8);
  }
}

// How many input bytes from b on (b even, just after a fill, a run of fewer
// than 16 equal bytes starting there) to map one by one: the next 16 (or the
// rest of the line), but only up to the even byte at or after the start of a
// run that ends the 16 and goes on through the next 16 at least: a tint edge
// in a smooth area is a byte or two, and the run after it goes to the fill.
// Even and at least 2, or the rest of the line.
int MapCount(const uint8_t *input, int n, int b) {
  if (n - b < 2 * kChunk) {
    return std::min(kChunk, n - b);
  }
  const uint8_t value = input[b + kChunk - 1];
  uint8_t pattern[kChunk];
  std::memset(pattern, value, sizeof pattern);
  constexpr uint32_t kAllSame = (1u << kChunk) - 1;
  if (EqualBytes16(input + b + kChunk, pattern) != kAllSame) {
    return kChunk;
  }
  // Bits 16 .. 31 hold the chunk's equality bits: the leading ones of the
  // word are the run that ends the chunk, 1 .. 15 bytes (the run from b is
  // shorter than 16, so not all 16 bytes are equal).
  const int tail = std::countl_one(EqualBytes16(input + b, pattern) << kChunk);
  return std::max(2, (kChunk - tail + 1) & ~1);
}

// Clears the output for input bytes b .. e - 1 (b even; e even or the
// line's end): an odd last byte's output byte is cleared whole.
void ZeroTarget(const SplitTarget &target, int b, int e) {
  if (target.outShift == 1) {
    ZeroBytes(target.out + b, e - b);
  } else {
    ZeroBytes(target.out + b / 2, (e + 1) / 2 - b / 2);
  }
}

// Writes every target's output for input bytes 0 .. n - 1: n output bytes
// for a 4-bit row, ceil(n / 2) for a 2-bit row (input pixel p becomes output
// pixel p). Only bytes span.lo .. span.end - 1 can be non-zero (a zero byte
// has level 0 in every row): the rest is cleared. The span is looked at once
// for all targets. A run of 16 or more equal bytes (white space, flat colour)
// becomes one fill of its level per target; other bytes go through the levels
// 16 at a time, or up to a long run that starts among those 16. Every step
// starts at an even byte, so 2-bit outputs never split a byte.
//
// Returns the input bytes whose outputs can be non-zero: every byte not in it
// was a fill of level 0 or cleared.
ByteSpan SplitInput(const uint8_t *input, int n, ByteSpan span, const SplitTarget *targets, int targetCount) {
  constexpr int kMinFill = 16;
  const bool pairedRows = targetCount == 2 && targets[0].row < kMaxPagePlanes / 2 &&
                          targets[1].row == targets[0].row + kMaxPagePlanes / 2;
  for (int t = 0; t < targetCount; ++t) {
    ZeroTarget(targets[t], 0, span.lo);
    ZeroTarget(targets[t], span.end, n);
  }
  ByteSpan inked = {span.end, span.lo};  // empty until something but a blank fill is written
  const int end = span.end;
  int b = span.lo;
  bool afterFill = false;  // busy stretches go 16 bytes a step without a look ahead
  while (b < end) {
    const uint8_t value = input[b];
    const int runEnd = FindRunEnd(input, b, end, value);
    const int fill = (runEnd - b) & ~1;  // an odd last byte is mapped on its own
    if (fill >= kMinFill || (fill > 0 && runEnd == end)) {
      for (int t = 0; t < targetCount; ++t) {
        FillTarget(targets[t], b, fill, value);
      }
      if (value != 0) {
        inked.lo = std::min(inked.lo, b);
        inked.end = b + fill;
      }
      b += fill;
      afterFill = true;
      continue;
    }
    const int count = afterFill ? MapCount(input, end, b) : std::min(kChunk, end - b);
    afterFill = false;
    if (pairedRows) {
      MapPair(targets[0], targets[1], input, end, b, count);
    } else {
      for (int t = 0; t < targetCount; ++t) {
        MapTarget(targets[t], input, end, b, count);
      }
    }
    inked.lo = std::min(inked.lo, b);
    inked.end = b + count;
    b += count;
  }
  return inked;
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
    const ByteSpan span = blank ? ByteSpan{0, 0} : MaskInputLine(plane.data, plane.first, end);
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
    ByteSpan inked = {0, 0};
    if (targetCount > 0) {
      inked = SplitInput(plane.data, n, span, targets, targetCount);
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
        // The first and last non-zero output byte lie among the outputs of
        // the inked input bytes (output byte k holds input bytes 2k and
        // 2k + 1 at 2 bits): the rest of 0 .. m - 1 is 0.
        const int lo = row.outShift == 1 ? inked.lo : inked.lo / 2;
        const int hi = std::min(row.outShift == 1 ? inked.end : (inked.end + 1) / 2, m);
        const int left = lo < hi ? FindFirstNonZero(extent.data, lo, hi) : hi;
        if (left < hi) {
          newLine.blank = kInked;
          newLine.left = left;
          newLine.right = FindLastNonZero(extent.data, left, hi);  // byte left at the latest
        } else {
          SetBlank(&newLine);
        }
      }
      newLine.row = position.row;
      newLine.lineNumber = position.lineNumber;
      newLine.band = position.band;
    }
  }
}

}  // namespace inkband
