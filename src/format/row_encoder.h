// The row code of band data blocks: a run-length code whose rows end in the
// terminator byte 0x80.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// Encodes `count` bytes of `source` into `destination` as literal groups
// (header 0x00 .. 0x7F, then 1 .. 128 bytes) and repeat groups (header 0x81 ..
// 0xFF, then one byte standing for 2 .. 128 copies); 0x80 is never written as
// a header. Returns the bytes written, at most PackBytesBound(count); count 0
// writes nothing. `destination` must hold PackBytesBound(count) bytes and must
// not overlap `source`. Counts above kMaxPackCount may not fit the 16-bit
// result; a plane line never comes near it.
uint16_t PackBytes(uint8_t *destination, const uint8_t *source, uint16_t count);

// Worst-case size of PackBytes output for `count` input bytes: exact, every
// count has an input that reaches it.
//
// Why it holds. The output exceeds the input by one byte per literal group
// (its header) minus (copies - 2) per repeat group. A pair costs nothing; a
// run of 3 or more bytes starts with a repeat group of at least 3 copies,
// which saves at least one byte. A literal group that is not the last one
// ends in one of three ways:
//   - a run of 3 or more bytes: the saving of that run pays for the header;
//   - it fills up to 128 bytes;
//   - a pair that no longer fits, which needs at least 126 bytes in it.
// So every literal group whose header is not paid for holds at least 126
// input bytes, except the last group, which holds at least one. With n >= 1
// input bytes the excess is thus at most ceil(n / 126).
//
// That is reached when every group holds exactly 126 bytes: 126 single bytes
// (header 0x7D), then a pair that does not fit and opens the next group
// (0x01 v v), which 124 more single bytes fill to 126, and so on; the last
// group holds what is left. It falls one byte short when n = 126k + 1 with
// k >= 1: an excess of k + 1 would leave no byte outside k groups of exactly
// 126 bytes and a last group of one byte, but each of those groups ends in a
// pair that opens the next one, so the last group holds at least two bytes.
// The excess k is still reached there (a first group of 127 bytes). Hence,
// for n >= 2, an excess of ceil((n - 1) / 126) = (n + 124) / 126; one byte
// alone becomes 00 v.
constexpr int32_t PackBytesBound(int32_t count) {
  if (count <= 0) return 0;
  if (count == 1) return 2;
  return count + (count + 124) / 126;
}

// The largest count whose worst-case output still fits PackBytes' 16-bit
// result.
constexpr int32_t kMaxPackCount = 65018;
static_assert(PackBytesBound(kMaxPackCount) <= 0xFFFF && PackBytesBound(kMaxPackCount + 1) > 0xFFFF);

// Worst-case size of one row that EncodeLine appends for a line whose inked
// bytes lie within its first `lineBytes` bytes (right < lineBytes): zero-run
// prefix, packed bytes and terminator. A blank row is the terminator alone.
//
// Why it holds. With Z = left zero bytes in front and m <= lineBytes - Z bytes
// packed, the row is 2 * ceil(Z / 128) + PackBytesBound(m) + 1 bytes at most.
// Every further 128 zero bytes cost 2 more prefix bytes but take 128 bytes
// off the packed part, and so at least 128 bytes off its bound, so the worst Z is at most 128; the prefix
// then costs 2 whatever Z is, and Z = 1 leaves the longest packed part. Z = 0 gives no bigger row: the one
// more packed byte adds at most 2 bytes, as much as the prefix it replaces. So the worst row is the prefix 00
// 00, the worst case of PackBytes for lineBytes - 1 bytes and the terminator; a zero byte followed by that
// worst case reaches it.
constexpr int32_t RowBound(int32_t lineBytes) {
  if (lineBytes <= 0) return 1;
  return 2 + PackBytesBound(lineBytes - 1) + 1;
}

// A band of 16 rows of the widest line at 4 bits per pixel (7,016 pixels in
// 3,508 bytes) must fit a band data block.
static_assert(16 * RowBound(3508) <= kMaxBandLength);

// Appends one row for `line` to the band data block whose header is at
// `band->start`, advances `band->cursor` past it and adds the row's size to
// the block's length field (offsets 3 and 4, little-endian). A line whose
// `blank` is kBlank becomes the terminator alone; otherwise `bytes` holds the
// line, 0 <= left <= right, and the row is the zero bytes before `left` as
// runs of their own, the packed bytes `left` .. `right`, and the terminator.
// The band must have room for RowBound(right + 1) more bytes; nothing here
// tests its capacity.
void EncodeLine(const LineState &line, BufferChunk *band, const uint8_t *bytes);

}  // namespace inkband
