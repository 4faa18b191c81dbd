// Eight bytes of a line at a time: unaligned loads and stores in memory order,
// and the byte positions that a word's bits give away.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The one place that uses vector instructions: the 16-byte compare below.
// SSE2 is part of every x86-64 processor and NEON of every AArch64 one, so
// neither needs a flag or a run-time check; any other target takes the
// portable form, which the tests check against the vector one, and which
// INKBAND_PORTABLE_BYTE_COMPARE selects everywhere (to run the whole suite
// on it).
#if defined(INKBAND_PORTABLE_BYTE_COMPARE)
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define INKBAND_BYTE_COMPARE_SSE2 1
#elif defined(__aarch64__) || defined(_M_ARM64)
#include <arm_neon.h>
#define INKBAND_BYTE_COMPARE_NEON 1
#endif

namespace inkband {

constexpr uint64_t kEveryByte = 0x0101010101010101u;  // 0x01 in every byte
constexpr uint64_t kHighBits = 0x8080808080808080u;   // bit 7 of every byte

constexpr uint64_t ByteSwap(uint64_t w) {
  w = ((w & 0x00FF00FF00FF00FFu) << 8) | ((w >> 8) & 0x00FF00FF00FF00FFu);
  w = ((w & 0x0000FFFF0000FFFFu) << 16) | ((w >> 16) & 0x0000FFFF0000FFFFu);
  return (w << 32) | (w >> 32);
}

// Bytes p[0] .. p[7] as a word whose bits 8k .. 8k + 7 hold p[k], on a machine
// of either byte order. memcpy makes the load legal at any alignment; the
// compiler turns it into one load (and, big-endian, one swap).
inline uint64_t LoadWord(const uint8_t *p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    w = ByteSwap(w);
  }
  return w;
}

// Stores a word of LoadWord's layout back: byte k goes to p[k].
inline void StoreWord(uint8_t *p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) {
    w = ByteSwap(w);
  }
  std::memcpy(p, &w, sizeof w);
}

// Four bytes of a word of LoadWord's layout: byte k of w goes to p[k].
inline void StoreFour(uint8_t *p, uint32_t w) {
  if constexpr (std::endian::native == std::endian::big) {
    w = static_cast<uint32_t>(ByteSwap(w) >> 32);
  }
  std::memcpy(p, &w, sizeof w);
}

// Bytes p[0] .. p[7] with p[0] in the most significant bits: the order in
// which the pixels of a line follow each other.
inline uint64_t LoadBigEndianWord(const uint8_t *p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::little) {
    w = ByteSwap(w);
  }
  return w;
}

// Index 0 .. 7 of the first and of the last non-zero byte of a word of
// LoadWord's layout; w must not be 0.
inline int FirstNonZeroByte(uint64_t w) { return std::countr_zero(w) >> 3; }
inline int LastNonZeroByte(uint64_t w) { return 7 - (std::countl_zero(w) >> 3); }

// Bit k set when byte k of w (LoadWord's layout) is zero. The multiply gathers bit 7 of byte k into bit
// 56 + k: every other product lands below bit 56 or past bit 63, and no two
// on the same bit, so nothing carries into the top byte.
constexpr uint32_t ZeroByteBits(uint64_t w) {
  constexpr uint64_t kLowBits = ~kHighBits;
  const uint64_t zeroHigh = ~(((w & kLowBits) + kLowBits) | w) & kHighBits;
  return static_cast<uint32_t>(((zeroHigh >> 7) * 0x0102040810204080u) >> 56);
}

// Bit k (0 .. 15) set when a[k] == b[k]: the portable form.
inline uint32_t EqualBytes16Portable(const uint8_t *a, const uint8_t *b) {
  return ZeroByteBits(LoadWord(a) ^ LoadWord(b)) | ZeroByteBits(LoadWord(a + 8) ^ LoadWord(b + 8)) << 8;
}

// True when the 64 bytes at p all hold `value`: the portable form.
inline bool AllBytesEqual64Portable(const uint8_t *p, uint8_t value) {
  const uint64_t pattern = kEveryByte * value;
  uint64_t differ = 0;
  for (int k = 0; k < 64; k += 8) {
    differ |= LoadWord(p + k) ^ pattern;
  }
  return differ == 0;
}

// Bit k (0 .. 15) set when a[k] == b[k]; reads 16 bytes at a and at b.
inline uint32_t EqualBytes16(const uint8_t *a, const uint8_t *b) {
#if defined(INKBAND_BYTE_COMPARE_SSE2)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
#elif defined(INKBAND_BYTE_COMPARE_NEON)
  static const uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t equal = vandq_u8(vceqq_u8(vld1q_u8(a), vld1q_u8(b)), vld1q_u8(kWeights));
  return static_cast<uint32_t>(vaddv_u8(vget_low_u8(equal))) |
         static_cast<uint32_t>(vaddv_u8(vget_high_u8(equal))) << 8;
#else
  return EqualBytes16Portable(a, b);
#endif
}

