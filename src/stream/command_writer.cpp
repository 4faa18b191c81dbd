// Writing framed commands into the command chain.
#include "stream/command_writer.h"

#include <cstring>

#include "context/buffer_chain.h"
#include "context/output_list.h"
#include "format/command_layouts.h"

namespace inkband {

void WriteCommand(OutputContext *context, const uint8_t *bytes, int size) {
  // Each command gets one chunk and one entry, so the plans count every command once in each.
  BufferChunk *chunk = FindEmptyChunk(&context->commands);
  std::memcpy(chunk->cursor, bytes, static_cast<size_t>(size));
  chunk->cursor += size;
  AppendEntry(context, chunk);
}

void WriteSetUpPair(OutputContext *context) {
  // Edits a copy, leaving the shared template unchanged. Only the low byte of linesPerBand is
  // stored: 300 gives 0x2C.
  std::array<uint8_t, kSetUpPairSize> pair = kSetUpPair;
  pair[kSetUpBandHeightOffset] = static_cast<uint8_t>(context->linesPerBand & 0xFF);
  WriteCommand(context, pair.data(), kSetUpPairSize);
}

}  // namespace inkband
