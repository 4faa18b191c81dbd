// Commands other than band data blocks: each goes into a command chunk of its
// own and becomes one output entry.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// Copies `size` bytes (at most a command chunk) into the next empty command
// chunk and appends its entry. The call must have reserved the chunk.
void WriteCommand(OutputContext *context, const uint8_t *bytes, int size);

// The set-up pair, I then J with the page's linesPerBand, as one entry.
void WriteSetUpPair(OutputContext *context);

}  // namespace inkband
