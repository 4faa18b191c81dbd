// The page end: OutputFlush, and the alternate order's OutputFormFeed.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// OutputFlush after its pointer checks: pads and emits the page's last band.
int16_t FlushPage(OutputContext *context, OutputList **list);

// OutputFormFeed after its pointer checks. Its body is unreachable through
// the public calls (see page_end.cpp); it stays callable for tests on
// hand-built contexts.
int16_t FeedForm(OutputContext *context, OutputList **list, int32_t lineCount);

}  // namespace inkband
