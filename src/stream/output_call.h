// The frame of every output call that hands the caller a list (OutputProduceTwo,
// OutputFlush, OutputFormFeed): begin, check, reserve, then act and finish.
//
// A refused call changes nothing: every check runs between BeginOutputCall
// and ReserveOutputCall, which on any refusal puts the command chain back as
// the call found it; the call writes, moves bands and advances the call state
// only after ReserveOutputCall has accepted it, and then nothing fails.
#pragma once

#include <cstdint>

#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "context/context.h"
#include "context/output_list.h"

namespace inkband {

// Opens the list (entries go to the context's array, the command chain is
// reset to its kept lengths) and checks the call order for `code`: OUTPUT_OK,
// or the call order's refusal.
inline int16_t BeginOutputCall(OutputContext *context, int16_t code) {
  OpenList(context);
  return CheckCallState(context->callState, code);
}

// The end of a call's checks. With `status` OUTPUT_OK, makes sure `commands`
// command chunks are free (OUTPUT_NO_MEMORY, chain unchanged, when that
// fails) and empties the list for the call's entries. On a refusal the
// command chain keeps the lengths it had, and the refusal is returned.
inline int16_t ReserveOutputCall(OutputContext *context, int16_t status, int32_t commands) {
  if (status == OUTPUT_OK && !ReserveCommandChunks(&context->commands, commands)) {
    status = OUTPUT_NO_MEMORY;
  }
  if (status != OUTPUT_OK) {
    SaveChainLengths(&context->commands);
    return status;
  }
  context->listWork->count = 0;
  return OUTPUT_OK;
}

// End of an accepted call: keeps what it wrote into every plane chain and the
// command chain, hands the list to the caller and advances the call state.
inline void FinishOutputCall(OutputContext *context, OutputList **list, int16_t code) {
  for (int i = 0; i < context->planeCount; ++i) {
    SaveChainLengths(&context->planes[i].chain);
  }
  HandOverList(context, list);
  AdvanceCallState(context->callState, code);
  SaveChainLengths(&context->commands);
}

}  // namespace inkband
