// Starting and emptying band data blocks.
#include "format/band_block.h"

#include <cstring>

namespace inkband {

void StartBandBlock(BufferChunk *chunk, uint8_t *buffer) {
  *chunk = BufferChunk{};
  chunk->base = buffer;
  chunk->start = buffer;
  chunk->capacity = kBandChunkSize;
  std::memcpy(buffer, kBandHeader.data(), kBandHeader.size());
  chunk->cursor = buffer + kBandHeaderSize;
  chunk->kept = kBandHeaderSize;  // the header survives every ResetChain
}

void EmptyBandBlock(BufferChunk *chunk) {
  SetBlockLength(chunk, 0);
  chunk->cursor = chunk->start + kBandHeaderSize;
}

}  // namespace inkband