// True when the 64 bytes at p all hold `value`: one test for the four
// 16-byte blocks together, which is what long runs and blank margins need.
inline bool AllBytesEqual64(const uint8_t *p, uint8_t value) {
#if defined(INKBAND_BYTE_COMPARE_SSE2)
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  const auto at = [p](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k)); };
  const __m128i differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(at(0), v), _mm_xor_si128(at(1), v)),
                                      _mm_or_si128(_mm_xor_si128(at(2), v), _mm_xor_si128(at(3), v)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
#elif defined(INKBAND_BYTE_COMPARE_NEON)
  const uint8x16_t v = vdupq_n_u8(value);
  const uint8x16_t differ = vorrq_u8(vorrq_u8(veorq_u8(vld1q_u8(p), v), veorq_u8(vld1q_u8(p + 16), v)),
                                     vorrq_u8(veorq_u8(vld1q_u8(p + 32), v), veorq_u8(vld1q_u8(p + 48), v)));
  return vmaxvq_u8(differ) == 0;
#else
  return AllBytesEqual64Portable(p, value);
#endif
}

// The scans over runs and blank stretches, in two forms: eight bytes a word
// (any machine) and sixteen a compare (EqualBytes16). FindRunEnd,
// FindFirstNonZero and FindLastNonZero below pick the second where there
// are vector compares; the tests hold both to the same answers.

// Index of the first byte among bytes at .. end - 1 that differs from
// `value`, or end; reads no byte outside them. Long runs (blank margins, flat
// areas) go 32 bytes a step.
inline int32_t FindRunEndByWords(const uint8_t *bytes, int32_t at, int32_t end, uint8_t value) {
  const uint64_t pattern = kEveryByte * value;
  if (at + 8 <= end) {  // most runs in busy lines end within a word
    const uint64_t differs = LoadWord(bytes + at) ^ pattern;
    if (differs != 0) {
      return at + FirstNonZeroByte(differs);
    }
    at += 8;
  }
  while (at + 32 <= end &&
         ((LoadWord(bytes + at) ^ pattern) | (LoadWord(bytes + at + 8) ^ pattern) |
          (LoadWord(bytes + at + 16) ^ pattern) | (LoadWord(bytes + at + 24) ^ pattern)) == 0) {
    at += 32;
  }
  for (; at + 8 <= end; at += 8) {
    const uint64_t differs = LoadWord(bytes + at) ^ pattern;
    if (differs != 0) {
      return at + FirstNonZeroByte(differs);
    }
  }
  while (at < end && bytes[at] == value) {
    ++at;
  }
  return at;
}

// Index of the first non-zero byte among bytes lo .. end - 1, or end; reads
// no byte outside them. 32 bytes a step through blank stretches.
inline int32_t FindFirstNonZeroByWords(const uint8_t *bytes, int32_t lo, int32_t end) {
  int32_t i = lo;
  while (i + 32 <= end && (LoadWord(bytes + i) | LoadWord(bytes + i + 8) | LoadWord(bytes + i + 16) |
                           LoadWord(bytes + i + 24)) == 0) {
    i += 32;
  }
  for (; i + 8 <= end; i += 8) {
    const uint64_t w = LoadWord(bytes + i);
    if (w != 0) {
      return i + FirstNonZeroByte(w);
    }
  }
  while (i < end && bytes[i] == 0) {
    ++i;
  }
  return i;
}

// Index of the last non-zero byte among bytes lo .. end - 1, or lo - 1; reads
// no byte outside them.
inline int32_t FindLastNonZeroByWords(const uint8_t *bytes, int32_t lo, int32_t end) {
  int32_t i = end;  // bytes i .. end - 1 are zero
  while (i - 32 >= lo && (LoadWord(bytes + i - 32) | LoadWord(bytes + i - 24) | LoadWord(bytes + i - 16) |
                          LoadWord(bytes + i - 8)) == 0) {
    i -= 32;
  }
  for (; i - 8 >= lo; i -= 8) {
    const uint64_t w = LoadWord(bytes + i - 8);
    if (w != 0) {
      return i - 8 + LastNonZeroByte(w);
    }
  }
  while (i > lo && bytes[i - 1] == 0) {
    --i;
  }
  return i - 1;
}

