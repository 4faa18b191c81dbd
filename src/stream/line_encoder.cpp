// The row code of band data blocks: PackBytes and EncodeLine.
#include "stream/line_encoder.h"

#include "stream/command_layouts.h"

namespace inkband {

namespace {

constexpr uint32_t kMaxGroup = 128;      // bytes of a full literal group, copies of a full repeat group
constexpr uint8_t kFullLiteral = 0x7F;   // header of a literal group of 128 bytes
constexpr uint8_t kLastPairFits = 0x7C;  // a literal group with this header or less takes a pair
constexpr uint8_t kFullRepeat = 0x81;    // header of a repeat group of 128 copies

// Header of a repeat group of `copies` (2 .. 128): 1 - copies as a byte.
constexpr uint8_t RepeatHeader(uint32_t copies) { return static_cast<uint8_t>(1 - copies); }

}  // namespace

// One forward pass over maximal runs of equal bytes. `open` is the header of
// the literal group that may still grow, or null: single bytes join it until
// it holds 128 bytes, pairs join it while it has room for them, and a run of
// three or more closes it.
uint16_t PackBytes(uint8_t *destination, const uint8_t *source, uint16_t count) {
  uint8_t *out = destination;
  uint8_t *open = nullptr;
  uint32_t at = 0;
  while (at < count) {
    const uint8_t value = source[at];
    uint32_t run = 1;
    while (at + run < count && source[at + run] == value) ++run;
    at += run;

    if (open != nullptr) {
      if (run == 1) {
        ++*open;
        *out++ = value;
        if (*open == kFullLiteral) open = nullptr;
        continue;
      }
      if (run == 2) {
        if (*open <= kLastPairFits) {
          *open = static_cast<uint8_t>(*open + 2);
        } else {
          open = out;
          *out++ = 0x01;
        }
        *out++ = value;
        *out++ = value;
        continue;
      }
      open = nullptr;
    }

    while (run > kMaxGroup) {
      *out++ = kFullRepeat;
      *out++ = value;
      run -= kMaxGroup;
    }
    if (run >= 2) {
      *out++ = RepeatHeader(run);
    } else {
      open = out;
      *out++ = 0x00;
    }
    *out++ = value;
  }
  return static_cast<uint16_t>(out - destination);
}

void EncodeLine(const LineState &line, BufferChunk *band, const uint8_t *bytes) {
  uint8_t *out = band->cursor;
  if (line.blank == kBlank) {
    *out++ = kRowTerminator;
  } else {
    // The zero bytes in front are runs of their own, never merged with the
    // groups of the inked bytes: 0x81 0x00 per 128, then the rest.
    uint32_t zeros = static_cast<uint32_t>(line.left);
    while (zeros > kMaxGroup) {
      *out++ = kFullRepeat;
      *out++ = 0x00;
      zeros -= kMaxGroup;
    }
    if (zeros > 0) {
      *out++ = static_cast<uint8_t>(1 - zeros);  // a repeat group; one zero is the literal group 00 00
      *out++ = 0x00;
    }
    out += PackBytes(out, bytes + line.left, static_cast<uint16_t>(line.right - line.left + 1));
    *out++ = kRowTerminator;
  }

  const uint32_t rowSize = static_cast<uint32_t>(out - band->cursor);
  band->cursor = out;
  uint8_t *lengthField = band->start + kBandLengthOffset;
  const uint32_t length = lengthField[0] | (static_cast<uint32_t>(lengthField[1]) << 8);
  const uint32_t total = length + rowSize;
  lengthField[0] = static_cast<uint8_t>(total);
  lengthField[1] = static_cast<uint8_t>(total >> 8);
}

}  // namespace inkband
