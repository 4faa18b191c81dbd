// Job set-up: the print parameters of the whole job are checked and kept.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// OutputInitTwo after its pointer checks: keeps quality, media and line width
// and refuses parameters that name no ink set. May switch to the alternate
// call order before its own checks, as the call order prescribes.
int16_t SetUpJob(OutputContext *context, const PrintParams *params, int16_t size);

}  // namespace inkband
