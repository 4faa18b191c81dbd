// A fuzzer's input read as a stream of small decisions, and the check that
// stops a fuzzer at the first broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace inkband::fuzz {

// Past the end of the input every read gives 0, so that any input, however
// short, drives the fuzzer to a definite end.
struct FuzzInput {
  const uint8_t *data;
  size_t size;
  size_t at = 0;

  bool Empty() const { return at >= size; }
  size_t Left() const { return Empty() ? 0 : size - at; }

  uint8_t Byte() { return Empty() ? 0 : data[at++]; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() {
    uint32_t low = U16();
    uint32_t high = U16();
    return static_cast<int32_t>(low | high << 16);
  }
  // Up to `count` bytes; fewer at the end of the input.
  const uint8_t *Take(size_t count, size_t *taken) {
    *taken = count < Left() ? count : Left();
    const uint8_t *bytes = data + at;
    at += *taken;
    return bytes;
  }
};

}  // namespace inkband::fuzz

// A broken property: says where and what, then aborts so that the fuzzer
// (or the replay runner under CTest) reports the input.
#define FUZZ_CHECK(condition, ...)                                                            \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: property broken: %s\n  ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                      \
      std::fprintf(stderr, "\n");                                                             \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)
