// The band data block: ESC ( F, the 16-bit length of its rows, then the rows
// of one plane's band, held in one chunk of kBandChunkSize bytes.
#pragma once

#include <cstdint>

#include "context/context.h"
#include "format/command_layouts.h"

namespace inkband {

static_assert(kBandHeaderSize == static_cast<int>(kBandHeader.size()));
static_assert(kBandLengthOffset + 2 == kBandHeaderSize);  // the length ends the header

// Rows' byte count in the header at the start of a band chunk (little-endian,
// offsets 3 and 4).
inline int32_t BlockLength(const BufferChunk &chunk) {
  return chunk.start[kBandLengthOffset] | (chunk.start[kBandLengthOffset + 1] << 8);
}

// Stores the rows' byte count (taken as 16 bits) in the block header.
inline void SetBlockLength(BufferChunk *chunk, int32_t length) {
  chunk->start[kBandLengthOffset] = static_cast<uint8_t>(length & 0xFF);
  chunk->start[kBandLengthOffset + 1] = static_cast<uint8_t>((length >> 8) & 0xFF);
}

// Adds `rowBytes` just appended at the cursor to the block's length. Every
// row goes through here, so it is inline.
inline void AddToBlockLength(BufferChunk *chunk, uint32_t rowBytes) {
  uint8_t *lengthField = chunk->start + kBandLengthOffset;
  const uint32_t length = lengthField[0] | (static_cast<uint32_t>(lengthField[1]) << 8);
  const uint32_t total = length + rowBytes;
  lengthField[0] = static_cast<uint8_t>(total);
  lengthField[1] = static_cast<uint8_t>(total >> 8);
}

// Appends one blank row (a bare terminator) to a band block.
inline void WriteBlankRow(BufferChunk *chunk) {
  *chunk->cursor++ = kRowTerminator;
  SetBlockLength(chunk, BlockLength(*chunk) + 1);
}

// A block that holds nothing but blank rows once padded to linesPerBand: no
// row yet, or one terminator per row.
inline bool BlockIsEmpty(int32_t length, int32_t linesPerBand) {
  return length == 0 || length == linesPerBand;
}

// Makes `chunk` a single-chunk chain over `buffer` (kBandChunkSize bytes,
// owned by the chunk from now on) holding an empty block: the header, no row.
void StartBandBlock(BufferChunk *chunk, uint8_t *buffer);

// Empties the block: cursor just past the header, length 0. The command
// letter at offsets 0 .. 2 stays as it is.
void EmptyBandBlock(BufferChunk *chunk);

}  // namespace inkband
