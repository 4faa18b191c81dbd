// The output list handed to the caller after every output call.
#pragma once

#include "context/context.h"

namespace inkband {

// Start of an output call, before the call-order check: the working list is
// the context's list, the command chain is reset, entries go to the array.
void OpenList(OutputContext *context);

// Adds an entry for the bytes written into `chunk` (start .. cursor).
void AppendEntry(OutputContext *context, const BufferChunk *chunk);

// End of a successful output call: the list points at its entries and the
// caller's list pointer at the list.
void HandOverList(OutputContext *context, OutputList **list);

}  // namespace inkband
