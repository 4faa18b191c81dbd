// OutputComplete: finishing what the last output call left open once the
// caller has sent its list.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// OutputComplete after its pointer check: the caller has sent the last list;
// finishes what that call left pending (lastAction) and empties the command
// chain. Runs after every line, so it does no more than that action needs.
int16_t CompleteOutput(OutputContext *context);

}  // namespace inkband
