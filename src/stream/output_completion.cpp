// OutputComplete: the band buffers move on once the caller has sent them.
#include "stream/output_completion.h"

#include <cstring>

#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "format/band_block.h"
#include "setup/page_setup.h"
#include "stream/band_assembly.h"

namespace inkband {
namespace {

// Drops the bands before `limit` from every plane's chunk, advancing the
// band numbers, at most ringSize of them.
void DropBandsBefore(OutputContext *context, int32_t limit) {
  int32_t first = context->planes[0].lastLine.band;
  if (limit > first + context->ringSize) {
    limit = first + context->ringSize;
  }
  while (context->planes[0].lastLine.band < limit) {
    for (int i = 0; i < context->planeCount; ++i) {
      EmptyBandBlock(&context->planes[i].chain);
      ++context->planes[i].lastLine.band;
    }
  }
}

// The parked first rows of the new band move from the spares into the band
// buffers, which the caller has finished sending.
void MoveParkedBand(OutputContext *context) {
  DropBandsBefore(context, context->planes[0].newLine.band);
  for (int i = 0; i < context->planeCount; ++i) {
    BufferChunk &spare = context->spare[i];
    BufferChunk &chunk = context->planes[i].chain;
    spare.start = spare.base;
    spare.cursor = spare.base + spare.kept;
    auto bytes = static_cast<size_t>(spare.cursor - spare.start);
    std::memcpy(chunk.start, spare.start, bytes);
    chunk.cursor = chunk.start + bytes;
    EmptyBandBlock(&spare);
    spare.kept = static_cast<int32_t>(spare.cursor - spare.start);
    context->planes[i].lastLine = context->planes[i].newLine;
  }
}

}  // namespace

int16_t CompleteOutput(OutputContext *context) {
  int16_t status = CheckCallState(context->callState, kCallComplete);
  if (status < 0) {
    return status;
  }
  ResetChain(&context->commands);
  for (int i = 0; i < context->planeCount; ++i) {
    ResetChain(&context->planes[i].chain);
  }
  switch (context->lastAction) {
    case kActionSameBand:
    case kActionFirstLine:
      for (int i = 0; i < context->planeCount; ++i) {
        context->planes[i].lastLine = context->planes[i].newLine;
      }
      break;
    case kActionNewBand:
      if (PageHasBands(context)) {
        MoveParkedBand(context);
      }
      break;
    case kActionFlushed: ReleasePageBuffers(context); break;
    case kActionFormFeed:
      // Only FeedForm's body sets this action, and no public call sequence
      // reaches that body (see FeedForm): this branch runs only on contexts
      // that tests build by hand.
      if (PageHasBands(context) && context->linesPerBand > 0) {
        DropBandsBefore(context, context->formFeedLines / context->linesPerBand);
      }
      break;
    case kActionNone: break;
  }
  for (int i = 0; i < context->planeCount; ++i) {
    SaveChainLengths(&context->planes[i].chain);
  }
  ReleaseCommandExtras(context);
  AdvanceCallState(context->callState, kCallComplete);
  return OUTPUT_OK;
}

}  // namespace inkband
