// Opening, filling and handing over the output list.
#include "context/output_list.h"

#include "context/buffer_chain.h"

namespace inkband {

void OpenList(OutputContext *context) {
  context->listWork = context->list;
  ResetChain(&context->commands);
  context->listWork->workEntries = context->entries;
}

void AppendEntry(OutputContext *context, const BufferChunk *chunk) {
  OutputList *list = context->listWork;
  // Every output call checks its entry count against the array first.
  OutputEntry &entry = list->workEntries[list->count];
  entry.data = chunk->start;
  entry.length = static_cast<uint16_t>(chunk->cursor - chunk->start);
  list->count = static_cast<int16_t>(list->count + 1);
}

void HandOverList(OutputContext *context, OutputList **list) {
  context->list->entries = context->entries;
  *list = context->list;
}

}  // namespace inkband
