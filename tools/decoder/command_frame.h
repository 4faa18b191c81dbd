// Framing of the command stream: where one command ends and the next begins.
//
// Every command but the form feed is ESC ( letter, a 16-bit little-endian
// parameter length n, then n parameter bytes; the form feed is 0x0C alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/decode_fault.h"
#include "format/command_layouts.h"

namespace inkband::tools {

// Command letters, taken from the encoder's own templates.
constexpr uint8_t kSetUpLetter = kSetUpPair[2];             // 'I'
constexpr uint8_t kBandHeightLetter = kSetUpPair[8];        // 'J'
constexpr uint8_t kPlaneListLetter = kPlaneListK.bytes[2];  // 'L'
constexpr uint8_t kBandSkipLetter = kSkipPrefix[2];         // 'e'
constexpr uint8_t kBandDataLetter = kBandHeader[2];         // 'F'
constexpr size_t kFrameHeaderSize = 5;                      // ESC ( letter, length

struct Frame {
  size_t offset;                        // first byte: ESC, or the form feed
  size_t size;                          // whole command in bytes (1 for the form feed)
  uint8_t letter;                       // command letter; 0 for the form feed
  std::span<const uint8_t> parameters;  // the n parameter bytes; empty for the form feed
};

// Reads the command that starts at `offset` (below stream.size()). On success
// fills `frame` and returns true. Otherwise returns false and, unless `fault`
// is null, describes what was expected (kBadFraming, kUnknownCommand or
// kTruncated). Reads at most 5 bytes; the parameters are not checked.
bool ReadFrame(std::span<const uint8_t> stream, size_t offset, Frame *frame, Fault *fault);

// Name of a command letter for listings and messages, e.g. "band data block";
// "form feed" for 0.
const char *CommandName(uint8_t letter);

}  // namespace inkband::tools