// The same three scans, 16 bytes a compare and 64 a step through long runs.
// A range of 16 bytes or more ends with one compare of its last (or, going
// backwards, first) 16 bytes, which may overlap bytes already looked at.
inline int32_t FindRunEndByVectors(const uint8_t *bytes, int32_t at, int32_t end, uint8_t value) {
  constexpr uint32_t kAllSame = 0xFFFF;
  uint8_t pattern[16];
  std::memset(pattern, value, sizeof pattern);
  const int32_t from = at;
  if (at + 16 <= end) {  // most runs in busy lines end within 16 bytes
    const uint32_t same = EqualBytes16(bytes + at, pattern);
    if (same != kAllSame) {
      return at + std::countr_zero(~same);
    }
    at += 16;
  }
  while (at + 64 <= end && AllBytesEqual64(bytes + at, value)) {
    at += 64;
  }
  for (; at + 16 <= end; at += 16) {
    const uint32_t same = EqualBytes16(bytes + at, pattern);
    if (same != kAllSame) {
      return at + std::countr_zero(~same);
    }
  }
  if (at < end && end - from >= 16) {
    // Bytes from .. at - 1 hold the value, so the first that differs among
    // the last 16 lies at or after at; none: the run reaches the end.
    const uint32_t same = EqualBytes16(bytes + end - 16, pattern);
    return end - 16 + std::countr_zero(~same);  // 16 when all hold it
  }
  while (at < end && bytes[at] == value) {
    ++at;
  }
  return at;
}

inline int32_t FindFirstNonZeroByVectors(const uint8_t *bytes, int32_t lo, int32_t end) {
  constexpr uint32_t kAllZero = 0xFFFF;
  static constexpr uint8_t kZeros[16] = {};
  int32_t i = lo;
  while (i + 64 <= end && AllBytesEqual64(bytes + i, 0)) {
    i += 64;
  }
  for (; i + 16 <= end; i += 16) {
    const uint32_t zero = EqualBytes16(bytes + i, kZeros);
    if (zero != kAllZero) {
      return i + std::countr_zero(~zero);
    }
  }
  if (i < end && end - lo >= 16) {
    // Bytes lo .. i - 1 are zero; 16 from the end when the last ones are too.
    return end - 16 + std::countr_zero(~EqualBytes16(bytes + end - 16, kZeros));
  }
  while (i < end && bytes[i] == 0) {
    ++i;
  }
  return i;
}

inline int32_t FindLastNonZeroByVectors(const uint8_t *bytes, int32_t lo, int32_t end) {
  constexpr uint32_t kAllZero = 0xFFFF;
  static constexpr uint8_t kZeros[16] = {};
  int32_t i = end;  // bytes i .. end - 1 are zero
  while (i - 64 >= lo && AllBytesEqual64(bytes + i - 64, 0)) {
    i -= 64;
  }
  for (; i - 16 >= lo; i -= 16) {
    const uint32_t zero = EqualBytes16(bytes + i - 16, kZeros);
    if (zero != kAllZero) {
      return i - 16 + 31 - std::countl_zero(~zero & kAllZero);
    }
  }
  if (i > lo && end - lo >= 16) {
    // Bytes i .. end - 1 are zero, so the last non-zero byte among the first
    // 16 lies before i; lo - 1 when they are all zero.
    const uint32_t inked = ~EqualBytes16(bytes + lo, kZeros) & kAllZero;
    return lo + 31 - std::countl_zero(inked);  // countl_zero(0) is 32
  }
  while (i > lo && bytes[i - 1] == 0) {
    --i;
  }
  return i - 1;
}

#if defined(INKBAND_BYTE_COMPARE_SSE2) || defined(INKBAND_BYTE_COMPARE_NEON)
inline int32_t FindRunEnd(const uint8_t *bytes, int32_t at, int32_t end, uint8_t value) {
  return FindRunEndByVectors(bytes, at, end, value);
}
inline int32_t FindFirstNonZero(const uint8_t *bytes, int32_t lo, int32_t end) {
  return FindFirstNonZeroByVectors(bytes, lo, end);
}
inline int32_t FindLastNonZero(const uint8_t *bytes, int32_t lo, int32_t end) {
  return FindLastNonZeroByVectors(bytes, lo, end);
}
#else
inline int32_t FindRunEnd(const uint8_t *bytes, int32_t at, int32_t end, uint8_t value) {
  return FindRunEndByWords(bytes, at, end, value);
}
inline int32_t FindFirstNonZero(const uint8_t *bytes, int32_t lo, int32_t end) {
  return FindFirstNonZeroByWords(bytes, lo, end);
}
inline int32_t FindLastNonZero(const uint8_t *bytes, int32_t lo, int32_t end) {
  return FindLastNonZeroByWords(bytes, lo, end);
}
#endif

}  // namespace inkband
