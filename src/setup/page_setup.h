// Page set-up: the ink set and plane depths of a page, and its buffers.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// OutputInitPart after its pointer checks: chooses the ink set and depths,
// allocates every output plane's line buffer, band buffer and spare with
// their block headers, resets the line records and fixes linesPerBand. All
// or nothing: a failed allocation leaves the context as it was.
int16_t SetUpPage(OutputContext *context, const PrintParams *params);

// Bytes of an output plane's line buffer: one line at the plane's depth
// (`shift`) plus one byte.
int32_t LineBufferSize(int16_t lineWidth, int16_t shift);

// Releases every plane's band buffer, spare and line buffer (absent ones are
// skipped).
void ReleasePageBuffers(OutputContext *context);

}  // namespace inkband
