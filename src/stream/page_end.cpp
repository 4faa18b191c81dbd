// OutputFlush and OutputFormFeed: the last band of a page goes out.
#include "stream/page_end.h"

#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "format/command_layouts.h"
#include "stream/band_assembly.h"
#include "stream/command_writer.h"
#include "stream/output_call.h"

namespace inkband {
namespace {

// Pads the current band of every plane to linesPerBand rows.
void PadAllBands(OutputContext *context) {
  for (int i = 0; i < context->planeCount; ++i) {
    ResetChain(&context->planes[i].chain);
    PadBand(context, i, context->linesPerBand);
  }
}

}  // namespace

int16_t FlushPage(OutputContext *context, OutputList **list) {
  int16_t status = BeginOutputCall(context, kCallFlush);
  if (status != OUTPUT_OK) {
    return ReserveOutputCall(context, status, 0);
  }
  // The alternate order has no page to end: an empty list, nothing moves,
  // and the call state stays where it is.
  if (context->callState->table == kTableAlternate && context->ringSize == kPageRing &&
      context->altMode == kAltModeOn) {
    context->listWork->count = 0;
    *list = context->list;
    SaveChainLengths(&context->commands);
    return OUTPUT_OK;
  }
  bool setUp = context->headerSent != kHeaderSent || context->altMode == kAltModeOn;
  bool formFeed = context->altMode == kAltModeOn;
  EmissionCost band = {0, 0};
  if (PageHasBands(context)) {
    band = BandEmissionCost(context);
  }
  int32_t commands = (setUp ? 1 : 0) + band.commands + (formFeed ? 1 : 0);
  int32_t entries = (setUp ? 1 : 0) + band.entries + (formFeed ? 1 : 0);
  status =
      ReserveOutputCall(context, entries > OUTPUT_MAX_ENTRIES ? OUTPUT_BAD_ARGUMENT : OUTPUT_OK, commands);
  if (status != OUTPUT_OK) {
    return status;
  }

  context->lastAction = kActionFlushed;
  if (setUp) {
    WriteSetUpPair(context);
  }
  if (PageHasBands(context)) {
    PadAllBands(context);
    EmitBand(context);
    for (int i = 0; i < context->planeCount; ++i) {
      ++context->planes[i].lastLine.band;
    }
  }
  if (formFeed) {
    WriteCommand(context, &kFormFeed, 1);
  }
  FinishOutputCall(context, list, kCallFlush);
  return OUTPUT_OK;
}

// No public call sequence reaches the body below the checks: the normal call
// order refuses the form feed in every state, and the alternate order admits
// it only in states 11 and 14, which follow a page set-up that the alternate
// order never advances past (the set-up stays in state 10). The body is kept,
// and callable through page_end.h, for tests on hand-built contexts.
int16_t FeedForm(OutputContext *context, OutputList **list, int32_t lineCount) {
  int16_t status = BeginOutputCall(context, kCallFormFeed);
  if (status == OUTPUT_OK && context->altMode != kAltModeOn) {
    status = OUTPUT_BAD_ARGUMENT;
  }
  bool bands = PageHasBands(context) && context->linesPerBand > 0;
  EmissionCost band = {0, 0};
  if (status == OUTPUT_OK && bands) {
    band = BandEmissionCost(context);
    if (1 + band.entries > OUTPUT_MAX_ENTRIES) {
      status = OUTPUT_BAD_ARGUMENT;
    }
  }
  status = ReserveOutputCall(context, status, 1 + band.commands);
  if (status != OUTPUT_OK) {
    return status;
  }

  WriteSetUpPair(context);
  context->lastAction = kActionFormFeed;
  context->formFeedLines = lineCount;
  if (bands) {
    PadAllBands(context);
    int32_t saved = context->planes[0].lastLine.band;
    int32_t limit = lineCount / context->linesPerBand;
    if (limit > saved + context->ringSize) {
      limit = saved + context->ringSize;
    }
    while (context->planes[0].lastLine.band < limit) {
      EmitBand(context);
      for (int i = 0; i < context->planeCount; ++i) {
        ++context->planes[i].lastLine.band;
      }
    }
    for (int i = 0; i < context->planeCount; ++i) {
      context->planes[i].lastLine.band = saved;
    }
  }
  FinishOutputCall(context, list, kCallFormFeed);
  return OUTPUT_OK;
}

}  // namespace inkband
