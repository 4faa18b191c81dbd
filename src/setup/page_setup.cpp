// Page set-up: ink set, plane depths and the page's buffers.
#include "setup/page_setup.h"

#include "context/buffer_chain.h"
#include "context/call_state.h"
#include "format/band_block.h"
#include "format/ink_selection.h"
#include "format/split_table.h"
#include "platform/heap.h"

namespace inkband {
namespace {

// The blocks a page owns, gathered before any of them is handed to the
// context.
struct PageBlocks {
  uint8_t *lineBuffer[kMaxPagePlanes];
  uint8_t *band[kMaxPagePlanes];
  uint8_t *spare[kMaxPagePlanes];
};

void ReleasePageBlocks(PageBlocks *blocks) {
  for (int i = 0; i < kMaxPagePlanes; ++i) {
    ReleaseBlock(&blocks->lineBuffer[i]);
    ReleaseBlock(&blocks->band[i]);
    ReleaseBlock(&blocks->spare[i]);
  }
}

int16_t ShiftOfDepth(int16_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 3;
    case 2: return 2;
    case 4: return 1;
    default: return -1;
  }
}

}  // namespace

int32_t LineBufferSize(int16_t lineWidth, int16_t shift) {
  int32_t bits = static_cast<int32_t>(lineWidth) * (8 >> shift);
  return (bits + 7) / 8 + 1;
}

void ReleasePageBuffers(OutputContext *context) {
  for (int i = 0; i < kMaxPlanes; ++i) {
    FreeChain(&context->planes[i].chain);
    ReleaseBlock(&context->spare[i].base);
    context->spare[i] = BufferChunk{};
    ReleaseBlock(&context->lineBuffer[i]);
  }
}

int16_t SetUpPage(OutputContext *context, const PrintParams *params) {
  int16_t status = CheckCallState(context->callState, kCallInitPart);
  if (status < 0) {
    return status;
  }
  int16_t inkSet = SelectInkSet(context->qualityCode, context->mediaCode, params->singlePlaneRequest,
                                params->kPlaneRequest, params->levelMode);
  const InkSetLayout &layout = kInkSetLayouts[inkSet];

  // The alternate order sets up no page buffers and stays where it is.
  if (context->callState->table == kTableAlternate) {
    context->inkSet = inkSet;
    context->planeCount = layout.outputPlanes;
    context->inputPlaneCount = layout.inputPlanes;
    if (context->ringSize == 1) {
      for (int i = 0; i < layout.outputPlanes; ++i) {
        context->planes[i].lastLine = kInitialLine;
        context->planes[i].newLine = kInitialLine;
      }
    }
    context->pendingSkip = 0;
    return OUTPUT_OK;
  }

  int16_t shift[kMaxPagePlanes] = {};
  int16_t ternary[kMaxPagePlanes] = {};
  for (int i = 0; i < layout.inputPlanes; ++i) {
    auto plane = static_cast<int16_t>(i);
    ternary[i] = PlaneTernaryPack(context->qualityCode, context->mediaCode, plane, params->singlePlaneRequest,
                                  params->kPlaneRequest, params->levelMode);
    shift[i] = ShiftOfDepth(PlaneDepth(context->qualityCode, context->mediaCode, plane,
                                       params->singlePlaneRequest, params->kPlaneRequest, params->levelMode));
    if (shift[i] < 0) {
      return OUTPUT_BAD_ARGUMENT;
    }
  }
  int16_t outShift[kMaxPagePlanes] = {};
  for (int i = 0; i < layout.outputPlanes; ++i) {
    outShift[i] = inkSet == kInkSetEightPlane ? kSplitTable[i].outShift : shift[i];
  }

  PageBlocks blocks = {};
  for (int i = 0; i < layout.outputPlanes; ++i) {
    blocks.lineBuffer[i] = static_cast<uint8_t *>(
        AllocateBlock(static_cast<size_t>(LineBufferSize(context->lineWidth, outShift[i]))));
    blocks.band[i] = blocks.lineBuffer[i] ? static_cast<uint8_t *>(AllocateBlock(kBandChunkSize)) : nullptr;
    blocks.spare[i] = blocks.band[i] ? static_cast<uint8_t *>(AllocateBlock(kBandChunkSize)) : nullptr;
    if (blocks.spare[i] == nullptr) {
      ReleasePageBlocks(&blocks);
      return OUTPUT_NO_MEMORY;
    }
  }

  // Everything is in hand: from here on nothing fails.
  ReleasePageBuffers(context);
  context->inkSet = inkSet;
  context->planeCount = layout.outputPlanes;
  context->inputPlaneCount = layout.inputPlanes;
  context->ringSize = 1;
  for (int i = 0; i < kMaxPagePlanes; ++i) {
    PlaneSlot &plane = context->planes[i];
    plane.shift = shift[i];
    plane.ternaryPack = ternary[i];
    plane.outShift = inkSet == kInkSetEightPlane ? outShift[i] : 0;
    plane.lastLine = kInitialLine;
    plane.newLine = kInitialLine;
    if (i < layout.outputPlanes) {
      context->lineBuffer[i] = blocks.lineBuffer[i];
      StartBandBlock(&plane.chain, blocks.band[i]);
      StartBandBlock(&context->spare[i], blocks.spare[i]);
    }
  }
  // The alternate flag on a page of the normal order gives 8 lines a band.
  if (params->resolution == 300 || params->altMode == 1) {
    context->linesPerBand = 8;
  } else if (params->resolution == 600) {
    context->linesPerBand = 16;
  } else {
    context->linesPerBand = 1;
  }
  context->lastAction = kActionNone;
  context->headerSent = 0;
  context->lastPlaneSet = 0;
  context->altMode = params->altMode == 1 ? 1 : 0;
  context->pendingSkip = 0;
  context->lastLineNumber = -1;
  AdvanceCallState(context->callState, kCallInitPart);
  return OUTPUT_OK;
}

}  // namespace inkband
