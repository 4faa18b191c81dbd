// Line submission: one raster line into its band, and what that hands out.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// OutputProduceTwo after its pointer checks. A refused line changes nothing:
// not the state, the list, the buffers, nor the caller's bytes.
int16_t SubmitLine(OutputContext *context, RasterLine *line, OutputList **list);

}  // namespace inkband
