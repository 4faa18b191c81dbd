// Job set-up: the print parameters of the whole job.
#include "setup/job_setup.h"

#include "context/call_state.h"
#include "format/ink_selection.h"

namespace inkband {

int16_t SetUpJob(OutputContext *context, const PrintParams *params, int16_t size) {
  CallState *callState = context->callState;
  if (callState == nullptr || callState->state != kStateOpen) {
    return OUTPUT_NOT_ALLOWED;
  }
  // The switch to the alternate order stays even when this call fails below.
  if (params->altMode == kAltModeOn) {
    callState->table = kTableAlternate;
    callState->state = kStateAltOpen;
  }
  int16_t status = CheckCallState(callState, kCallInitTwo);
  if (status < 0) {
    return status;
  }
  // Line buffers are sized from lineWidth, so a negative one is refused like
  // a record of the wrong size.
  if (size != static_cast<int16_t>(sizeof(PrintParams)) || params->lineWidth < 0) {
    return OUTPUT_BAD_ARGUMENT;
  }
  context->qualityCode = params->qualityCode;
  context->mediaCode = params->mediaCode;
  context->lineWidth = params->lineWidth;
  context->altMode = params->altMode == kAltModeOn ? kAltModeOn : 0;
  if (SelectInkSet(MakeSelectionRequest(context->qualityCode, context->mediaCode, *params)) == kInkSetNone) {
    return OUTPUT_BAD_ARGUMENT;
  }
  AdvanceCallState(callState, kCallInitTwo);
  return OUTPUT_OK;
}

}  // namespace inkband
