// The row code of band data blocks: PackBytes and EncodeLine.
#include "format/row_encoder.h"

#include <bit>
#include <cstring>

#include "format/band_block.h"
#include "format/command_layouts.h"
#include "platform/byte_words.h"

namespace inkband {

namespace {

constexpr uint32_t kMaxGroup = 128;     // bytes of a full literal group, copies of a full repeat group
constexpr uint8_t kFullLiteral = 0x7F;  // header of a literal group of 128 bytes
constexpr uint8_t kFullRepeat = 0x81;   // header of a repeat group of 128 copies

// Header of a repeat group of `copies` (2 .. 128): 1 - copies as a byte.
constexpr uint8_t RepeatHeader(uint32_t copies) { return static_cast<uint8_t>(1 - copies); }

// Where the runs are, as bit masks over the input positions, for a window of
// kWindowWords 64-position words that moves on as the packing does (it only
// goes forward): bit i % 64 of equal[i / 64 - base] is set when source[i] ==
// source[i + 1] (i + 1 < count), and bit i % 64 of triples[...] when a run of
// three or more starts at i. Every word at or past the input's end is 0. The
// window covers a plane line of the widest A4 page whole, and keeps the stack
// small for the longest input.
constexpr uint32_t kWindowWords = 64;

struct RunMasks {
  const uint8_t *source;
  uint32_t count;
  uint32_t base;                     // first word of the window
  uint64_t equal[kWindowWords + 1];  // words base .. base + kWindowWords
  uint64_t triples[kWindowWords];    // words base .. base + kWindowWords - 1
};

// Word w of the neighbour mask, for a word that may reach the input's end.
uint64_t EqualWord(const uint8_t *source, uint32_t count, uint32_t w) {
  const uint32_t start = 64 * w;
  uint64_t bits = 0;
  uint32_t i = start;
  for (; i + 17 <= count && i < start + 64; i += 16) {
    bits |= static_cast<uint64_t>(EqualBytes16(source + i, source + i + 1)) << (i - start);
  }
  if (i + 1 < count && i < start + 64 && count >= 17) {
    // The last positions, i .. count - 2 (fewer than 16), from one compare
    // that ends at the input's last byte; bits past this word fall off.
    const uint32_t from = count - 17;
    return bits | static_cast<uint64_t>(EqualBytes16(source + from, source + from + 1) >> (i - from))
                      << (i - start);
  }
  for (; i + 1 < count && i < start + 64; ++i) {
    bits |= static_cast<uint64_t>(source[i] == source[i + 1]) << (i - start);
  }
  return bits;
}

// Moves the window to start at word `base` (at most the number of words),
// filling the neighbour mask 16 positions a compare. Past the input's last
// word only the zero word after it is written: the scans stop there.
void FillRunMasks(RunMasks *masks, uint32_t base) {
  const uint8_t *source = masks->source;
  const uint32_t count = masks->count;
  const uint32_t words = (count + 63) / 64;
  const uint32_t filled = words - base < kWindowWords ? words - base : kWindowWords;
  uint64_t *equal = masks->equal;
  masks->base = base;
  uint32_t k = 0;
  for (; k < filled && 64 * (base + k) + 65 <= count; ++k) {  // all 64 positions have their next byte
    const uint8_t *p = source + 64 * (base + k);
    equal[k] = static_cast<uint64_t>(EqualBytes16(p, p + 1)) |
               static_cast<uint64_t>(EqualBytes16(p + 16, p + 17)) << 16 |
               static_cast<uint64_t>(EqualBytes16(p + 32, p + 33)) << 32 |
               static_cast<uint64_t>(EqualBytes16(p + 48, p + 49)) << 48;
  }
  for (; k <= filled; ++k) {  // the input's last word, the word after the window
    equal[k] = base + k < words ? EqualWord(source, count, base + k) : 0;
  }
  for (uint32_t t = 0; t < filled; ++t) {
    masks->triples[t] = equal[t] & (equal[t] >> 1 | equal[t + 1] << 63);
  }
}

// First position i >= at where a run of three or more equal bytes starts, or
// count. kWhole: the window holds the whole input and never moves.
template <bool kWhole>
uint32_t NextLongRun(RunMasks *masks, uint32_t at) {
  uint32_t w = at / 64;
  if (!kWhole && w >= masks->base + kWindowWords) {
    FillRunMasks(masks, w);  // the last run ended on the window's edge
  }
  uint64_t bits = masks->triples[w - (kWhole ? 0 : masks->base)] & (~uint64_t{0} << (at % 64));
  while (bits == 0) {
    if (64 * ++w >= masks->count) {
      return masks->count;
    }
    if (!kWhole && w >= masks->base + kWindowWords) {
      FillRunMasks(masks, w);
    }
    bits = masks->triples[w - (kWhole ? 0 : masks->base)];
  }
  return 64 * w + static_cast<uint32_t>(std::countr_zero(bits));
}

// End of the run that holds position at: the first i > at whose byte differs
// from byte i - 1, or count (bit count - 1 is clear, as are all after it).
template <bool kWhole>
uint32_t RunEnd(RunMasks *masks, uint32_t at) {
  uint32_t w = at / 64;
  if (!kWhole && w >= masks->base + kWindowWords) {
    FillRunMasks(masks, w);  // the run's third byte lies past the window
  }
  uint64_t differs = ~masks->equal[w - (kWhole ? 0 : masks->base)] & (~uint64_t{0} << (at % 64));
  while (differs == 0) {
    ++w;
    if (!kWhole && w >= masks->base + kWindowWords) {
      FillRunMasks(masks, w);
    }
    differs = ~masks->equal[w - (kWhole ? 0 : masks->base)];
  }
  return 64 * w + static_cast<uint32_t>(std::countr_zero(differs)) + 1;
}

// Copies n bytes (at most a literal group, 128) between buffers that do not
// overlap, without writing past out + n and without a call: 8-byte moves,
// the last one overlapping the one before.
inline void CopySpan(uint8_t *out, const uint8_t *in, uint32_t n) {
  if (n >= 8) {
    uint32_t i = 0;
    for (; i + 8 < n; i += 8) {
      uint64_t word;
      std::memcpy(&word, in + i, 8);
      std::memcpy(out + i, &word, 8);
    }
    uint64_t tail;
    std::memcpy(&tail, in + n - 8, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else if (n > 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

// Copies 16 bytes; the caller knows that all 16 are there to read and may
// be written.
inline void CopySixteen(uint8_t *out, const uint8_t *in) {
  uint64_t head;
  uint64_t tail;
  std::memcpy(&head, in, 8);
  std::memcpy(&tail, in + 8, 8);
  std::memcpy(out, &head, 8);
  std::memcpy(out + 8, &tail, 8);
}

// Input counts up to this are packed into a buffer on the stack with room to
// spare, where short literal spans are moved 16 bytes at a time whatever their
// length, then copied out; a plane line of 7,016 pixels at 4 bits is 3,508
// bytes.
constexpr uint32_t kStagedCount = 4096;
constexpr uint32_t kSlack = 16;
static_assert(kStagedCount <= 64 * kWindowWords);

template <bool kSpare>
uint32_t PackRuns(uint8_t *destination, const uint8_t *source, uint32_t n, RunMasks *masks);

}  // namespace

// The input falls into stretches of runs of one or two bytes, each ended by a
// run of three or more (or the end). Inside a stretch a literal group takes
// singles and pairs alike as long as it has room, so whole spans go out with
// one copy and only the runs at the edges of a group are looked at one by
// one; this gives the same groups as taking the runs one at a time:
//   - a single joins the open group, which closes when it holds 128 bytes;
//   - a pair joins it while its header is at most 0x7C (126 bytes or fewer
//     after), otherwise opens a new group 01 v v; with no open group it is a
//     repeat group FF v;
//   - a run of three or more closes the group and becomes repeat groups of at
//     most 128 copies, a lone remainder opening a literal group 00 v.
// Any prefix of a stretch that ends on a run boundary with the group at 127
// bytes or fewer is taken whole by those rules: every pair in it ends at 127
// bytes at most, so it began at 125 or fewer.
uint16_t PackBytes(uint8_t *destination, const uint8_t *source, uint16_t count) {
  RunMasks masks;
  masks.source = source;
  masks.count = count;
  FillRunMasks(&masks, 0);
  if (count <= kStagedCount) {
    uint8_t staged[PackBytesBound(kStagedCount) + kSlack];
    const uint32_t size = PackRuns<true>(staged, source, count, &masks);
    if (size > 0) {  // no input: the destination may be null
      std::memcpy(destination, staged, size);
    }
    return static_cast<uint16_t>(size);
  }
  return static_cast<uint16_t>(PackRuns<false>(destination, source, count, &masks));
}

namespace {

// The packing proper. With kSpare, the input is at most kStagedCount bytes,
// so that the masks' window holds all of it, and `destination` has kSlack
// bytes of room past the longest code, which short spans may overwrite.
template <bool kSpare>
uint32_t PackRuns(uint8_t *destination, const uint8_t *source, uint32_t n, RunMasks *masks) {
  uint8_t *out = destination;
  uint8_t *open = nullptr;  // header of the open literal group; its bytes: *open + 1
  uint32_t at = 0;          // always the start of a run
  while (at < n) {
    const uint32_t stretchEnd = NextLongRun<kSpare>(masks, at);
    const uint32_t length = stretchEnd - at;
    if (open == nullptr && length - 1 < kFullLiteral && !(length >= 2 && source[at] == source[at + 1])) {
      // The common stretch between two long runs: no group open, 1 .. 127
      // bytes, no pair in front. It is one literal group; the run after it
      // (or the end) closes it.
      *out = static_cast<uint8_t>(length - 1);
      if (kSpare && length <= kSlack && at + kSlack <= n) {
        CopySixteen(out + 1, source + at);
      } else {
        CopySpan(out + 1, source + at, length);
      }
      out += length + 1;
      at = stretchEnd;
    }
    while (at < stretchEnd) {
      if (open == nullptr) {
        if (at + 1 < stretchEnd && source[at] == source[at + 1]) {
          *out++ = RepeatHeader(2);
          *out++ = source[at];
          at += 2;
          continue;
        }
        open = out;
        *out++ = 0x00;
        *out++ = source[at++];
        continue;
      }
      const uint32_t held = *open + 1u;  // 1 .. 127 while open
      uint32_t take = stretchEnd - at;
      if (held + take > kFullLiteral) {
        // Up to 127 bytes, but not through the first byte of a pair.
        take = kFullLiteral - held;
        if (take > 0 && source[at + take] == source[at + take - 1]) {
          --take;
        }
      }
      CopySpan(out, source + at, take);
      out += take;
      at += take;
      *open = static_cast<uint8_t>(*open + take);
      if (at == stretchEnd) {
        break;
      }
      // The group holds 126 or 127 bytes and a run starts at `at`.
      if (at + 1 < stretchEnd && source[at] == source[at + 1]) {
        open = out;  // the pair no longer fits: a new group of two
        *out++ = 0x01;
        *out++ = source[at];
        *out++ = source[at];
        at += 2;
      } else {
        *out++ = source[at++];
        ++*open;
        if (*open == kFullLiteral) {
          open = nullptr;
        }
      }
    }
    if (at >= n) {
      break;
    }

    // A run of three or more.
    const uint8_t value = source[at];
    const uint32_t runEnd = RunEnd<kSpare>(masks, at + 2);
    uint32_t run = runEnd - at;
    at = runEnd;
    open = nullptr;
    if (run <= kMaxGroup) {
      out[0] = RepeatHeader(run);
      out[1] = value;
      out += 2;
      continue;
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
  return static_cast<uint32_t>(out - destination);
}

}  // namespace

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
  AddToBlockLength(band, rowSize);
}

}  // namespace inkband
