// OutputComplete, OutputFlush and OutputFormFeed.
#include "stream/page_end.h"

#include <cstring>

#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "context/output_list.h"
#include "format/band_block.h"
#include "format/command_layouts.h"
#include "platform/heap.h"
#include "setup/page_setup.h"
#include "stream/band_assembly.h"
#include "stream/command_writer.h"

namespace inkband {
namespace {

// Plane chunks exist only on a page of the normal order that has planes.
bool PageHasBands(const OutputContext *context) { return context->ringSize == 1 && context->planeCount > 0; }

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

// Pads the current band of every plane to linesPerBand rows.
void PadAllBands(OutputContext *context) {
  for (int i = 0; i < context->planeCount; ++i) {
    ResetChain(&context->planes[i].chain);
    PadBand(context, i, context->linesPerBand);
  }
}

void SavePlaneChains(OutputContext *context) {
  for (int i = 0; i < context->planeCount; ++i) {
    SaveChainLengths(&context->planes[i].chain);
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
      if (PageHasBands(context) && context->linesPerBand > 0) {
        DropBandsBefore(context, context->formFeedLines / context->linesPerBand);
      }
      break;
    default: break;
  }
  SavePlaneChains(context);
  ReleaseCommandExtras(context);
  AdvanceCallState(context->callState, kCallComplete);
  return OUTPUT_OK;
}

int16_t FlushPage(OutputContext *context, OutputList **list) {
  OpenList(context);
  int16_t status = CheckCallState(context->callState, kCallFlush);
  if (status < 0) {
    SaveChainLengths(&context->commands);
    return status;
  }
  OutputList *work = context->listWork;
  // The alternate order has no page to end: an empty list, nothing moves.
  if (context->callState->table == kTableAlternate && context->ringSize == 1 && context->altMode == 1) {
    work->count = 0;
    *list = context->list;
    SaveChainLengths(&context->commands);
    return OUTPUT_OK;
  }
  bool setUp = context->headerSent != 2 || context->altMode == 1;
  bool formFeed = context->altMode == 1;
  EmissionCost band = {0, 0};
  if (PageHasBands(context)) {
    band = BandEmissionCost(context);
  }
  int32_t commands = (setUp ? 1 : 0) + band.commands + (formFeed ? 1 : 0);
  int32_t entries = (setUp ? 1 : 0) + band.entries + (formFeed ? 1 : 0);
  if (entries > OUTPUT_MAX_ENTRIES) {
    SaveChainLengths(&context->commands);
    return OUTPUT_BAD_ARGUMENT;
  }
  if (!ReserveCommandChunks(&context->commands, commands)) {
    SaveChainLengths(&context->commands);
    return OUTPUT_NO_MEMORY;
  }

  work->count = 0;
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
  SavePlaneChains(context);
  HandOverList(context, list);
  AdvanceCallState(context->callState, kCallFlush);
  SaveChainLengths(&context->commands);
  return OUTPUT_OK;
}

int16_t FeedForm(OutputContext *context, OutputList **list, int32_t lineCount) {
  OpenList(context);
  int16_t status = CheckCallState(context->callState, kCallFormFeed);
  if (status == OUTPUT_OK && context->altMode != 1) {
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
  if (status == OUTPUT_OK && !ReserveCommandChunks(&context->commands, 1 + band.commands)) {
    status = OUTPUT_NO_MEMORY;
  }
  if (status != OUTPUT_OK) {
    SaveChainLengths(&context->commands);
    return status;
  }
  context->listWork->count = 0;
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
  SavePlaneChains(context);
  HandOverList(context, list);
  AdvanceCallState(context->callState, kCallFormFeed);
  SaveChainLengths(&context->commands);
  return OUTPUT_OK;
}

}  // namespace inkband
