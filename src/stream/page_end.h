// The calls that finish what line submission leaves open: completion of an
// output call, the page end, and the alternate order's form feed.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// OutputComplete: the caller has sent the last list; finishes what that call
// left pending and empties the command chain.
int16_t CompleteOutput(OutputContext *context);

// OutputFlush after its pointer checks: pads and emits the page's last band.
int16_t FlushPage(OutputContext *context, OutputList **list);

// OutputFormFeed after its pointer checks.
int16_t FeedForm(OutputContext *context, OutputList **list, int32_t lineCount);

}  // namespace inkband
