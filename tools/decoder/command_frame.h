// Framing of the command stream: where one command ends and the next begins.
//
// Every command but the form feed is ESC ( letter, a 16-bit little-endian
// parameter length n, then n parameter bytes; the form feed is 0x0C alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/decode_fault.h"
#include "inkband_page.h"

namespace inkband::tools {

// Command letters and framing, as the public page format gives them.
constexpr uint8_t kSetUpLetter = INKBAND_COMMAND_SET_UP;
constexpr uint8_t kBandHeightLetter = INKBAND_COMMAND_BAND_HEIGHT;
constexpr uint8_t kPlaneListLetter = INKBAND_COMMAND_PLANE_LIST;
constexpr uint8_t kBandSkipLetter = INKBAND_COMMAND_BAND_SKIP;
constexpr uint8_t kBandDataLetter = INKBAND_COMMAND_BAND_DATA;
constexpr size_t kFrameHeaderSize = INKBAND_FRAME_HEADER_SIZE;  // ESC ( letter, length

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
