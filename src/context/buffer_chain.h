// Chains of buffer chunks: the command chain and the plane band buffers.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// Links a new chunk of `capacity` bytes after `chunk`; null (chain unchanged)
// when an allocation fails.
BufferChunk *AppendChunk(BufferChunk *chunk, int32_t capacity);

// The first empty chunk of the chain, a new command-sized one being linked on
// when none is empty; null when that allocation fails.
BufferChunk *FindEmptyChunk(BufferChunk *first);

// Start of a call: rebuilds write positions from the kept lengths and the
// active links from the owning links. Every output call runs it on every
// chain, so it is inline.
inline void ResetChain(BufferChunk *first) {
  for (BufferChunk *chunk = first; chunk != nullptr; chunk = chunk->link) {
    chunk->start = chunk->base;
    chunk->cursor = chunk->base + chunk->kept;
    chunk->next = chunk->link;
  }
}

// End of a call: keeps every chunk's written length.
inline void SaveChainLengths(BufferChunk *first) {
  for (BufferChunk *chunk = first; chunk != nullptr; chunk = chunk->next) {
    chunk->kept = static_cast<int32_t>(chunk->cursor - chunk->start);
  }
}

// Releases every buffer and every further chunk of a chain.
void FreeChain(BufferChunk *first);

// Releases the command chain's further chunks and empties its first chunk.
void ReleaseCommandExtras(OutputContext *context);

// Empty chunks that follow the last written one in the command chain.
int CountEmptyCommandChunks(const BufferChunk *first);

// Makes sure the command chain holds at least `needed` empty chunks, linking
// new ones on. False when an allocation fails; the chunks linked by this call
// are then released again, so the chain is as it was.
bool ReserveCommandChunks(BufferChunk *first, int needed);

}  // namespace inkband
