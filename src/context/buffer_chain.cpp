// Chunk chains: building, resetting, saving and releasing them.
#include "context/buffer_chain.h"

#include "platform/heap.h"

namespace inkband {

// Allocates the chunk record first, then its buffer; a capacity of 0 or below leaves the chunk
// with no buffer. If the buffer allocation fails, the record is released again before null is
// returned, so nothing is linked.
BufferChunk *AppendChunk(BufferChunk *chunk, int32_t capacity) {
  auto *added = static_cast<BufferChunk *>(AllocateBlock(sizeof(BufferChunk)));
  if (added == nullptr) {
    return nullptr;
  }
  uint8_t *buffer = nullptr;
  if (capacity > 0) {
    buffer = static_cast<uint8_t *>(AllocateBlock(static_cast<size_t>(capacity)));
    if (buffer == nullptr) {
      ReleaseBlock(&added);
      return nullptr;
    }
  }
  added->base = buffer;
  added->start = buffer;
  added->cursor = buffer;
  added->capacity = capacity;
  // Both links point at the new chunk, so ResetChain (walking link) and the writers (walking next)
  // both reach it.
  chunk->link = added;
  chunk->next = added;
  return added;
}

BufferChunk *FindEmptyChunk(BufferChunk *first) {
  BufferChunk *chunk = first;
  // A chunk is empty when cursor equals start; a non-empty last chunk gets a new 80-byte chunk
  // appended.
  while (chunk->cursor != chunk->start) {
    if (chunk->link == nullptr) {
      return AppendChunk(chunk, kCommandChunkSize);
    }
    chunk = chunk->next;
  }
  return chunk;
}

namespace {

// Releases the chunks after `first` and unlinks them.
void ReleaseFurtherChunks(BufferChunk *first) {
  BufferChunk *chunk = first->link;
  while (chunk != nullptr) {
    // The following link is read before the record holding it is released.
    BufferChunk *following = chunk->link;
    ReleaseBlock(&chunk->base);
    ReleaseBlock(&chunk);
    chunk = following;
  }
  first->next = nullptr;
  first->link = nullptr;
}

}  // namespace

void FreeChain(BufferChunk *first) {
  // The first record itself stays; its buffer is released and its positions and kept length are
  // zeroed, so a later ResetChain sees no bytes.
  ReleaseBlock(&first->base);
  first->start = nullptr;
  first->cursor = nullptr;
  first->kept = 0;
  ReleaseFurtherChunks(first);
}

void ReleaseCommandExtras(OutputContext *context) {
  BufferChunk *first = &context->commands;
  ReleaseFurtherChunks(first);
  first->kept = 0;
  first->cursor = first->start;
}

int CountEmptyCommandChunks(const BufferChunk *first) {
  int empty = 0;
  // The count restarts at every written chunk, so only the trailing run counts: written, empty,
  // written, empty, empty gives 2.
  for (const BufferChunk *chunk = first; chunk != nullptr; chunk = chunk->next) {
    empty = chunk->cursor == chunk->start ? empty + 1 : 0;
  }
  return empty;
}

bool ReserveCommandChunks(BufferChunk *first, int needed) {
  if (needed <= 0) {
    return true;  // most lines write no command
  }
  BufferChunk *last = first;
  while (last->next != nullptr) {
    last = last->next;
  }
  BufferChunk *lastBefore = last;
  // Only the shortfall is appended: needing 3 with 1 trailing empty chunk appends 2.
  for (int missing = needed - CountEmptyCommandChunks(first); missing > 0; --missing) {
    BufferChunk *added = AppendChunk(last, kCommandChunkSize);
    if (added == nullptr) {
      ReleaseFurtherChunks(lastBefore);
      return false;
    }
    last = added;
  }
  return true;
}

}  // namespace inkband
