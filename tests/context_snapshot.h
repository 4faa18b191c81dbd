// A copy of everything a refused call must leave as it was: the context
// record, its call state, its list, and the bytes of every buffer it owns.
#pragma once

#include <cstdint>
#include <vector>

#include "context/context.h"

namespace inkband::test {

struct ContextSnapshot {
  int16_t state = 0;
  int16_t table = 0;
  int16_t count = 0;
  std::vector<uint8_t> context;
  std::vector<std::vector<uint8_t>> buffers;  // band and spare chunks, then command chunks

  explicit ContextSnapshot(const OutputContext *c) : count(c->list->count) {
    if (c->callState != nullptr) {
      state = c->callState->state;
      table = c->callState->table;
    }
    auto raw = reinterpret_cast<const uint8_t *>(c);
    context.assign(raw, raw + sizeof(OutputContext));
    for (int i = 0; i < c->planeCount && i < kMaxPagePlanes; ++i) {
      for (const BufferChunk *chunk : {&c->planes[i].chain, &c->spare[i]}) {
        if (chunk->base != nullptr) buffers.emplace_back(chunk->base, chunk->base + kBandChunkSize);
      }
    }
    for (const BufferChunk *chunk = &c->commands; chunk != nullptr; chunk = chunk->link) {
      if (chunk->base != nullptr) buffers.emplace_back(chunk->base, chunk->base + kCommandChunkSize);
    }
  }
  bool operator==(const ContextSnapshot &) const = default;
};

}  // namespace inkband::test
